// Header load: events and their order, the password and CRC flags, the lists, and the refusal of
// headers whose sizes do not fit together or do not fit the file.
#include <gtest/gtest.h>

#include <functional>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ArchiveWriter.h"

using namespace archive_test;

namespace {

// Three names, one of them with a backslash in the middle; gapStart() derives the gap offset from
// their byte lengths, so changing a name moves every offset computed from it.
const std::vector<std::string> kNames = {"a.txt", "dir\\b.bin", "\x95\x5C\\c"};

// Three entries with sizes 10, 0 and 5000, so totalSize is expected to be 5010. crc is 0x1000 plus
// the index (entry 1 has 0x1001), and lastWriteTime is the base value plus the index; the load
// test checks these numbers.
std::vector<ArchiveEntry> baseEntries() {
    std::vector<ArchiveEntry> entries(3);
    const uint32_t sizes[] = {10, 0, 5000};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].flags = qza::kEntryHasCrc;
        entries[i].crc = 0x1000u + uint32_t(i);
        entries[i].packedSize = sizes[i];
        entries[i].size = sizes[i];
        entries[i].attributes = 0x20;
        entries[i].lastWriteTime = 0x01D0000000000000ull + i;
    }
    return entries;
}

// digit becomes the version character of the header, so '7', '9' or '2' build a header of a
// version the reader does not know; a non-empty password enciphers with that phrase instead of the
// default one.
std::vector<uint8_t> baseHeader(uint32_t flags, const std::string& password = "", char digit = '0') {
    return encodeHeader(digit, flags, baseEntries(), kNames, password);
}

// Offsets inside baseHeader.
constexpr size_t kTableStart = 16;
// The table starts at 16 and holds three entries of 32 bytes each, so the names start at 112.
constexpr size_t kNamesStart = 16 + 3 * 32;
// Each name takes one byte more than its text, so "a.txt" adds 6; the result is where the bytes
// after the name block begin.
size_t gapStart() {
    size_t p = kNamesStart;
    for (const std::string& n : kNames) p += 1 + n.size();
    return p;
}

// The copy is taken by value and one bit of one byte is toggled, so any CRC that covers that byte
// no longer matches.
std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, size_t at) {
    bytes[at] ^= 0x40;
    return bytes;
}

// Overwrites four bytes at the offset with a little-endian 32-bit word; offset 8 holds the entry
// count and offset 12 the header length, as the cases below use them.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    storeLE32(bytes.data() + at, value);
    return bytes;
}

// One header scenario: how to build the file, the reader options to set, which questions to
// refuse, and every outcome that loadCatalog must produce.
struct CatalogCase {
    const char* label;
    std::function<std::vector<uint8_t>()> build;
    std::string password;
    // Set to 1 together with a password, so the reader uses it instead of the default phrase.
    int32_t headerPasswordGiven;
    // 0 turns off the catalog CRC check, so a flipped byte passes unnoticed, as in "crc flip,
    // check off".
    int32_t verifyCatalogCrc;
    bool withEvents;  // an events object given (else the defaults)
    std::set<Event> refused;  // header questions answered no
    // The expected return of both loadCatalog() and catalogLoaded().
    int32_t result;
    // Event codes in the order they are recorded; a refused question is still logged before the
    // load stops.
    std::vector<Event> events;
    // Expected passwordDoubted and catalogCrcFailed flags from outcome(); they are set even when
    // the load goes on.
    int32_t passwordError;
    int32_t crcError;
    ReaderFailure failure;
};

