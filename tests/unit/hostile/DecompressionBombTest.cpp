// Decompression bombs: a few hundred KiB of records that restore a gigabyte of zeros. A test run
// restores them in a forked child whose peak resident size must not grow with the restored bytes;
// sizes the records cannot deliver fail as damaged data.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "BlockEncoder.h"
#include "Crc32.h"
#include "TempDir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kBombMiB = 128;  // the sanitizers slow decoding about tenfold
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint32_t kBombMiB = 128;
#else
constexpr uint32_t kBombMiB = 1024;
#endif
#else
constexpr uint32_t kBombMiB = 1024;
#endif

constexpr uint32_t kMiB = 1u << 20;

// Records restoring blocks of 1 MiB of zeros, one per block. Once the carried state has settled,
// the encoder gives the same record for every further block, so that record is repeated rather than
// re-encoded.
std::vector<std::vector<uint8_t>> zeroRecords(uint32_t blocks) {
    const std::vector<uint8_t> zeros(kMiB, 0);
    BlockEncoder encoder;
    std::vector<std::vector<uint8_t>> out;
    while (out.size() < blocks) {
        if (out.size() >= 2 && out[out.size() - 1] == out[out.size() - 2]) {
            out.push_back(out.back());
            continue;
        }
        out.emplace_back();
        encoder.encodeBlock(zeros.data(), kMiB, out.back());
    }
    return out;
}

uint32_t zeroCrc(uint32_t mib) {
    const std::vector<uint8_t> zeros(kMiB, 0);
    const Crc32 table;
    uint32_t crc = 0;
    for (uint32_t i = 0; i < mib; ++i) crc = table.update(zeros.data(), kMiB, crc);
    return crc;
}

// An archive of `entries` files of entryMiB zeros each over recordMiB blocks of records; the CRCs
// are only right when the records deliver every declared byte.
std::vector<uint8_t> bomb(char version, uint32_t entries, uint32_t entryMiB, uint32_t recordMiB) {
    std::vector<ArchiveEntry> table(entries);
    std::vector<std::string> names;
    const std::vector<std::vector<uint8_t>> records = zeroRecords(recordMiB);
    const uint32_t crc = recordMiB >= entries * entryMiB ? zeroCrc(entryMiB) : 0;
    for (uint32_t i = 0; i < entries; ++i) {
        table[i].flags = qza::kEntryCompressed | qza::kEntryHasCrc;
        table[i].crc = crc;
        table[i].size = entryMiB * kMiB;
        // The records of entry i are blocks i * entryMiB and on (what an entry by itself skips by).
        for (uint32_t b = i * entryMiB; b < (i + 1) * entryMiB && b < records.size(); ++b) {
            table[i].packedSize += static_cast<uint32_t>(records[b].size());
        }
        table[i].attributes = 0x20;
        names.push_back("zeros" + std::to_string(i) + ".bin");
    }
    std::vector<uint8_t> out = encodeHeader(version, qza::kHeaderHasCrc, table, names, std::string());
    for (const std::vector<uint8_t>& record : records) out.insert(out.end(), record.begin(), record.end());
    return out;
}

struct ChildReport {
    int32_t result = -1;
    int32_t failure = -1;
    int32_t crcErrors = -1;
    long rssGrowthKiB = -1;
    uint32_t restored = 0;
};

// Header questions go on; counts the files that fail their CRC check and keeps the last progress.
struct BombEvents : ExtractionEvents {
    bool catalogGoOn(CatalogQuestion) override { return true; }
    int32_t crcErrors = 0;
    uint32_t restoredBytes = 0;
    void fileCrcFailed(size_t, const std::string&) override { ++crcErrors; }
    void progress(uint32_t done, uint32_t) override { restoredBytes = done; }
};

// Test-runs the archive in a forked child; the child's peak RSS is measured after the reader's
// buffers are in place, so the growth is what restoring cost.
ChildReport testInChild(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    const std::string native = dir.nativePath() + "/bomb.qza";
    FILE* f = std::fopen(native.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);

    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        ChildReport report;
        ArchiveReader reader;
        if (reader.allocateBuffers() == 1) {
            reader.setArchivePath(dir.system("bomb.qza"));
            reader.options.destinationPath = dir.system("never-made");
            reader.options.testOnly = 1;
            BombEvents events;
            reader.options.events = &events;
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            report.result = reader.extractAll();
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            report.failure = static_cast<int32_t>(reader.outcome().failure);
            report.crcErrors = events.crcErrors;
            report.rssGrowthKiB = after.ru_maxrss - before.ru_maxrss;
            report.restored = events.restoredBytes;
        }
        const ssize_t written = write(pipeEnds[1], &report, sizeof report);
        _exit(written == sizeof report ? 0 : 1);
    }
    close(pipeEnds[1]);
    ChildReport report;
    EXPECT_EQ(read(pipeEnds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return report;
}

TEST(DecompressionBomb, RestoresInBoundedMemory) {
    // {version, entries, MiB per entry, MiB of records}
    const struct {
        char version;
        uint32_t entries;
        uint32_t entryMiB;
    } cases[] = {
        {'1', kBombMiB / 16, 16},  // many entries over one solid stream
        {'1', 1, kBombMiB / 4},    // one large entry
        {'0', kBombMiB / 64, 16},  // entries each by themselves, all reading the same records
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("version ") + c.version + ", " + std::to_string(c.entries) + " entries");
        const std::vector<uint8_t> archive = bomb(c.version, c.entries, c.entryMiB, c.entries * c.entryMiB);
        const uint64_t declared = uint64_t{c.entries} * c.entryMiB * kMiB;
        EXPECT_LT(archive.size() * 1000, declared) << "not a bomb: " << archive.size() << " bytes";
        const ChildReport report = testInChild(archive);
        EXPECT_EQ(report.result, 1);
        EXPECT_EQ(report.failure, static_cast<int32_t>(ReaderFailure::none));
        EXPECT_EQ(report.crcErrors, 0);
        // The reader's buffers are about 7 MiB; nothing may grow with the restored gigabytes.
        EXPECT_LT(report.rssGrowthKiB, 16 * 1024);
    }
}

TEST(DecompressionBomb, DeclaredSizesBeyondTheRecordsFailAsDamagedData) {
    // {version, entries, MiB per entry, MiB the records restore}
    const struct {
        char version;
        uint32_t entries;
        uint32_t entryMiB;
        uint32_t recordMiB;
    } cases[] = {
        {'1', 1, 4000, 8},  // 4000 MiB declared, 8 restored
        {'1', 8, 64, 100},  // the stream runs dry in the middle of the seventh entry
        {'0', 1, 4000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("version ") + c.version + ", " + std::to_string(c.entryMiB) + " MiB declared");
        const ChildReport report = testInChild(bomb(c.version, c.entries, c.entryMiB, c.recordMiB));
        EXPECT_EQ(report.result, 0);
        EXPECT_EQ(report.failure, static_cast<int32_t>(ReaderFailure::dataDamaged));
        // The run stopped where the records ran out, not after the declared sizes.
        EXPECT_EQ(report.restored, c.recordMiB * kMiB);
    }
}

}  // namespace
