// Per-stage decode profile: thread CPU time of stage 1 (symbols), stage 2 (inverse transform),
// stage 3 (match expansion), CRC-32 and record reads over the blocks of one unenciphered archive,
// in ns per restored byte; then stages 1 and 2 once more with each block's stage-2 walk interleaved
// into the next block's stage 1, as the single-threaded reader runs them. Build a release tree with
// -DQZA_BENCH=ON and run on an archive (POSIX path):
//   build-bench/bench/qza_stages /path/to/a.qza [repeats of stages 1 and 2]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "BlockDecoder.h"
#include "Crc32.h"
#include "InverseTransform.h"
#include "LittleEndian.h"
#include "MatchExpander.h"
#include "SymbolDecoder.h"

namespace {

// Reads the calling thread's CPU clock, so time this thread spends waiting on I/O, or time other
// threads use, does not count. Each stage's time is the difference between two calls.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Returns true only when all count bytes arrived. A short read at the end of the file ends the
// record loop below.
bool readAll(FILE* f, uint8_t* to, size_t count) { return std::fread(to, 1, count, f) == count; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stages ARCHIVE [REPEATS]\n");
        return 2;
    }
    // Only stages 1 and 2 repeat. expandMatches rewrites the output buffer and the position table,
    // which carry over to the next block, so stage 3 and the CRC must run once per block.
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    ArchiveReader reader;
    // The reader is given the path with a "Z:" prefix and with slashes turned into backslashes.
    // The fopen below still uses argv[1] as given.
    std::string systemPath = std::string("Z:") + argv[1];
    for (char& c : systemPath) c = c == '/' ? '\\' : c;
    reader.setArchivePath(systemPath);
    if (!reader.loadCatalog()) {
        std::fprintf(stderr, "stages: cannot load %s\n", argv[1]);
        return 1;
    }
    FILE* f = std::fopen(argv[1], "rb");
    // Skips the archive offset and the catalog header, so that the first read lands on the first
    // block record.
    if (f == nullptr || std::fseek(f, long(reader.options.archiveOffset) + reader.catalog().headerLength, SEEK_SET) != 0) return 1;
    std::vector<uint8_t> record(qzf::kRecordBufferBytes), symbols(qzf::kMaxTransformBytes),
        text(qzf::kMaxTransformBytes), output(qzf::kOutputBufferBytes);
    std::vector<uint32_t> successor(qzf::kMaxTransformBytes), positions(qzf::kPositionTableEntries);
    auto models = std::make_unique<SymbolModels>();
    const Crc32 crc;
    uint32_t running = 0;
    double t1 = 0, t2 = 0, t3 = 0, tCrc = 0, tIo = 0;
    uint64_t restored = 0;
    std::vector<std::vector<uint8_t>> records;  // compressed records, for the interleaved pass
    std::vector<BlockHead> heads;
    uint32_t sequentialText = 0;                 // CRC of every block's stage-2 text
    for (;;) {
        const double a = threadSeconds();
        // Every record starts with two little-endian words, the tag and L. A clean end of file
        // here ends the profile.
        if (!readAll(f, record.data(), 8)) break;
        BlockHead head;
        head.tag = loadLE32(record.data());
        head.length = loadLE32(record.data() + 4);
        // A stored record's L bytes go straight into output. It adds only read and CRC time.
        if (head.tag == qzf::kTagStored) {
            if (head.length > output.size() || !readAll(f, output.data(), head.length)) return 1;
        } else {
            // The fixed-model head has six words (24 bytes); any other tag adds the parameter word
            // (28 bytes).
            const uint32_t headBytes = head.tag == qzf::kTagFixedModel ? 24 : 28;
            if (!readAll(f, record.data() + 8, headBytes - 8) ||
                parseBlockHead(record.data(), headBytes, false, head) != BlockError::none ||
                !readAll(f, record.data() + headBytes, head.symbolBytes + head.matchBytes)) {
                std::fprintf(stderr, "stages: damaged record\n");
                return 1;
            }
        }
        const double b = threadSeconds();
        tIo += b - a;
        if (head.tag != qzf::kTagStored) {
            const uint8_t* end = record.data() + head.headBytes + head.symbolBytes + head.matchBytes;
            for (int i = 0; i < repeats; ++i) {
                const ByteSource s1(record.data() + head.headBytes, head.symbolBytes, end);
                if (decodeSymbols(symbols.data(), s1, head.transformLength, head.params, *models) != BlockError::none) return 1;
            }
            const double c = threadSeconds();
            for (int i = 0; i < repeats; ++i) {
                inverseTransform(text.data(), symbols.data(), successor.data(), head.transformLength, head.primaryIndex);
            }
            const double d = threadSeconds();
            // Chains every block's stage-2 text, in order, into one CRC. The interleaved pass must
            // reproduce it.
            sequentialText = crc.update(text.data(), head.transformLength, sequentialText);
            // Keeps only the head and the two streams (end - record.data() bytes), not the whole
            // record buffer.
            records.emplace_back(record.begin(), record.begin() + (end - record.data()));
            heads.push_back(head);
            const ByteSource s2(record.data() + head.headBytes + head.symbolBytes, head.matchBytes, end);
            if (expandMatches(output.data(), text.data(), head.transformLength, s2, head.length, positions.data()) !=
                BlockError::none) {
                return 1;
            }
            const double e = threadSeconds();
            // Dividing by repeats gives the time of one pass. For example, 3 repeats taking 6 ms
            // add 2 ms.
            t1 += (c - b) / repeats;
            t2 += (d - c) / repeats;
            t3 += e - d;
        }
        const double g = threadSeconds();
        // running chains the restored bytes of stored and compressed blocks alike; only its time
        // is reported.
        running = crc.update(output.data(), head.length, running);
        tCrc += threadSeconds() - g;
        restored += head.length;
    }
    // Converts seconds into ns per restored byte: 0.5 s over 100,000,000 bytes gives 5 ns/byte.
    // Treating 0 bytes as 1 keeps an empty archive from dividing by zero.
    const double perByte = 1e9 / double(restored ? restored : 1);