TEST(ArchiveReader, LoadCatalogOverHeaders) {
    const uint32_t crc = qza::kHeaderHasCrc;
    const uint32_t enc = qza::kHeaderEnciphered;
    const ReaderFailure ok = ReaderFailure::none;
    const ReaderFailure refused = ReaderFailure::headerRefused;
    // In "wrong password then crc" only the CRC question is refused, so the wrong-password
    // question is answered yes and the load fails at the CRC check instead. Without an events
    // object, each question is answered no.
    const CatalogCase cases[] = {
        {"plain", [] { return baseHeader(crc); }, "", 0, 1, true, {}, 1, {}, 0, 0, ok},
        {"plain without crc", [] { return baseHeader(0); }, "", 0, 1, true, {}, 1, {}, 0, 0, ok},
        {"default phrase", [] { return baseHeader(crc | enc); }, "", 0, 1, true, {}, 1, {Event::passwordNeeded}, 1, 0, ok},
        {"default phrase, password question refused", [] { return baseHeader(crc | enc); }, "", 0, 1, true, {Event::passwordNeeded}, 0, {Event::passwordNeeded}, 1,
         0, refused},
        {"own password given", [] { return baseHeader(crc | enc, "secret"); }, "secret", 1, 1, true, {}, 1, {}, 0, 0,
         ok},
        {"wrong password then crc", [] { return baseHeader(crc | enc, "secret"); }, "wrong", 1, 1, true, {Event::catalogCrcFailed}, 0,
         {Event::wrongPassword, Event::catalogCrcFailed}, 1, 1, refused},
        {"wrong password refused", [] { return baseHeader(crc | enc, "secret"); }, "wrong", 1, 1, true, {Event::wrongPassword}, 0,
         {Event::wrongPassword}, 1, 0, refused},
        {"default phrase, crc flip in a name", [] { return flipped(baseHeader(crc | enc), kNamesStart + 2); }, "", 0,
         1, true, {Event::catalogCrcFailed}, 0, {Event::passwordNeeded, Event::catalogCrcFailed}, 1, 1, refused},
        {"crc flip in the table", [] { return flipped(baseHeader(crc), kTableStart + 5); }, "", 0, 1, true, {Event::catalogCrcFailed},
         0, {Event::catalogCrcFailed}, 0, 1, refused},
        {"crc flip in the table, go on", [] { return flipped(baseHeader(crc), kTableStart + 5); }, "", 0, 1, true, {},
         1, {Event::catalogCrcFailed}, 0, 1, ok},
        {"crc flip in a name", [] { return flipped(baseHeader(crc), kNamesStart + 3); }, "", 0, 1, true, {Event::catalogCrcFailed}, 0,
         {Event::catalogCrcFailed}, 0, 1, refused},
        {"crc flip in the gap", [] { return flipped(baseHeader(crc), gapStart() + 1); }, "", 0, 1, true, {Event::catalogCrcFailed}, 0,
         {Event::catalogCrcFailed}, 0, 1, refused},
        {"crc flip in the check word", [] { return flipped(baseHeader(crc), gapStart() + 8); }, "", 0, 1, true,
         {Event::catalogCrcFailed}, 0, {Event::catalogCrcFailed}, 0, 1, refused},
        {"crc flip, check off", [] { return flipped(baseHeader(crc), kTableStart + 5); }, "", 0, 0, true, {}, 1, {}, 0,
         0, ok},
        {"flip in the data area is not covered",
         [] {
             // Pads 100 bytes past the header and flips one near their middle; the catalog CRC
             // covers only the header, so the load still succeeds.
             std::vector<uint8_t> bytes = baseHeader(crc);
             bytes.resize(bytes.size() + 100, 0x11);
             return flipped(bytes, bytes.size() - 50);
         },
         "", 0, 1, true, {}, 1, {}, 0, 0, ok},
        {"unknown version", [] { return baseHeader(crc, "", '7'); }, "", 0, 1, true, {}, 1, {Event::unknownVersion}, 0, 0, ok},
        {"unknown version refused", [] { return baseHeader(crc, "", '7'); }, "", 0, 1, true, {Event::unknownVersion}, 0, {Event::unknownVersion}, 0, 0,
         refused},
        {"no events object, enciphered", [] { return baseHeader(crc | enc); }, "", 0, 1, false, {}, 0, {}, 1, 0, refused},
        {"no events object, crc flip", [] { return flipped(baseHeader(crc), kTableStart); }, "", 0, 1, false, {}, 0, {}, 0,
         1, refused},
        {"no events object, unknown version", [] { return baseHeader(crc, "", '2'); }, "", 0, 1, false, {}, 0, {}, 0, 0,
         refused},
        {"no events object, plain", [] { return baseHeader(crc); }, "", 0, 1, false, {}, 1, {}, 0, 0, ok},
        {"not an archive", [] { return patched(baseHeader(crc), 0, 0x30425A51); }, "", 0, 1, true, {}, 0, {}, 0, 0,
         ReaderFailure::notAnArchive},
        {"short head", [] { return slice(baseHeader(crc), 0, 10); }, "", 0, 1, true, {}, 0, {}, 0, 0,
         ReaderFailure::notAnArchive},
        {"truncated in the names",
         [] {
             // Cutting the last three bytes leaves the name block short of the declared header
             // length.
             const std::vector<uint8_t> bytes = baseHeader(crc);
             return slice(bytes, 0, bytes.size() - 3);
         },
         "", 0, 1, true, {}, 0, {}, 0, 0, ReaderFailure::headerTruncated},
        {"truncated in the table", [] { return slice(baseHeader(crc), 0, 40); }, "", 0, 1, true, {}, 0, {}, 0, 0,
         ReaderFailure::headerTruncated},
        {"name block below 8 bytes", [] { return patched(baseHeader(0), 12, 16 + 96 + 7); }, "", 0, 1, true, {}, 0, {},
         0, 0, ReaderFailure::headerMalformed},
        {"negative entry count", [] { return patched(baseHeader(0), 8, 0xFFFFFFFF); }, "", 0, 1, true, {}, 0, {}, 0, 0,
         ReaderFailure::headerMalformed},
        {"negative header length", [] { return patched(baseHeader(0), 12, 0x80000010); }, "", 0, 1, true, {}, 0, {}, 0,
         0, ReaderFailure::headerMalformed},
        {"table beyond header length", [] { return patched(baseHeader(0), 8, 1000); }, "", 0, 1, true, {}, 0, {}, 0, 0,
         ReaderFailure::headerMalformed},
        {"huge table, negative name block", [] { return patched(patched(baseHeader(0), 8, 0x3FFFFFFF), 12, 0x7FFFFFF8); },
         "", 0, 1, true, {}, 0, {}, 0, 0, ReaderFailure::headerMalformed},
        {"huge header beyond the file", [] { return patched(patched(baseHeader(0), 8, 0x03000000), 12, 0x7F000000); },
         "", 0, 1, true, {}, 0, {}, 0, 0, ReaderFailure::headerTruncated},
        {"name runs into the trailer", [] { return patched(baseHeader(0), kNamesStart + 16, 13); }, "", 0, 1,
         true, {}, 0, {}, 0, 0, ReaderFailure::headerMalformed},
        {"first name runs past the block", [] { return patched(baseHeader(0), kNamesStart, 0x000000FF); }, "", 0, 1,
         true, {}, 0, {}, 0, 0, ReaderFailure::headerMalformed},
        {"more entries than names", [] {
             // Four entries but only two names, so the table and the name block disagree and the
             // header is refused as malformed.
             std::vector<uint8_t> bytes = encodeHeader('0', 0, std::vector<ArchiveEntry>(4), {"a", "b"}, "", 0);
             return bytes;
         },
         "", 0, 1, true, {}, 0, {}, 0, 0, ReaderFailure::headerMalformed},
    };
    // One path serves every case; writeBytes truncates it each time, so no bytes carry over from
    // one case to the next.
    TempDir dir;
    const std::string path = dir.system("archive.qza");
    for (const CatalogCase& c : cases) {
        SCOPED_TRACE(c.label);
        writeBytes(path, c.build());
        ArchiveReader reader;
        // events() is a single static log shared by all tests. It is cleared first because clear()
        // also empties the refused set, which the next line then sets.
        events().clear();
        events().refused = c.refused;
        reader.setArchivePath(path);
        reader.options.password = c.password;
        reader.options.headerPasswordGiven = c.headerPasswordGiven;
        reader.options.verifyCatalogCrc = c.verifyCatalogCrc;
        // nullptr makes the reader use its defaults; the cases show that these refuse every
        // question, so only a plain, intact header loads.
        reader.options.events = c.withEvents ? &recorder() : nullptr;
        EXPECT_EQ(reader.loadCatalog(), c.result);
        EXPECT_EQ(events().codes, c.events);
        EXPECT_EQ(reader.outcome().passwordDoubted, c.passwordError);
        EXPECT_EQ(reader.outcome().catalogCrcFailed, c.crcError);
        EXPECT_EQ(reader.outcome().failure, c.failure);
        // catalogLoaded() must agree with the value loadCatalog() returned.
        EXPECT_EQ(reader.catalogLoaded(), c.result);
        // A failed load must leave nothing behind: no names, no entries and a size of zero.
        if (c.result == 0) {
            EXPECT_TRUE(reader.catalog().names.empty());
            EXPECT_TRUE(reader.catalog().entries.empty());
            EXPECT_EQ(reader.catalog().size(), 0u);
        } else if (c.failure == ok && c.crcError == 0) {
            EXPECT_EQ(reader.catalog().size(), 3u);
            EXPECT_EQ(namesOf(reader), kNames);
            ASSERT_EQ(reader.catalog().entries.size(), 3u);
            EXPECT_EQ(reader.catalog().entries[2].size, 5000u);
            EXPECT_EQ(reader.catalog().entries[1].crc, 0x1001u);
            EXPECT_EQ(reader.catalog().entries[0].lastWriteTime, 0x01D0000000000000ull);
            EXPECT_EQ(reader.catalog().totalSize, 5010u);
            // The header ends 16 bytes past the gap start; the flip at gapStart() + 8 falls inside
            // this stretch and is caught by the CRC.
            EXPECT_EQ(reader.catalog().headerLength, static_cast<int32_t>(gapStart() + 16));
        }
    }
}

