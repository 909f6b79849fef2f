// Finding the archive in a self-extractor, and the checks on a stub used by "qza sfx".
#include <gtest/gtest.h>

#include <fstream>

#include "ArchiveLocator.h"
#include "LittleEndian.h"
#include "StubRecordLayout.h"
#include "TempDir.h"

namespace {

// Builds the 12 bytes the locator looks for: the 8-byte marker "QZASTART" followed by archiveStart
// as a little-endian 32-bit value from storeLE32.
std::string record(uint32_t archiveStart) {
    uint8_t value[4];
    storeLE32(value, archiveStart);
    return std::string("QZASTART") + std::string(reinterpret_cast<char*>(value), 4);
}

// The file is written in binary so no bytes are translated. The temporary stream closes at the end
// of this statement, so the file is complete before anything reads it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// findStubRecords adds its third argument to each position and reports only complete 12-byte
// records. Here the first record is at 2, reported as 102. Then come the 7 bytes "QZASTAR", which
// are not a marker, so the second record is at 2 + 12 + 7 = 21, reported as 121. The trailing
// "QZASTART12" has only 2 of its 4 value bytes and is dropped.
TEST(ArchiveLocator, FindStubRecords) {
    std::string bytes = "xx" + record(0x1234) + "QZASTAR" + record(7) + "QZASTART12";  // last one cut short
    std::vector<qza::StubRecordHit> hits =
        qza::findStubRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 100);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].markerPosition, 102u);
    EXPECT_EQ(hits[0].archiveStart, 0x1234u);
    EXPECT_EQ(hits[1].markerPosition, 100u + 2 + 12 + 7);
    EXPECT_EQ(hits[1].archiveStart, 7u);
}

// A file that starts with "QZA" is found at offset 0. Otherwise the result is the first record
// whose archiveStart points at "QZA" inside the file. In "first record stale", 2 + 12 + 12 + 14 =
// 40, where "QZA1" sits, while the first record points at 30, which holds zeros. Every failure's
// error must mention --offset.
TEST(ArchiveLocator, LocatesPlainArchivesAndSelfExtractors) {
    TempDir dir;
    const struct {
        const char* label;
        std::string bytes;
        bool found;
        int32_t offset;
    } cases[] = {
        {"plain archive", "QZA1rest", true, 0},
        {"stub then archive", "MZ" + record(20) + std::string(6, '\0') + "QZA0....", true, 20},
        // A record whose archiveStart does not point at "QZA" is passed over for a later one.
        {"first record stale", "MZ" + record(30) + record(40) + std::string(14, '\0') + "QZA1", true, 40},
        // The record's value lies before the record itself: not a self-extractor of ours.
        {"backwards record", "QZX" + std::string(5, '\0') + record(0), false, 0},
        {"record pointing past the end", "MZ" + record(1000), false, 0},
        {"no record", "MZ and nothing else", false, 0},
        {"empty file", "", false, 0},
    };
    for (const auto& c : cases) {
        const std::string native = dir.nativePath() + "/f";
        writeFile(native, c.bytes);
        int32_t offset = -1;
        std::string error;
        // The file is written through the native path and read through dir.system, the form
        // locateArchive takes.
        EXPECT_EQ(locateArchive(dir.system("f"), &offset, &error), c.found) << c.label << ": " << error;
        if (c.found) EXPECT_EQ(offset, c.offset) << c.label;
        else EXPECT_NE(error.find("--offset"), std::string::npos) << c.label << ": " << error;
    }
}

TEST(ArchiveLocator, RecordAcrossTheSearchChunkBoundary) {
    // The search reads 1 MiB at a time; a record straddling that boundary must still be found.
    TempDir dir;
    // 1 MiB + 64. The record begins 5 bytes before the 1 MiB mark, so its marker is split across
    // two reads. Zeros then pad up to start, where "QZA1" sits.
    const uint32_t start = 1024 * 1024 + 64;
    std::string bytes(1024 * 1024 - 5, 'z');
    bytes += record(start);
    bytes.resize(start, '\0');
    bytes += "QZA1";
    writeFile(dir.nativePath() + "/sfx", bytes);
    int32_t offset = -1;
    std::string error;
    ASSERT_TRUE(locateArchive(dir.system("sfx"), &offset, &error)) << error;
    EXPECT_EQ(offset, static_cast<int32_t>(start));
}

// loadStub reads the whole stub and returns the archiveStart of its one record. It refuses a file
// with no record, with two records even when both agree, with the unpatched value 0, or with a
// value inside the stub's own bytes: 8 is less than the 18-byte length. A value equal to the
// length (16) or beyond it (4096) is accepted.
TEST(ArchiveLocator, LoadStubChecksItsRecord) {
    TempDir dir;
    const struct {
        const char* label;
        std::string bytes;
        const char* errorPart;  // nullptr: accepted
        uint32_t archiveStart;
    } cases[] = {
        {"finished stub", "MZ" + record(16) + "\0\0", nullptr, 16},
        {"padding left to the writer", "MZ" + record(4096), nullptr, 4096},
        {"no record", "MZ plain program", "no archiveStart record", 0},
        {"two records", "MZ" + record(40) + record(40) + std::string(14, 'p'), "more than one", 0},
        {"unfinished build", "MZ" + record(0), "archiveStart 0", 0},
        {"archive inside the stub", "MZ" + record(8) + "tail", "would start at 8", 0},
    };
    for (const auto& c : cases) {
        writeFile(dir.nativePath() + "/stub", c.bytes);
        std::vector<uint8_t> stub;
        uint32_t archiveStart = 0;
        std::string error;
        bool loaded = loadStub(dir.system("stub"), &stub, &archiveStart, &error);
        if (c.errorPart == nullptr) {
            ASSERT_TRUE(loaded) << c.label << ": " << error;
            EXPECT_EQ(archiveStart, c.archiveStart) << c.label;
            // On success, the bytes loaded are exactly the file's bytes.
            EXPECT_EQ(std::string(stub.begin(), stub.end()), c.bytes) << c.label;
        } else {
            EXPECT_FALSE(loaded) << c.label;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.label << ": " << error;
        }
    }
}

}  // namespace
