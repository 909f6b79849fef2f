// Blocks read ahead, in the caller's own turn (one worker) or on 2, 4 and 8 workers (8: too few
// records in flight for each worker to keep a walk pending): every block and every run must be
// what reading block after block gives, down to the failure, the events, the progress and the
// bytes left in a partial file, on intact and damaged archives and with a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ArchiveWriter.h"
#include "BlockEncoder.h"
#include "Crc32.h"
#include "KeystreamCipher.h"
#include "LittleEndian.h"
#include "Paths.h"
#include "ReadAhead.h"
#include "ReadAheadTestSupport.h"
#include "../codec/CodecTestSupport.h"

using namespace archive_test;

namespace {

// ---- Blocks straight from a stream of records ----

class MemoryStream : public RecordStream {
public:
    explicit MemoryStream(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void startRecord(uint64_t) override {}
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        const size_t n = std::min(size_t(count), bytes_.size() - at_);
        std::copy(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n), buffer);
        at_ += n;
        return uint32_t(n);
    }
    size_t consumed() const { return at_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// A reader's buffers at their exact sizes, zeroed alike for every way of decoding.
using Buffers = codectest::Buffers;

struct Block {
    BlockError error;
    uint32_t length;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// Records of blocks whose transform lengths go up and down (a walk left unfinished by a short
// stage 1 must still be completed), a one-byte block, a stored record between compressed ones,
// incompressible data, and a block of the largest size. offsets[i] is where record i starts.
struct Records {
    std::vector<uint8_t> bytes;
    std::vector<size_t> offsets;
    std::vector<uint32_t> lengths;
};

Records records() {
    const std::vector<std::vector<uint8_t>> blocks = {
        generatedBytes(300000, 11), generatedBytes(1, 12),        generatedBytes(70000, 13),
        randomBytes(20000, 14),     generatedBytes(0x100000, 15), generatedBytes(5000, 16),
        generatedBytes(200000, 17), generatedBytes(90000, 18),
    };
    BlockEncoder encoder;
    Records stream;
    for (size_t i = 0; i < blocks.size(); ++i) {
        stream.offsets.push_back(stream.bytes.size());
        stream.lengths.push_back(uint32_t(blocks[i].size()));
        if (i == 5) {
            encoder.encodeStoredBlock(blocks[i].data(), uint32_t(blocks[i].size()), stream.bytes);
        } else {
            encoder.encodeBlock(blocks[i].data(), uint32_t(blocks[i].size()), stream.bytes);
        }
    }
    stream.offsets.push_back(stream.bytes.size());
    return stream;
}

// Up to count blocks, stopping after the first failure, as readBlock gives them.
std::vector<Block> inTurn(const std::vector<uint8_t>& bytes, size_t count) {
    Buffers buffers;
    MemoryStream stream(bytes);
    std::vector<Block> blocks;
    while (blocks.size() < count) {
        const BlockResult result = readBlock(buffers.view(), stream);
        blocks.push_back({result.error, result.length,
                          std::vector<uint8_t>(buffers.output.get(), buffers.output.get() + result.length)});
        if (!result.ok()) break;
    }
    return blocks;
}

std::vector<Block> readAhead(uint32_t workers, const std::vector<uint8_t>& bytes, size_t count, uint64_t budget,
                             size_t& consumed) {
    Buffers buffers;
    MemoryStream stream(bytes);
    ReadAhead ahead(buffers.view(), workers);
    EXPECT_TRUE(ahead.ready());
    ahead.startRun(stream, budget);
    std::vector<Block> blocks;
    while (blocks.size() < count) {
        const BlockResult result = ahead.next(buffers.output.get(), buffers.positions.get());
        blocks.push_back({result.error, result.length,
                          std::vector<uint8_t>(buffers.output.get(), buffers.output.get() + result.length)});
        if (!result.ok()) break;
    }
    consumed = stream.consumed();
    ahead.endRun();
    return blocks;
}

void expectSameBlocks(const std::vector<Block>& ahead, const std::vector<Block>& reference) {
    ASSERT_EQ(ahead.size(), reference.size());
    for (size_t i = 0; i < ahead.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(ahead[i].error, reference[i].error);
        EXPECT_EQ(ahead[i].length, reference[i].length);
        EXPECT_TRUE(ahead[i].bytes == reference[i].bytes);
    }
}

class ReadAheadTest : public ::testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Workers, ReadAheadTest, ::testing::Values(1u, 2u, 4u, 8u),
                         [](const ::testing::TestParamInfo<uint32_t>& param) {
                             return "workers" + std::to_string(param.param);
                         });

TEST_P(ReadAheadTest, BlocksAsReadBlockGivesThem) {
    const Records stream = records();
    const size_t count = stream.lengths.size();
    struct Damage {
        const char* label;
        size_t record;
        int kind;  // -1 none, 0 unknown tag, 1 cut inside the record, 2 symbol stream garbled, 3 I >= N
    } damages[] = {
        {"intact", 0, -1},
        {"unknown tag of the fourth record", 3, 0},
        {"stream cut inside the seventh record", 6, 1},
        {"garbled symbols of the second-largest record", 6, 2},
        {"garbled symbols of the first record", 0, 2},
        {"primary index out of range in the third record", 2, 3},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        std::vector<uint8_t> bytes = stream.bytes;
        const size_t at = stream.offsets[damage.record];
        switch (damage.kind) {
        case 0: bytes[at + 3] = 'X'; break;
        case 1: bytes.resize(at + 40); break;
        case 2:
            for (size_t i = at + 30; i < std::min(stream.offsets[damage.record + 1], at + 3000); ++i) {
                bytes[i] = uint8_t(i * 131);
            }
            break;
        case 3: storeLE32(bytes.data() + at + 12, loadLE32(bytes.data() + at + 8)); break;
        default: break;
        }
        // Asked once past the last record, reading in turn fails there if nowhere earlier (garbled
        // symbols need not fail to decode).
        const std::vector<Block> reference = inTurn(bytes, count + 1);
        ASSERT_NE(reference.back().error, BlockError::none);
        const size_t failedAt = reference.size() - 1;
        if (damage.kind == 0 || damage.kind == 1 || damage.kind == 3) {
            EXPECT_EQ(failedAt, damage.record);
        }
        size_t consumed = 0;
        expectSameBlocks(readAhead(GetParam(), bytes, count + 1, uint64_t(1) << 40, consumed), reference);

        // A budget ending inside the first block; inside a later one; at a boundary.
        uint64_t upTo5 = 0;
        for (size_t i = 0; i < 5; ++i) upTo5 += stream.lengths[i];
        for (uint64_t budget : {uint64_t(1), upTo5 - 1, upTo5}) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            // The blocks the run covers: those read until the budget is met.
            size_t covered = 0;
            for (uint64_t sum = 0; covered < count && sum < budget; ++covered) sum += stream.lengths[covered];
            const std::vector<Block> want(reference.begin(),
                                          reference.begin() + long(std::min(covered, reference.size())));
            expectSameBlocks(readAhead(GetParam(), bytes, want.size(), budget, consumed), want);
            // Nothing past the run's last record is read, nor past a damaged record.
            EXPECT_LE(consumed, stream.offsets[std::min(covered, failedAt + 1)]);
        }
    }
}

TEST(ReadAhead, OneWorkerIsTheCallersOwnTurn) {
    Buffers buffers;
    for (uint32_t asked : {0u, 1u, 2u, 3u}) {
        ReadAhead ahead(buffers.view(), asked);
        EXPECT_TRUE(ahead.ready());
        EXPECT_EQ(ahead.workers(), asked < 2 ? 0u : asked);
    }
}

// ---- Whole archives through the reader ----

std::vector<File> files() {
    return {
        {"a.txt", generatedBytes(5000, 1)},
        {"big\\one.bin", generatedBytes(0x100000 + 777, 2)},
        {"empty", {}},
        {"noise.bin", randomBytes(30000, 5)},
        {"two.bin", generatedBytes(0x100000 - 3, 3)},
        {"tail.txt", generatedBytes(40000, 4)},
    };
}

// workers 0: no read-ahead, every block read and decoded in turn. The destination is folder
// followed by the worker count. existingAnswer: how outputs that exist already are answered.
Outcome run(const TempDir& dir, const std::string& archive, const std::vector<File>& contents, uint32_t workers,
            const std::string& folder, ExistingAnswer existingAnswer = ExistingAnswer::overwrite) {
    const std::string destination = dir.system(folder + std::to_string(workers));
    ArchiveReader reader;
    prepareReader(reader, archive, destination);
    events().existing = existingAnswer;
    reader.options.passwordGiven = 1;
    reader.options.headerPasswordGiven = 1;
    reader.options.password = "pw";
    reader.options.readAhead = workers != 0;
    reader.options.workers = workers;
    const Outcome outcome = extractAndCollect(reader, destination, contents);
    EXPECT_EQ(reader.outcome().ranAhead, workers != 0);
    return outcome;
}

// Runs the archive in turn and read ahead with `workers`; returns the run read ahead once it
// matched the other.
Outcome expectSameRuns(uint32_t workers, const TempDir& dir, const std::string& archive,
                       const std::vector<File>& contents, const std::string& folder,
                       ExistingAnswer existingAnswer = ExistingAnswer::overwrite) {
    const Outcome reference = run(dir, archive, contents, 0, folder, existingAnswer);
    const Outcome ahead = run(dir, archive, contents, workers, folder, existingAnswer);
    EXPECT_EQ(ahead.result, reference.result);
    EXPECT_EQ(ahead.failure, reference.failure);
    EXPECT_EQ(ahead.codes, reference.codes);
    EXPECT_EQ(ahead.texts, reference.texts);
    EXPECT_EQ(ahead.progressCalls, reference.progressCalls);
    EXPECT_EQ(ahead.progressDone, reference.progressDone);
    EXPECT_EQ(ahead.present, reference.present);
    for (size_t i = 0; i < contents.size(); ++i) {
        EXPECT_TRUE(ahead.outputs[i] == reference.outputs[i]) << contents[i].name;
    }
    return ahead;
}

TEST_P(ReadAheadTest, ArchivesRestoreAsReadingInTurn) {
    struct Layout {
        const char* label;
        int32_t version;
        bool compress;
        bool encipher;
    } layouts[] = {
        {"QZA1", 1, true, false},
        {"QZA1 enciphered", 1, true, true},
        {"QZA1 stored blocks", 1, false, false},
        {"QZA0", 0, true, false},
        {"QZA0 enciphered", 0, true, true},
    };
    const std::vector<File> contents = files();
    for (const Layout& layout : layouts) {
        TempDir dir;
        WriterOptions options;
        options.formatVersion = layout.version;
        options.compress = layout.compress;
        options.encipherData = layout.encipher;
        options.password = "pw";
        const std::string archive = writeArchive(dir, contents, options);
        const struct {
            const char* label;
            bool outputExists;
            ExistingAnswer answer;
        } answers[] = {
            {"none asked", false, ExistingAnswer::overwrite},
            {"skip", true, ExistingAnswer::skip},
            {"stop", true, ExistingAnswer::stop},
        };
        for (const auto& answer : answers) {
            for (const std::string existing : {"two.bin", "big\\one.bin"}) {
                if (!answer.outputExists && existing != "two.bin") continue;
                SCOPED_TRACE(std::string(layout.label) + ", answer " + answer.label + " for " + existing);
                const std::string folder = "out" + std::string(answer.label).substr(0, 2) + existing.substr(0, 3);
                if (answer.outputExists) {
                    // An output in the stream exists already: skipped (its blocks are still read
                    // past) or the run stops there.
                    for (uint32_t workers : {0u, GetParam()}) {
                        const std::string destination = dir.system(folder + std::to_string(workers));
                        createDirectories(destination + "\\big");
                        writeBytes(destination + "\\" + existing, {'k'});
                    }
                }
                const Outcome ahead = expectSameRuns(GetParam(), dir, archive, contents, folder, answer.answer);
                const bool stopped = answer.answer == ExistingAnswer::stop;
                EXPECT_EQ(ahead.result, stopped ? 0 : 1);
                EXPECT_EQ(ahead.outputs[5], stopped ? std::vector<uint8_t>() : contents[5].bytes);
            }
        }
    }
}

// Offsets of the block records in the solid data area of a "QZA1" archive.
std::vector<size_t> recordOffsets(const std::vector<uint8_t>& archive) {
    size_t at = loadLE32(archive.data() + 12);  // header length
    std::vector<size_t> offsets;
    while (at + 8 <= archive.size()) {
        offsets.push_back(at);
        const uint32_t tag = loadLE32(archive.data() + at);
        if (tag == qzf::kTagStored) {
            at += 8 + loadLE32(archive.data() + at + 4);
        } else {
            const size_t head = tag == qzf::kTagFixedModel ? 24 : 28;
            at += head + loadLE32(archive.data() + at + 16) + loadLE32(archive.data() + at + 20);
        }
    }
    return offsets;
}

// A damaged record read ahead fails the run at its own block, not earlier: the files before it are
// whole and the one it belongs to holds the bytes of the blocks before it. Or, where the damage
// still decodes, the garbled file is reported by its CRC.
TEST_P(ReadAheadTest, DamageSurfacesAtItsOwnBlock) {
    const std::vector<File> contents = files();
    TempDir dir;
    const std::vector<uint8_t> bytes = readBytes(writeArchive(dir, contents, WriterOptions()));
    const std::vector<size_t> offsets = recordOffsets(bytes);
    ASSERT_EQ(offsets.size(), 3u);
    const size_t dataStart = offsets[0];
    const size_t dataBytes = bytes.size() - dataStart;
    struct Damage {
        std::string label;
        size_t at;  // file offset
        int kind;   // 0 unknown tag, 1 cut here, 2 2000 bytes garbled from here, 3 N beyond its limit
    };
    const std::vector<Damage> damages = {
        {"unknown tag of the last record", offsets[2], 0},
        {"archive cut inside the second record", offsets[1] + 40, 1},
        {"garbled symbol stream of the second record", offsets[1] + 40, 2},
        {"transform length beyond its buffer in the last record", offsets[2], 3},
        {"garbled at data byte 200", dataStart + 200, 2},
        {"garbled a third into the data", dataStart + dataBytes / 3, 2},
        {"garbled near the end", bytes.size() - 3000, 2},
        {"cut at data byte 200", dataStart + 200, 1},
        {"cut a third into the data", dataStart + dataBytes / 3, 1},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        std::vector<uint8_t> damaged = bytes;
        switch (damage.kind) {
        case 0: damaged[damage.at + 3] = 'X'; break;
        case 1: damaged.resize(damage.at); break;
        case 2:
            for (size_t i = damage.at; i < std::min(damaged.size(), damage.at + 2000); ++i) damaged[i] = uint8_t(i * 131);
            break;
        default: storeLE32(damaged.data() + damage.at + 8, 0x100001); break;
        }
        const std::string path = dir.system("d.qza");
        writeBytes(path, damaged);
        const Outcome ahead = expectSameRuns(GetParam(), dir, path, contents, "damaged");
        EXPECT_TRUE(ahead.result == 0 || std::count(ahead.codes.begin(), ahead.codes.end(), Event::fileCrcFailed) != 0);
        if (damage.kind == 1) {
            EXPECT_EQ(ahead.result, 0);
        }
    }
}

// A solid stream whose entries are not all enciphered alike: each record is deciphered, or not, by
// the entry restored at its turn, however early it is read. First an entry only flagged enciphered
// (its data garbles, alike either way), then entries enciphered and plain in turns, their stored
// records crossing entry boundaries, each enciphered exactly when that entry is: all come back whole.
TEST_P(ReadAheadTest, MixedEncipheringReadsAsInTurn) {
    const std::vector<File> contents = files();
    {
        TempDir dir;
        const std::string archive = writeArchive(dir, contents, WriterOptions());
        std::vector<uint8_t> bytes = readBytes(archive);
        // two.bin, whose last bytes come from a record read in its own turn. The header CRC then
        // fails, and that question is answered go on.
        const size_t flags = qza::kHeadBytes + 4 * qza::kEntryBytes;
        storeLE32(bytes.data() + flags, loadLE32(bytes.data() + flags) | qza::kEntryEnciphered);
        writeBytes(archive, bytes);
        const Outcome ahead = expectSameRuns(GetParam(), dir, archive, contents, "flagged");
        EXPECT_EQ(ahead.outputs[1], contents[1].bytes);
        EXPECT_NE(ahead.outputs[4], contents[4].bytes);
    }

    const std::vector<File> mixed = {{"a", generatedBytes(3000, 21)},
                                     {"b", generatedBytes(5000, 22)},
                                     {"empty", {}},
                                     {"c", generatedBytes(2000, 23)},
                                     {"d", generatedBytes(3000, 24)}};
    const std::vector<bool> enciphered = {false, true, true, false, true};
    std::vector<uint8_t> stream;
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < mixed.size(); ++i) {
        append(stream, mixed[i].bytes);
        ArchiveEntry entry;
        entry.flags = qza::kEntryHasCrc | (enciphered[i] ? qza::kEntryEnciphered : 0);
        entry.crc = Crc32().update(mixed[i].bytes.data(), mixed[i].bytes.size(), 0);
        entry.size = uint32_t(mixed[i].bytes.size());
        entries.push_back(entry);
        names.push_back(mixed[i].name);
    }
    // Records start at 0 and 2000 (in a), 4500 (in b), 8500 (in c) and 10000 (in d, after the end of c).
    const size_t cuts[] = {0, 2000, 4500, 8500, 10000, stream.size()};
    const size_t entryEnds[] = {3000, 8000, 8000, 10000, 13000};
    std::vector<uint8_t> archive = encodeHeader('1', 0, entries, names, "");
    KeystreamCipher cipher;
    cipher.setKey(qza::passPhrase("pw"));
    for (size_t r = 0; r + 1 < std::size(cuts); ++r) {
        std::vector<uint8_t> record = storedRecord(slice(stream, cuts[r], cuts[r + 1] - cuts[r]));
        const size_t owner =
            size_t(std::upper_bound(std::begin(entryEnds), std::end(entryEnds), cuts[r]) - std::begin(entryEnds));
        if (enciphered[owner]) cipher.apply(record.data(), record.size());
        append(archive, record);
    }
    TempDir dir;
    writeBytes(dir.system("mixed.qza"), archive);
    const Outcome ahead = expectSameRuns(GetParam(), dir, dir.system("mixed.qza"), mixed, "mixed");
    EXPECT_EQ(ahead.result, 1);
    for (size_t i = 0; i < mixed.size(); ++i) EXPECT_TRUE(ahead.outputs[i] == mixed[i].bytes) << mixed[i].name;
}

}  // namespace