// The refused set is empty, so the unknown version '9' is accepted. formatVersion then keeps the 1
// from the previous load, and only a known '0' changes it.
TEST(ArchiveReader, UnknownVersionLeavesTheFormatAsItWas) {
    TempDir dir;
    const std::string path = dir.system("v.qza");
    ArchiveReader reader;
    events().clear();
    reader.options.events = &recorder();
    writeBytes(path, baseHeader(qza::kHeaderHasCrc, "", '1'));
    reader.setArchivePath(path);
    EXPECT_EQ(reader.loadCatalog(), 1);
    writeBytes(path, baseHeader(qza::kHeaderHasCrc, "", '9'));
    EXPECT_EQ(reader.loadCatalog(), 1);
    EXPECT_EQ(reader.catalog().formatVersion, 1);
    writeBytes(path, baseHeader(qza::kHeaderHasCrc, "", '0'));
    EXPECT_EQ(reader.loadCatalog(), 1);
    EXPECT_EQ(reader.catalog().formatVersion, 0);
}

TEST(ArchiveReader, ArchiveBehindAStubAndRepeatedLoads) {
    TempDir dir;
    const std::string path = dir.system("sfx.exe");
    // A stub of 0x300 bytes comes before the header, as in a self-extracting file.
    std::vector<uint8_t> bytes(0x300, 0xCC);
    append(bytes, baseHeader(qza::kHeaderHasCrc));
    writeBytes(path, bytes);

    ArchiveReader reader;
    reader.setArchivePath(path);
    EXPECT_EQ(reader.loadCatalog(), 0);  // nothing at offset 0
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::notAnArchive);
    reader.options.archiveOffset = 0x300;
    EXPECT_EQ(reader.loadCatalog(), 1);
    // A second load of the same file must rebuild the lists and not append to them.
    EXPECT_EQ(reader.loadCatalog(), 1);  // the lists are rebuilt, not doubled
    EXPECT_EQ(namesOf(reader), kNames);
    EXPECT_EQ(reader.catalog().entries.size(), 3u);
    // Setting the path again, even to the same file, clears the loaded state.
    reader.setArchivePath(path);
    EXPECT_EQ(reader.catalogLoaded(), 0);
    // The offset lies past the end of the file, so the head read comes back short, which counts as
    // not an archive rather than truncated.
    reader.options.archiveOffset = 0x10000;  // beyond the end: the head read comes back short
    EXPECT_EQ(reader.loadCatalog(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::notAnArchive);
    // A path that cannot be opened is reported as openFailed, which sets it apart from a file that
    // is not an archive.
    reader.setArchivePath(dir.system("missing.qza"));
    EXPECT_EQ(reader.loadCatalog(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::openFailed);
}

TEST(ArchiveReader, EmptyArchiveAndSizeSumWrapping) {
    TempDir dir;
    const std::string path = dir.system("e.qza");
    // With no entries and no names the header is 24 bytes long.
    writeBytes(path, encodeHeader('1', qza::kHeaderHasCrc, {}, {}, "", 0));
    ArchiveReader reader;
    reader.setArchivePath(path);
    EXPECT_EQ(reader.loadCatalog(), 1);
    EXPECT_EQ(reader.catalog().headerLength, 24);
    EXPECT_EQ(reader.catalog().size(), 0u);
    EXPECT_EQ(reader.catalog().formatVersion, 1);

    // Two sizes of 0xFFFFFFFF add up modulo 2^32 to 0xFFFFFFFE, so totalSize wraps instead of
    // being refused.
    std::vector<ArchiveEntry> big(2);
    big[0].size = 0xFFFFFFFFu;
    big[1].size = 0xFFFFFFFFu;
    // The second name is 255 bytes, the longest the writer accepts, and it must be read back at
    // full length.
    writeBytes(path, encodeHeader('1', 0, big, {"x", std::string(255, 'y')}, "", 0));
    EXPECT_EQ(reader.loadCatalog(), 1);
    EXPECT_EQ(reader.catalog().totalSize, 0xFFFFFFFEu);
    EXPECT_EQ(reader.catalog().names[1].size(), 255u);
}

TEST(ArchiveReader, BuffersComeAndGo) {
    ArchiveReader reader;
    // Buffers can be allocated without any archive path being set.
    ASSERT_EQ(reader.allocateBuffers(), 1);
    EXPECT_EQ(reader.buffersReady(), 1);
    // The block output buffer and the position table start out zero: the encoder mirrors them.
    const BlockBuffers buffers = reader.workBuffers();
    // Strides of 4093 and 511 sample bytes and entries spread through each buffer without reading
    // all of them.
    for (size_t i = 0; i < qzf::kOutputBufferBytes; i += 4093) EXPECT_EQ(buffers.output[i], 0);
    for (size_t i = 0; i < qzf::kPositionTableEntries; i += 511) EXPECT_EQ(buffers.positionTable[i], 0u);
    // After release, workBuffers() hands out null pointers, and buffersReady() goes back to 0.
    reader.releaseBuffers();
    EXPECT_EQ(reader.buffersReady(), 0);
    const BlockBuffers released = reader.workBuffers();
    EXPECT_EQ(released.output, nullptr);
    EXPECT_EQ(released.models, nullptr);
}

}  // namespace