    // Interleaved: block k's walk advances while block k + 1's symbols decode.
    uint32_t interleavedText = 0;
    double t12 = 0;
    for (int r = 0; r < repeats; ++r) {
        const double a = threadSeconds();
        uint32_t check = 0;
        TransformWalk walk;
        // Runs one step past the last record. Step k decodes block k's symbols while block k-1's
        // walk advances, and the extra step only finishes the last walk.
        for (size_t k = 0; k <= records.size(); ++k) {
            if (k < records.size()) {
                const BlockHead& head = heads[k];
                const uint8_t* base = records[k].data();
                const ByteSource s1(base + head.headBytes, head.symbolBytes, base + records[k].size());
                if (decodeSymbolsWalking(symbols.data(), s1, head.transformLength, head.params, *models, walk) !=
                    BlockError::none) {
                    return 1;
                }
            }
            // The text of block k-1 must be complete before its CRC is taken.
            walk.finish();
            if (k > 0) check = crc.update(text.data(), heads[k - 1].transformLength, check);
            if (k < records.size()) {
                // Filling successor for block k must wait until block k-1's walk has finished,
                // since both use the same successor and text buffers.
                distributeTransform(symbols.data(), successor.data(), heads[k].transformLength, heads[k].primaryIndex);
                walk = TransformWalk(text.data(), successor.data(), heads[k].transformLength, heads[k].primaryIndex);
            }
        }
        // interleavedText keeps the check of the last pass. Every pass restores the same text.
        t12 += (threadSeconds() - a) / repeats;
        interleavedText = check;
    }
    // A mismatch exits with status 1 before any timing is printed.
    if (interleavedText != sequentialText) {
        std::fprintf(stderr, "stages: interleaved text differs\n");
        return 1;
    }
    // "in turn" sums the first pass's averaged stage-1 and stage-2 times, for comparison with the
    // interleaved time.
    std::printf("stages 1+2: in turn %.2f  interleaved %.2f ns/byte\n", (t1 + t2) * perByte, t12 * perByte);
    std::printf("%s: %llu bytes; ns/byte: stage1 %.2f  stage2 %.2f  stage3 %.2f  crc %.2f  read %.2f  total %.2f\n",
                argv[1], static_cast<unsigned long long>(restored), t1 * perByte, t2 * perByte, t3 * perByte,
                tCrc * perByte, tIo * perByte, (t1 + t2 + t3 + tCrc + tIo) * perByte);
    return 0;
}
