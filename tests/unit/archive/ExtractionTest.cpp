// Extraction runs end to end: archives made by the writer and by hand, both format versions, the
// solid stream across entry boundaries, enciphered data, the answers to existing outputs, write
// failures, damaged data streams and entry names that must not be restored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ReadAhead.h"
#include "StagedOutputs.h"
#include "ArchiveWriter.h"
#include "Crc32.h"
#include "ProgramFolderDir.h"

using namespace archive_test;

namespace {

// Drives ArchiveReader end to end over archives that ArchiveWriter makes from SourceFile lists
// (writeArchive, writeUtf8NamedArchive) or that are put together byte by byte from encodeHeader,
// entryFor, record and storedRecord. Each test writes its archive into a TempDir and sets up a
// reader through prepareReader. It then adjusts reader.options and the answers held in events(),
// and calls loadCatalog, anyOutputExists or extractAll. It compares the result, reader.outcome()
// and what events() and progress() recorded, and checks the folder on disk. The FormatCase tables
// let one test body run over several versions and compression choices. StoppingStaging shares a
// function-local static flag with stopAsked, which is handed to recorder().stopWhen, so a test
// that uses it must clear the flag before its run.
struct SourceFile {
    std::string name;  // entry name, CP932
    // The entry's contents, written to a numbered source file and expected back byte for byte.
    std::vector<uint8_t> bytes;
    // Attributes handed to the writer; expectRestored compares only the read-only bit of what
    // comes back.
    uint32_t attributes = 0x20;
    // Written into the entry and expected as the restored file's last write time.
    uint64_t lastWriteTime = 0x01D9A0B0C0D0E0F1ull;
};

// Writes the files' contents under dir\src and archives them at dir\<archiveName>.
std::string writeArchive(const TempDir& dir, const std::vector<SourceFile>& files, const WriterOptions& options,
                         const std::string& archiveName = "a.qza") {
    platform::makeDirectory(dir.system("src"));
    std::vector<WriterInput> inputs;
    for (size_t i = 0; i < files.size(); ++i) {
        WriterInput input;
        input.name = files[i].name;
        // Source files are named by index under src, so an entry name with folders or CP932 bytes
        // needs no matching folders on disk.
        input.sourcePath = dir.system("src\\" + std::to_string(i));
        input.size = files[i].bytes.size();
        input.attributes = files[i].attributes;
        input.lastWriteTime = files[i].lastWriteTime;
        writeBytes(input.sourcePath, files[i].bytes);
        inputs.push_back(input);
    }
    ArchiveWriter writer(options);
    const std::string path = dir.system(archiveName);
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
    // value; the path is returned either way.
    EXPECT_EQ(writer.writeToPath(path, inputs), 1) << writer.errorMessage();
    return path;
}

// Entry names are CP932 in the archive and UTF-8 on disk, like every system path.
void expectRestored(const std::string& destination, const std::vector<SourceFile>& files) {
    for (const SourceFile& file : files) {
        std::string name;
        // An ASSERT here ends only this helper, not the calling test, but the failure is still
        // recorded for the test.
        ASSERT_TRUE(platform::utf8FromCp932(file.name, &name));
        const std::string path = destination + "\\" + name;
        SCOPED_TRACE(name);
        EXPECT_EQ(readBytes(path), file.bytes);
        platform::FileInfo info;
        ASSERT_TRUE(platform::statPath(path, &info));
        // The restored file must carry the entry's write time, not the time it was extracted.
        EXPECT_EQ(info.lastWriteTime, file.lastWriteTime);
        // Other attribute bits are not compared.
        EXPECT_EQ(platform::fileAttributes(path) & platform::kAttributeReadOnly,
                  file.attributes & platform::kAttributeReadOnly);
    }
}

uint32_t crcOf(const std::vector<uint8_t>& bytes) {
    // Seed 0 gives the CRC of these bytes alone, the value entryFor stores as the entry's CRC.
    return Crc32().update(bytes.data(), bytes.size(), 0);
}

// Entry records for hand-built archives: stored (version 0) unless flags say otherwise.
ArchiveEntry entryFor(const std::vector<uint8_t>& bytes, uint32_t flags, uint32_t packedSize) {
    ArchiveEntry entry;
    // The CRC flag is always added, so every hand-built entry is checked against crcOf when the
    // reader verifies file CRCs.
    entry.flags = flags | qza::kEntryHasCrc;
    entry.crc = crcOf(bytes);
    entry.size = static_cast<uint32_t>(bytes.size());
    // The packed size is taken as given: the caller must count the bytes it appends for this
    // entry, whether raw or as records.
    entry.packedSize = packedSize;
    // Fixed attributes and time; tests that restore hand-built entries copy lastWriteTime from the
    // entry when they build their expected files.
    entry.attributes = 0x20;
    entry.lastWriteTime = 0x01D0000000000000ull;
    return entry;
}

// Declared ahead because handCodedRecord uses it before the definition beside DamageCase; the
// default for extra may be given only once, here, so the definition repeats the parameter without
// it.
std::vector<uint8_t> record(const char* tag, std::vector<uint32_t> words, size_t extra = 0);

std::vector<SourceFile> mixedFiles() {
    // Fourteen entries in all: empty files, nested folders, one file just over 2 MiB, a CP932 name
    // whose trail bytes equal the separator, a file with attributes 0x21, a run of small files and
    // a last empty one.
    std::vector<SourceFile> files = {
        {"a.txt", generatedBytes(1000, 1)},
        {"empty.bin", {}},
        {"dir\\sub\\big.bin", generatedBytes(2 * 0x100000 + 12345, 2)},
        {"\x95\x5C\\\x83\x5C.txt", generatedBytes(70000, 3)},  // 表\ソ.txt: both trail bytes are 0x5C
        {"readonly.txt", generatedBytes(300, 4), 0x21},
    };
    // Sizes 1, 4, 7 and so on up to 22, with seeds 10 through 17.
    for (uint32_t i = 0; i < 8; ++i) {
        files.push_back({"small\\s" + std::to_string(i), generatedBytes(1 + i * 3, 10 + i)});
    }
    // A second empty file placed last, so an empty entry also ends the archive.
    files.push_back({"empty2", {}});
    return files;
}

// One format choice for the writer: version goes to formatVersion, compress to compress, and label
// names the case in SCOPED_TRACE.
struct FormatCase {
    const char* label;
    int32_t version;
    bool compress;
};

constexpr FormatCase kQza0Stored{"QZA0 stored", 0, false};
constexpr FormatCase kQza0Compressed{"QZA0 compressed", 0, true};
constexpr FormatCase kQza1Compressed{"QZA1 compressed", 1, true};
// Version 1 without compression, whose data the label calls stored blocks.
constexpr FormatCase kQza1StoredBlocks{"QZA1 stored blocks", 1, false};

// Every format; the two that compress (entry by entry, and solid); one of each version, the second
// solid, where what differs is how entries are found rather than how bytes are coded.
const FormatCase kFormats[] = {kQza0Stored, kQza0Compressed, kQza1Compressed, kQza1StoredBlocks};
const FormatCase kCompressedFormats[] = {kQza0Compressed, kQza1Compressed};
const FormatCase kOnePerVersion[] = {kQza0Stored, kQza1Compressed};

// The writer's options for one of the formats above, the others at their defaults.
WriterOptions writerOptionsFor(const FormatCase& format) {
    // Starts from the defaults, so fields the case does not name, such as enciphering and the
    // password, stay as WriterOptions sets them.
    WriterOptions options;
    options.formatVersion = format.version;
    options.compress = format.compress;
    return options;
}

std::string writeArchive(const TempDir& dir, const std::vector<SourceFile>& files, const FormatCase& format) {
    // Shorthand for the common case: the default archive name a.qza and options from the format.
    return writeArchive(dir, files, writerOptionsFor(format));
}

// The archive's bytes, for a test that restores one archive in several ways: written once, then
// placed in each case's own folder.
std::vector<uint8_t> archiveBytes(const std::vector<SourceFile>& files, const FormatCase& format) {
    // The scratch TempDir goes out of scope when this returns; only the bytes read from the
    // archive are kept.
    const TempDir scratch;
    return readBytes(writeArchive(scratch, files, format));
}

// Restores mixedFiles from each format and checks contents, times and read-only bits, the events
// of a clean run, and the progress totals.
TEST(Extraction, RoundTripThroughTheWriter) {
    const std::vector<SourceFile> files = mixedFiles();
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.label);
        TempDir dir;
        const std::string archive = writeArchive(dir, files, format);
        ArchiveReader reader;
        const std::string destination = dir.system("out");
        prepareReader(reader, archive, destination);
        // Before extraction no output exists, so anyOutputExists reports 0; after it, the same
        // call reports 1.
        ASSERT_EQ(reader.anyOutputExists(), 0);
        ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
        EXPECT_EQ(reader.catalog().formatVersion, format.version);
        // One entryStarting event per entry, the empty files included.
        EXPECT_EQ(events().count(Event::entryStarting), files.size());
        EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
        EXPECT_EQ(events().count(Event::writeFailed), 0u);
        // The first recorded text is the full output path of the first entry: destination, a
        // backslash, then the name.
        EXPECT_EQ(events().texts[0], destination + "\\a.txt");
        expectRestored(destination, files);
        EXPECT_EQ(reader.anyOutputExists(), 1);
        // Stored copies of a "QZA0" archive report no progress; every decoded byte does.
        if (format.version == 0 && !format.compress) {
            EXPECT_EQ(progress().calls, 0u);
        } else {
            // The last report covers every byte: done and total both equal the catalog's
            // totalSize.
            EXPECT_EQ(progress().lastDone, reader.catalog().totalSize);
            EXPECT_EQ(progress().lastTotal, reader.catalog().totalSize);
            EXPECT_TRUE(progress().monotonic);
        }
    }
}

// Hand-builds a version 1 archive whose entries carve a 20-byte stream into pieces that ignore its
// four 5-byte stored records, then extracts it twice with one reader.
TEST(Extraction, SolidStreamAcrossEntryBoundaries) {
    // Blocks of 5 bytes; entries start mid-block, span blocks, share one, and take nothing.
    const std::vector<uint8_t> stream = generatedBytes(20, 7);
    // The sizes add up to 20. Traced: e0 takes bytes 0-2, e1 is empty at 3, e2 takes 3-6 across
    // blocks 0 and 1, e3 takes 7, e4 takes 8-16 across blocks 1, 2 and 3, e5 is empty at 17, and
    // e6 takes 17-19.
    const size_t sizes[] = {3, 0, 4, 1, 9, 0, 3};
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> names;
    std::vector<SourceFile> files;
    size_t at = 0;
    for (size_t i = 0; i < 7; ++i) {
        const std::vector<uint8_t> bytes = slice(stream, at, sizes[i]);
        at += sizes[i];
        // Flags 0 and packed size 0: in the solid version an entry's place in the stream follows
        // from the sizes of the entries before it.
        entries.push_back(entryFor(bytes, 0, 0));
        names.push_back("e" + std::to_string(i));
        // The expected time is copied from the entry so that expectRestored can compare it.
        files.push_back({names.back(), bytes, 0x20, entries.back().lastWriteTime});
    }
    // The '1' selects the solid version, and the records are appended straight after the header.
    std::vector<uint8_t> archive = encodeHeader('1', qza::kHeaderHasCrc, entries, names, "");
    // Four stored records of 5 bytes each, 20 in all, exactly the sum of the entry sizes.
    for (size_t block = 0; block < 4; ++block) append(archive, storedRecord(slice(stream, block * 5, 5)));

    TempDir dir;
    writeBytes(dir.system("s.qza"), archive);
    ArchiveReader reader;
    prepareReader(reader, dir.system("s.qza"), dir.system("out"));
    ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
    EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
    expectRestored(dir.system("out"), files);
    // Progress counts decoded bytes, so the run ends at the stream's 20.
    EXPECT_EQ(progress().lastDone, 20u);

    // A second run on the same reader starts the stream over.
    events().existing = ExistingAnswer::overwrite;
    ASSERT_EQ(reader.extractAll(), 1);
    expectRestored(dir.system("out"), files);
}

// A compressed record built by hand from the format's rules (not by our encoder): it restores the
// 22 bytes "abracadabraabracadabra".
std::vector<uint8_t> handCodedRecord() {
    // The tag and five 32-bit words make a 24-byte head, and with the 30 bytes below the record is
    // 54 bytes, the packed size the version 0 archive gives its entry.
    std::vector<uint8_t> bytes = record("QZF1", {22, 22, 4, 19, 11});
    const uint8_t streams[] = {0x00, 0x71, 0x59, 0x61, 0xbd, 0x84, 0xcf, 0x3d, 0x1c, 0x8b, 0x22, 0x5f, 0x1c, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), streams, streams + sizeof streams);
    return bytes;
}

// Feeds one hand-coded record through a version 1 archive, where two 11-byte entries share it, and
// through a version 0 archive, where one compressed 22-byte entry holds it.
TEST(Extraction, HandCodedCompressedRecord) {
    const std::string text = "abracadabraabracadabra";
    const std::vector<uint8_t> whole(text.begin(), text.end());
    // The text repeats after 11 bytes, so the first half equals the second and both solid entries
    // expect the same bytes.
    const std::vector<uint8_t> half = slice(whole, 0, 11);
    TempDir dir;
    // Version 1: the block feeds two entries; version 0: one entry takes it whole.
    std::vector<uint8_t> solid =
        encodeHeader('1', qza::kHeaderHasCrc, {entryFor(half, 0, 0), entryFor(half, 0, 0)}, {"x", "y"}, "");
    append(solid, handCodedRecord());
    std::vector<uint8_t> single =
        encodeHeader('0', qza::kHeaderHasCrc, {entryFor(whole, qza::kEntryCompressed, 54)}, {"x"}, "");
    append(single, handCodedRecord());
    // Both archives go to the same path and restore into the same out folder, one after the other.
    for (const auto& archive : {solid, single}) {
        writeBytes(dir.system("h.qza"), archive);
        ArchiveReader reader;
        prepareReader(reader, dir.system("h.qza"), dir.system("out"));
        // On the second pass x already exists; the overwrite answer keeps the run going.
        events().existing = ExistingAnswer::overwrite;
        ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
        EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
        // Byte 3 of an archive is its version character, as in QZA1, so it tells which archive
        // this pass restored.
        EXPECT_EQ(readBytes(dir.system("out\\x")), archive[3] == '1' ? half : whole);
    }
    // Only the solid archive has a y, and the second pass leaves it alone, so it still holds the
    // half from the first pass.
    EXPECT_EQ(readBytes(dir.system("out\\y")), half);
}

// Checks that version 0 finds each entry by summing packed sizes: a spread over two records, b
// stored raw, c in one record; with a skipped, b and c must still be read from the right offsets.
TEST(Extraction, FormatZeroPositionsEntriesByPackedSize) {
    // Entry 0 in two records, entry 1 stored, entry 2 in one record; skipping entry 0 reads nothing of it.
    const std::vector<uint8_t> a = generatedBytes(9, 20), b = generatedBytes(6, 21), c = generatedBytes(4, 22);
    std::vector<uint8_t> data;
    append(data, storedRecord(slice(a, 0, 4)));
    append(data, storedRecord(slice(a, 4, 5)));
    // Measured rather than written out: a's packed size is the length of both of its records
    // together.
    const uint32_t packedA = static_cast<uint32_t>(data.size());
    // b goes in without a record; flags 0 and packed size 6 make it a raw stored entry.
    append(data, b);
    append(data, storedRecord(c));
    // c's packed size of 12 must equal the length of storedRecord(c) for its 4 bytes.
    const std::vector<ArchiveEntry> entries = {entryFor(a, qza::kEntryCompressed, packedA), entryFor(b, 0, 6),
                                               entryFor(c, qza::kEntryCompressed, 12)};
    std::vector<uint8_t> archive = encodeHeader('0', qza::kHeaderHasCrc, entries, {"a", "b", "c"}, "");
    append(archive, data);
    TempDir dir;
    writeBytes(dir.system("z.qza"), archive);
    platform::makeDirectory(dir.system("out"));
    // An existing a with the skip answer means a is passed by, and the reader must move over
    // packedA bytes to reach b.
    writeBytes(dir.system("out\\a"), {'o', 'l', 'd'});
    ArchiveReader reader;
    prepareReader(reader, dir.system("z.qza"), dir.system("out"));
    events().existing = ExistingAnswer::skip;
    ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
    EXPECT_EQ(readBytes(dir.system("out\\a")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(readBytes(dir.system("out\\b")), b);
    EXPECT_EQ(readBytes(dir.system("out\\c")), c);
}

// One answer to the question asked when a.txt already exists, with what extractAll must return and
// whether a.txt and the later files end up restored.
struct AnswerCase {
    const char* label;
    ExistingAnswer answer;
    int32_t result;
    bool firstReplaced;
    bool laterRestored;
};

// Tries each answer to an existing, read-only a.txt in both compressed formats.
TEST(Extraction, AnswersToExistingOutputs) {
    const std::vector<SourceFile> files = {
        {"a.txt", generatedBytes(5000, 30), 0x21},
        {"b.txt", generatedBytes(7000, 31)},
        {"c.txt", generatedBytes(100, 32)},
    };
    // Stop ends the run with result 0 before any later file is written; skip and overwrite both go
    // on to b.txt and c.txt.
    const AnswerCase answers[] = {
        {"overwrite", ExistingAnswer::overwrite, 1, true, true},
        {"skip", ExistingAnswer::skip, 1, false, true},
        {"stop", ExistingAnswer::stop, 0, false, false},
    };
    for (const FormatCase& format : kCompressedFormats) {
        for (const AnswerCase& c : answers) {
            SCOPED_TRACE(std::string(format.label) + ", " + c.label);
            TempDir dir;
            const std::string archive = writeArchive(dir, files, format);
            const std::string out = dir.system("out");
            platform::makeDirectory(out);
            const std::vector<uint8_t> old = {'o', 'l', 'd'};
            writeBytes(out + "\\a.txt", old);
            // The old a.txt is read-only, so an overwrite has to get past that attribute.
            platform::setFileAttributes(out + "\\a.txt", platform::kAttributeReadOnly);
            ArchiveReader reader;
            prepareReader(reader, archive, out);
            events().existing = c.answer;
            EXPECT_EQ(reader.anyOutputExists(), 1);
            EXPECT_EQ(reader.extractAll(), c.result);
            // Only a.txt stood in the way, so the question is asked exactly once whatever the
            // answer.
            EXPECT_EQ(events().count(Event::outputExists), 1u);
            EXPECT_EQ(readBytes(out + "\\a.txt"), c.firstReplaced ? files[0].bytes : old);
            // b.txt stands for the later entries: it exists only when the run went past a.txt.
            EXPECT_EQ(exists(out + "\\b.txt"), c.laterRestored);
            if (c.laterRestored) {
                expectRestored(out, {files[1], files[2]});
            }
            if (c.answer == ExistingAnswer::stop) {
                EXPECT_EQ(reader.outcome().failure, ReaderFailure::stopped);
            }
        }
    }
}

// One enciphering setup: the writer's side (version, compression, enciphered header, password) and
// the reader's (whether a password is given, and which), with the expected result and failure.
struct CipherCase {
    const char* label;
    int32_t version;
    bool compress;
    bool encipherHeader;
    std::string writerPassword;
    // Used by the reader for both the data password flag and the header password flag.
    int32_t passwordGiven;
    std::string readerPassword;
    int32_t result;
    ReaderFailure failure;
};

// Runs enciphered archives of both versions through the reader with a matching password, the
// default phrase, no password and a wrong one.
TEST(Extraction, EncipheredEntries) {
    const std::vector<SourceFile> files = {
        {"x\\one.bin", generatedBytes(3000, 40)},
        {"two.bin", {}},
        {"three.bin", generatedBytes(1500000, 41)},
    };
    const ReaderFailure ok = ReaderFailure::none;
    // An empty password with the flag given is the default phrase; a missing password and a wrong
    // one fail with different failures.
    const CipherCase cases[] = {
        {"QZA1, header and data, own password", 1, true, true, "pw", 1, "pw", 1, ok},
        {"QZA0, header and data, own password", 0, true, true, "pw", 1, "pw", 1, ok},
        {"QZA0 stored, own password", 0, false, false, "pw", 1, "pw", 1, ok},
        {"QZA1, default phrase", 1, true, false, "", 1, "", 1, ok},
        {"QZA0, default phrase", 0, true, true, "", 1, "", 1, ok},
        {"QZA1, no password", 1, true, false, "pw", 0, "", 0, ReaderFailure::passwordMissing},
        {"QZA0, no password", 0, true, false, "pw", 0, "", 0, ReaderFailure::passwordMissing},
        {"QZA1, wrong password", 1, true, false, "pw", 1, "bad", 0, ReaderFailure::wrongPassword},
        {"QZA0, wrong password", 0, true, false, "pw", 1, "bad", 0, ReaderFailure::wrongPassword},
    };
    for (const CipherCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriterOptions options;
        options.formatVersion = c.version;
        options.compress = c.compress;
        options.encipherHeader = c.encipherHeader;
        // Data is enciphered in every case; only the header, version, compression and passwords
        // vary.
        options.encipherData = true;
        options.password = c.writerPassword;
        const std::string archive = writeArchive(dir, files, options);
        // The data is not readable as it stands.
        const std::vector<uint8_t> stored = readBytes(archive);
        // The first 64 plain bytes of one.bin must not appear anywhere in the archive file.
        EXPECT_TRUE(std::search(stored.begin(), stored.end(), files[0].bytes.begin(), files[0].bytes.begin() + 64) ==
                    stored.end());
        ArchiveReader reader;
        prepareReader(reader, archive, dir.system("out"));
        reader.options.passwordGiven = c.passwordGiven;
        reader.options.password = c.readerPassword;
        reader.options.headerPasswordGiven = c.passwordGiven;
        EXPECT_EQ(reader.extractAll(), c.result);
        EXPECT_EQ(reader.outcome().failure, c.failure);
        // A missing password is reported by a single entryPasswordMissing event, and by none in
        // every other case.
        EXPECT_EQ(events().count(Event::entryPasswordMissing), c.failure == ReaderFailure::passwordMissing ? 1u : 0u);
        if (c.result == 1) {
            expectRestored(dir.system("out"), files);
        }
        if (c.failure == ReaderFailure::passwordMissing) {
            // The run stops at the first entry, whose temporary file is taken back.
            EXPECT_FALSE(exists(dir.system("out\\x\\one.bin")));
            EXPECT_FALSE(exists(dir.system("out\\x\\.qza-1.part")));
            EXPECT_FALSE(exists(dir.system("out\\three.bin")));
        }
    }
}

// Writes two enciphered files in the default format, skips a as existing and checks that b, read
// after it in the same run, still deciphers to its own bytes.
TEST(Extraction, SkippedEncipheredEntryKeepsTheSolidKeystream) {
    const std::vector<SourceFile> files = {{"a", generatedBytes(4000, 50)}, {"b", generatedBytes(4000, 51)}};
    TempDir dir;
    WriterOptions options;
    options.encipherData = true;
    options.password = "pw";
    const std::string archive = writeArchive(dir, files, options);
    platform::makeDirectory(dir.system("out"));
    // a exists, so with the skip answer its bytes are passed by without being written.
    writeBytes(dir.system("out\\a"), {'o'});
    ArchiveReader reader;
    prepareReader(reader, archive, dir.system("out"));
    reader.options.passwordGiven = 1;
    reader.options.password = "pw";
    events().existing = ExistingAnswer::skip;
    ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
    EXPECT_EQ(readBytes(dir.system("out\\a")), std::vector<uint8_t>{'o'});
    EXPECT_EQ(readBytes(dir.system("out\\b")), files[1].bytes);
}

// Restores subsets of five entries, in one format per version and with or without enciphering, and
// checks that exactly the chosen files appear and, in the solid version, how far decoding went.
TEST(Extraction, UnselectedEntriesArePassedByAndTheLastSelectedEndsTheRun) {
    // Entries that start mid-block and span blocks, an empty one, a name with 0x5C trail bytes.
    const std::vector<SourceFile> files = {
        {"a.txt", generatedBytes(1000, 1)},
        {"dir\\big.bin", generatedBytes(0x100000 + 5000, 2)},
        {"empty", {}},
        {"\x95\x5C\\\x83\x5C.txt", generatedBytes(7000, 3)},
        {"z.txt", generatedBytes(300, 4)},
    };
    // Each selection lists the indexes set to 1 in reader.options.selected; "none" leaves every
    // entry at 0.
    const struct {
        const char* label;
        std::vector<size_t> chosen;  // indexes into files
    } selections[] = {{"first only", {0}}, {"middle two", {2, 3}}, {"last only", {files.size() - 1}}, {"none", {}}};
    for (const FormatCase& format : kOnePerVersion) {
        for (bool enciphered : {false, true}) {
            TempDir dir;
            // The writer is given no password, and the reader below gets the password flag but no
            // password, so both sides use the default phrase.
            WriterOptions options = writerOptionsFor(format);
            options.encipherData = enciphered;
            const std::string archive = writeArchive(dir, files, options);
            for (const auto& selection : selections) {
                SCOPED_TRACE(std::string(format.label) + (enciphered ? ", enciphered, " : ", ") + selection.label);
                // Each selection restores into its own folder, so the files counted below are only
                // this run's.
                const std::string destination = dir.system(std::string("out-") + selection.label);
                platform::makeDirectory(destination);
                ArchiveReader reader;
                prepareReader(reader, archive, destination);
                reader.options.passwordGiven = 1;
                // selected holds one 0 or 1 per entry, in catalog order.
                reader.options.selected.assign(files.size(), 0);
                std::vector<SourceFile> expected;
                for (size_t i : selection.chosen) {
                    reader.options.selected[i] = 1;
                    expected.push_back(files[i]);
                }
                ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
                // entryStarting is raised only for selected entries; passed-by ones raise nothing.
                EXPECT_EQ(events().count(Event::entryStarting), expected.size());
                EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
                expectRestored(destination, expected);
                // Lists which names exist on disk, to catch any file restored beyond the
                // selection.
                std::vector<std::string> written;
                for (size_t i = 0; i < files.size(); ++i) {
                    std::string name;
                    platform::utf8FromCp932(files[i].name, &name);
                    if (platform::pathExists(destination + "\\" + name)) written.push_back(name);
                }
                EXPECT_EQ(written.size(), expected.size());
                // Nothing past the last selected entry is restored: a solid stream stops there.
                if (format.version == 1 && !selection.chosen.empty()) {
                    // Worked for "middle two": 1000 + 1053576 + 0 + 7000 = 1061576 bytes decoded
                    // when the run ends after the fourth entry.
                    uint64_t through = 0;
                    for (size_t i = 0; i <= selection.chosen.back(); ++i) through += files[i].bytes.size();
                    EXPECT_EQ(progress().lastDone, through);
                }
            }
        }
    }
}

// The second entry repeats the first, so its coded blocks lean on what decoding the first left in
// stage 3's position table and the block output buffer: passing the first by, unselected or
// skipped as existing, must leave that state as decoding it would.
TEST(Extraction, EntriesPassedByLeaveTheDecoderStateForTheNextOnes) {
    // Numbered lines repeated in all three files, so b and c repeat a byte for byte.
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " of the text\n";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const std::vector<SourceFile> files = {{"a.txt", bytes}, {"b.txt", bytes}, {"c.txt", bytes}};
    for (const FormatCase& format : kCompressedFormats) {
        for (bool bySelection : {true, false}) {
            SCOPED_TRACE(std::string(format.label) + (bySelection ? ", unselected" : ", skipped as existing"));
            TempDir dir;
            const std::string archive = writeArchive(dir, files, format);
            const std::string destination = dir.system("out");
            platform::makeDirectory(destination);
            ArchiveReader reader;
            prepareReader(reader, archive, destination);
            if (bySelection) {
                // Only b is selected; a is passed by and c is left out after it.
                reader.options.selected = {0, 1, 0};
            } else {
                // Here a exists and the skip answer passes it by as existing instead.
                writeBytes(destination + "\\a.txt", {'o'});
                events().existing = ExistingAnswer::skip;
            }
            ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
            EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
            // Only b is checked: it is the entry whose decoding depends on a having been passed by
            // correctly.
            EXPECT_EQ(readBytes(destination + "\\b.txt"), bytes);
        }
    }
}

// Two stored "QZA0" entries, a then b, the first with a CRC that its bytes do not have.
std::vector<uint8_t> firstCrcWrong(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                   const std::vector<std::string>& names) {
    // Packed size 10 for both, so callers must pass 10-byte a and b, which are stored raw one
    // after the other.
    std::vector<ArchiveEntry> entries = {entryFor(a, 0, 10), entryFor(b, 0, 10)};
    // Flipping the lowest bit makes the stored CRC differ from the one a's bytes give.
    entries[0].crc ^= 1;
    std::vector<uint8_t> archive = encodeHeader('0', qza::kHeaderHasCrc, entries, names, "");
    append(archive, a);
    append(archive, b);
    return archive;
}

// Runs a stored version 0 archive whose first entry has a wrong CRC, with and without CRC checks
// and as a test only: the run succeeds each time, and the mismatch is counted only when checked.
TEST(Extraction, CrcMismatchIsReportedAndTheRunGoesOn) {
    const std::vector<uint8_t> a = generatedBytes(10, 60), b = generatedBytes(10, 61);
    const std::vector<uint8_t> archive = firstCrcWrong(a, b, {"a", "b"});
    TempDir dir;
    writeBytes(dir.system("c.qza"), archive);
    // All four combinations of checking and test-only runs share one archive and one out folder.
    for (int32_t verify : {1, 0}) {
        for (int32_t testOnly : {0, 1}) {
            SCOPED_TRACE("verify " + std::to_string(verify) + ", test only " + std::to_string(testOnly));
            ArchiveReader reader;
            prepareReader(reader, dir.system("c.qza"), dir.system("out"));
            reader.options.verifyFileCrc = verify;
            reader.options.testOnly = testOnly;
            // Files from the previous combination are still there; overwrite lets each later run
            // replace them.
            events().existing = ExistingAnswer::overwrite;
            EXPECT_EQ(reader.extractAll(), 1);
            EXPECT_EQ(events().count(Event::fileCrcFailed), verify ? 1u : 0u);
            // The outcome counts the same failure the event reports; with checking off, neither
            // sees it.
            EXPECT_EQ(reader.outcome().crcFailures, verify ? 1u : 0u);
            if (verify) {
                // The second recorded text is a's output path, the file whose CRC failed.
                EXPECT_EQ(events().texts[1], dir.system("out") + "\\a");
            }
            if (!testOnly) {
                // The broken file is not left under its name; unchecked, it is restored as it came.
                EXPECT_EQ(exists(dir.system("out\\a")), verify == 0);
                EXPECT_EQ(readBytes(dir.system("out\\b")), b);
            }
        }
    }
}

// Staged outputs that keep what they were told of the temporary files being written.
struct TellingStaging : StagedOutputs {
    std::vector<std::string> told;
    void temporaryMade(const platform::Folder& folder, const std::string& name, platform::FileHandle) override {
        // memberPath joins the folder and the temporary name into the path the test compares
        // against.
        told.push_back(platform::memberPath(folder, name));
    }
    void temporaryGone() override { told.push_back(std::string()); }
};

// told chooses whether a TellingStaging is installed on reader.options, keepBroken is set on that
// staging, and brokenStays is whether a's output must remain after its CRC fails.
struct StagedCase {
    const char* label;
    int32_t told;  // the caller's staging, which hears of the temporary files; else the defaults
    int32_t keepBroken;
    bool brokenStays;
};

// Runs one broken-CRC archive with the reader's default staging, with a TellingStaging, and with
// one that keeps broken files; a must go unless kept, b must be restored, and no temporary file
// may remain.
TEST(Extraction, StagedOutputsRemoveWhatFailsTheCrc) {
    const std::vector<uint8_t> a = generatedBytes(10, 62), b = generatedBytes(10, 63);
    const std::vector<uint8_t> archive = firstCrcWrong(a, b, {"d\\a", "d\\b"});
    const StagedCase cases[] = {
        {"the defaults", 0, 0, false},
        {"told", 1, 0, false},
        {"told, broken kept", 1, 1, true},
    };
    for (const StagedCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeBytes(dir.system("c.qza"), archive);
        ArchiveReader reader;
        prepareReader(reader, dir.system("c.qza"), dir.system("out"));
        TellingStaging staging;
        // Set even when the staging is not installed; in that case the reader's defaults apply and
        // a is removed.
        staging.keepBroken = c.keepBroken != 0;
        if (c.told) reader.options.staging = &staging;
        EXPECT_EQ(reader.extractAll(), 1);
        if (c.told) {
            // Each temporary file was named while it was written, and none is left pending.
            ASSERT_EQ(staging.told.size(), 4u);
            // The first temporary file sits in a's own folder d, under the name .qza-1.part.
            EXPECT_EQ(staging.told[0], dir.system("out\\d\\.qza-1.part"));
            EXPECT_EQ(staging.told[1], "");
            EXPECT_EQ(staging.told[3], "");
        }
        EXPECT_EQ(events().count(Event::fileCrcFailed), 1u);
        EXPECT_EQ(exists(dir.system("out\\d\\a")), c.brokenStays);
        EXPECT_EQ(readBytes(dir.system("out\\d\\b")), b);
        std::vector<std::string> members;
        ASSERT_TRUE(platform::listDirectory(dir.system("out\\d"), &members));
        // Only b, or b and the kept a, may be listed; anything more is a temporary file left
        // behind.
        EXPECT_EQ(members.size(), c.brokenStays ? 2u : 1u) << "a staging file was left";
    }
}

// Staged outputs that ask the run to stop once the nth temporary file is made.
struct StoppingStaging : StagedOutputs {
    size_t nth = 0;
    size_t made = 0;
    void temporaryMade(const platform::Folder&, const std::string&, platform::FileHandle) override {
        if (++made == nth) stop() = true;
    }
    // A function-local static, because stopAsked is a plain function with no object to read from;
    // it outlives each run, so a test must reset it.
    static bool& stop() {
        static bool asked = false;
        return asked;
    }
};
// Handed to recorder().stopWhen; it returns the flag that any StoppingStaging set.
bool stopAsked() { return StoppingStaging::stop(); }

// An archive fed through a pipe, as standard input is: read once, in order. Its header lists as from
// a file, and "QZA1" restores in full or in part (left-out entries are decoded and dropped, with
// or without workers); "QZA0" whose left-out entries are skipped by seeking (stored ones, which no
// later entry's decoding needs) stops as data cut short rather than read the wrong bytes.
TEST(Extraction, AnArchiveFromAStreamIsReadOnceInOrder) {
    signal(SIGPIPE, SIG_IGN);  // a reader that stops early closes the pipe under the feeding thread
    const std::vector<SourceFile> files = mixedFiles();
    for (const FormatCase& format : kFormats) {
        // The archive bytes are made once per format, and each combination feeds them through a
        // new pipe.
        const std::vector<uint8_t> bytes = archiveBytes(files, format);
        for (const bool leaveFirstOut : {false, true}) {
            for (uint32_t workers : {0u, 2u}) {
                SCOPED_TRACE(std::string(format.label) + (leaveFirstOut ? ", first left out" : ", all") +
                             ", workers " + std::to_string(workers));
                TempDir dir;
                int ends[2];
                ASSERT_EQ(pipe(ends), 0);
                // The feeder writes every byte and then closes the write end, so the reader sees
                // the end of the stream after the last byte.
                std::thread feeder([&bytes, in = ends[1]] {
                    for (size_t at = 0; at < bytes.size();) {
                        const ssize_t n = ::write(in, bytes.data() + at, bytes.size() - at);
                        // A failed write ends the loop; with SIGPIPE ignored above, writing to a
                        // closed pipe returns an error instead of ending the process.
                        if (n <= 0) break;
                        at += size_t(n);
                    }
                    ::close(in);
                });
                {
                    // The reader lives only in this block, so it is gone before the feeder is
                    // joined below.
                    ArchiveReader reader;
                    // No archive path: setArchiveStream supplies the archive from the pipe's read
                    // end instead.
                    prepareReader(reader, std::string(), dir.system("out"));
                    reader.setArchiveStream(platform::FileHandle(ends[0]));
                    // Loading reads the header from the stream; the options set afterwards still
                    // govern extractAll.
                    ASSERT_EQ(reader.loadCatalog(), 1);
                    EXPECT_EQ(reader.catalog().size(), files.size());
                    // Read-ahead is on exactly when workers are used.
                    reader.options.readAhead = workers != 0;
                    reader.options.workers = workers;
                    if (leaveFirstOut) {
                        reader.options.selected.assign(files.size(), 1);
                        reader.options.selected[0] = 0;
                    }
                    // True in every case but one: QZA0 stored with the first entry left out.
                    const bool inOrder = format.version == 1 || !leaveFirstOut || format.compress;
                    EXPECT_EQ(reader.extractAll(), inOrder ? 1 : 0);
                    if (inOrder) {
                        expectRestored(dir.system("out"), std::vector<SourceFile>(files.begin() + (leaveFirstOut ? 1 : 0), files.end()));
                    } else {
                        EXPECT_EQ(reader.outcome().failure, ReaderFailure::dataDamaged);
                        EXPECT_EQ(reader.outcome().blockError, BlockError::truncated);
                    }
                    // a.txt is the first entry, so it exists exactly when nothing was left out.
                    EXPECT_EQ(exists(dir.system("out\\a.txt")), !leaveFirstOut);
                    // A stream is read once: a second load has nothing to read.
                    EXPECT_EQ(reader.loadCatalog(), 0);
                }
                // Waits for the feeder's write loop to end before the pipe's descriptors are
                // reused by the next case.
                feeder.join();
            }
        }
    }
}

// A header that announces more than a stream brings is refused as cut short when the stream ends,
// holding no more than what came rather than what was announced.
TEST(Extraction, AStreamThatEndsWithinItsHeaderIsTruncation) {
    signal(SIGPIPE, SIG_IGN);
    // QZA1, three little-endian words and 4096 zero bytes make 4112 bytes, all written and the
    // write end closed before the reader starts.
    std::vector<uint8_t> head = {'Q', 'Z', 'A', '1'};
    for (const uint32_t word : {0u, 60000000u, 2100000000u}) {
        append(head, {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)});
    }
    head.resize(head.size() + 4096, 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The whole head must go in one write, since nothing reads the pipe until after it.
    ASSERT_EQ(::write(ends[1], head.data(), head.size()), ssize_t(head.size()));
    ::close(ends[1]);
    ArchiveReader reader;
    prepareReader(reader, std::string(), std::string());
    reader.setArchiveStream(platform::FileHandle(ends[0]));
    EXPECT_EQ(reader.loadCatalog(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::headerTruncated);
    // A refused header leaves no entries in the catalog.
    EXPECT_TRUE(reader.catalog().entries.empty());
}

// A temporary file that a killed run left at a temporary name (older than this run, written by
// nobody) is taken back and its name used; one of this run's time, or a link there, is passed by.
TEST(Extraction, TemporaryFilesOfAKilledRunAreTakenBack) {
    const std::vector<SourceFile> files = {{"d\\a", generatedBytes(100, 70)}};
    TempDir dir;
    const std::string archive = writeArchive(dir, files, kQza1Compressed);
    // The native form with forward slashes, for the POSIX calls below; dir.system gives the
    // backslash form the reader takes.
    const std::string folder = dir.nativePath() + "/out/d";
    std::filesystem::create_directories(folder);
    // Writes a 4-byte file and sets only its modification time; UTIME_OMIT leaves the access time
    // as it was.
    auto plant = [&](const std::string& name, time_t written) {
        writeBytes(dir.system("out\\d\\" + name), {'h', 'a', 'l', 'f'});
        const timespec times[2] = {{0, UTIME_OMIT}, {written, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0), 0);
    };
    // An hour ahead, so it counts as this run's and is passed by.
    plant(".qza-1.part", time(nullptr) + 3600);  // written after this run began
    plant(".qza-2.part", 1000000000);            // in 2001
    // A link to .qza-1.part, which must be passed by as a link and left in place.
    ASSERT_EQ(symlink((folder + "/.qza-1.part").c_str(), (folder + "/.qza-3.part").c_str()), 0);
    ArchiveReader reader;
    prepareReader(reader, archive, dir.system("out"));
    ASSERT_EQ(reader.extractAll(), 1);
    expectRestored(dir.system("out"), files);
    std::vector<std::string> members;
    ASSERT_TRUE(platform::listDirectory(dir.system("out\\d"), &members));
    // Only .qza-2.part is missing: the run took it back, while the newer file and the link stay.
    EXPECT_EQ(members, (std::vector<std::string>{".qza-1.part", ".qza-3.part", "a"}));
}

// Stops each format, with and without workers, once the third temporary file is made, and checks
// that the two earlier files stay restored while the third and everything after it is absent.
TEST(Extraction, AStopTakesTheFileBeingWrittenBackAndKeepsTheRest) {
    const std::vector<SourceFile> files = mixedFiles();  // the third, dir\sub\big.bin, takes 2 MiB
    for (const FormatCase& format : kFormats) {
        const std::vector<uint8_t> bytes = archiveBytes(files, format);
        for (uint32_t workers : {0u, 2u}) {
            SCOPED_TRACE(std::string(format.label) + ", workers " + std::to_string(workers));
            TempDir dir;
            const std::string archive = dir.system("a.qza");
            writeBytes(archive, bytes);
            ArchiveReader reader;
            prepareReader(reader, archive, dir.system("out"));
            reader.options.readAhead = workers != 0;
            reader.options.workers = workers;
            StoppingStaging staging;
            // The third temporary file belongs to dir\sub\big.bin, after a.txt and empty.bin.
            staging.nth = 3;
            // Reset because the flag is static and a previous iteration left it set.
            StoppingStaging::stop() = false;
            reader.options.staging = &staging;
            // Links the staging's flag to the recorder's stop check, turning the staging's request
            // into an interruption.
            recorder().stopWhen = stopAsked;
            EXPECT_EQ(reader.extractAll(), 0);
            EXPECT_EQ(reader.outcome().failure, ReaderFailure::interrupted);
            // An interruption is not a write failure, even though a file was cut off mid-write.
            EXPECT_EQ(events().count(Event::writeFailed), 0u);
            expectRestored(dir.system("out"), {files[0], files[1]});
            EXPECT_FALSE(exists(dir.system("out\\dir\\sub\\big.bin")));
            std::vector<std::string> members;
            ASSERT_TRUE(platform::listDirectory(dir.system("out\\dir\\sub"), &members));
            // gtest evaluates the streamed message only when the check fails, so members[0] is
            // read only when the list is not empty.
            EXPECT_TRUE(members.empty()) << "left behind: " << members[0];
            // readonly.txt comes after big.bin, so it was never reached.
            EXPECT_FALSE(exists(dir.system("out\\readonly.txt")));
        }
    }
}

TEST(Extraction, LinksInTheDestinationAreNeverFollowed) {
    // A file link, a dangling link and a folder link in the destination, overwritten: each link is
    // replaced by the entry's file, or (folder link) the entry fails to write.
    const std::vector<uint8_t> f = {'f'}, g = {'g'}, h = {'h'};
    // Version 0, no header CRC, three raw one-byte entries; dir\h goes through the folder link.
    std::vector<uint8_t> archive = encodeHeader(
        '0', 0, {entryFor(f, 0, 1), entryFor(g, 0, 1), entryFor(h, 0, 1)}, {"filelink", "dangling", "dir\\h"}, "");
    append(archive, f);
    append(archive, g);
    append(archive, h);
    for (int32_t keepBroken : {0, 1}) {
        SCOPED_TRACE(keepBroken ? "broken files kept" : "the defaults");
        TempDir dir;
        TempDir outside;
        writeBytes(dir.system("l.qza"), archive);
        writeBytes(outside.system("victim"), {'v'});
        const std::string out = dir.nativePath() + "/out";
        ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
        // filelink points at a file outside the destination, dangling at an outside name that does
        // not exist, and dir at the outside folder itself.
        ASSERT_EQ(symlink((outside.nativePath() + "/victim").c_str(), (out + "/filelink").c_str()), 0);
        ASSERT_EQ(symlink((outside.nativePath() + "/new").c_str(), (out + "/dangling").c_str()), 0);
        ASSERT_EQ(symlink(outside.nativePath().c_str(), (out + "/dir").c_str()), 0);
        ArchiveReader reader;
        prepareReader(reader, dir.system("l.qza"), dir.system("out"));
        StagedOutputs staging;
        staging.keepBroken = keepBroken != 0;
        reader.options.staging = &staging;
        events().existing = ExistingAnswer::overwrite;
        EXPECT_EQ(reader.anyOutputExists(), 1);
        EXPECT_EQ(reader.extractAll(), 0);
        EXPECT_EQ(reader.outcome().failure, ReaderFailure::writeFailed);
        EXPECT_EQ(reader.outcome().detail, dir.system("out\\dir\\h"));
        // filelink and dangling count as existing outputs; dir\h raises no such question before
        // its write fails.
        EXPECT_EQ(events().count(Event::outputExists), 2u);
        EXPECT_EQ(events().count(Event::writeFailed), 1u);
        struct stat st;
        // lstat does not follow links, so a regular file here means the link itself was replaced.
        ASSERT_EQ(lstat((out + "/filelink").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        ASSERT_EQ(lstat((out + "/dangling").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readBytes(dir.system("out\\filelink")), f);
        // The file the link pointed at keeps its byte, and neither the dangling target nor h
        // appears outside.
        EXPECT_EQ(readBytes(outside.system("victim")), std::vector<uint8_t>{'v'});
        EXPECT_FALSE(exists(outside.system("new")));
        EXPECT_FALSE(exists(outside.system("h")));
    }
}

// A test-only run starts and checks every entry but never creates the destination or asks about
// existing outputs.
TEST(Extraction, TestOnlyRunCreatesNothing) {
    const std::vector<SourceFile> files = mixedFiles();
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.label);
        TempDir dir;
        const std::string archive = writeArchive(dir, files, format);
        ArchiveReader reader;
        prepareReader(reader, archive, dir.system("out"));
        reader.options.testOnly = 1;
        EXPECT_EQ(reader.extractAll(), 1);
        EXPECT_FALSE(exists(dir.system("out")));
        EXPECT_EQ(events().count(Event::entryStarting), files.size());
        EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
        EXPECT_EQ(events().count(Event::outputExists), 0u);
    }
}

// Checks the output path the reader forms from destinations with a trailing backslash and with
// non-ASCII folder names.
TEST(Extraction, DestinationPrefix) {
    const std::vector<uint8_t> a = {'x'};
    std::vector<uint8_t> archive = encodeHeader('0', 0, {entryFor(a, 0, 1)}, {"a"}, "");
    append(archive, a);
    TempDir dir;
    writeBytes(dir.system("p.qza"), archive);
    struct PrefixCase {
        const char* label;
        std::string destination;
        std::string output;
    };
    const PrefixCase cases[] = {
        {"folder", dir.system("out"), dir.system("out\\a")},
        {"folder with backslash", dir.system("out") + "\\", dir.system("out\\a")},
        {"a Japanese folder", dir.system("表"), dir.system("表\\a")},
        {"a folder CP932 cannot write", dir.system("Müller"), dir.system("Müller\\a")},
        {"an emoji ends the folder", dir.system("x😀"), dir.system("x😀\\a")},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.label);
        ArchiveReader reader;
        prepareReader(reader, dir.system("p.qza"), c.destination);
        // The first two cases share out\a, so the second one needs the overwrite answer.
        events().existing = ExistingAnswer::overwrite;
        EXPECT_EQ(reader.extractAll(), 1);
        ASSERT_FALSE(events().texts.empty());
        EXPECT_EQ(events().texts[0], c.output);
        EXPECT_EQ(readBytes(c.output), a);
    }
}

// One damaged archive: the version character, the single entry's flags, size and packed size, and
// the bytes that follow the header.
struct DamageCase {
    const char* label;
    char version;
    uint32_t flags;
    uint32_t size;
    uint32_t packedSize;
    std::vector<uint8_t> data;
};

// A 4-byte tag, each word little-endian, then extra filler bytes of 0x5A; record("QZF0", {5}, 5)
// is 4 + 4 + 5 = 13 bytes, the packed size its case gives the entry.
std::vector<uint8_t> record(const char* tag, std::vector<uint32_t> words, size_t extra) {
    std::vector<uint8_t> bytes(tag, tag + 4);
    for (uint32_t w : words) {
        uint8_t le[4];
        storeLE32(le, w);
        bytes.insert(bytes.end(), le, le + 4);
    }
    bytes.resize(bytes.size() + extra, 0x5A);
    return bytes;
}

// Each case holds one entry whose data stream is broken in one way; extraction and a test run must
// both fail as damaged.
TEST(Extraction, DamagedDataStreamFailsTheRun) {
    // Version 0 cases that carry records flag the entry compressed; raw stored ones use flags 0.
    const uint32_t packed = qza::kEntryCompressed;
    // In the per-entry cases, the empty record is 8 bytes and the unknown tag 11, matching their
    // packed sizes, so the fault lies inside the record and not in where the entry ends; the last
    // case brings 10 bytes where 100 are announced.
    const DamageCase cases[] = {
        {"solid: unknown tag", '1', 0, 10, 0, record("QZX0", {10}, 10)},
        {"solid: empty stored record", '1', 0, 10, 0, record("QZF0", {0})},
        {"solid: stored record cut short", '1', 0, 100, 0, record("QZF0", {100}, 10)},
        {"solid: no data at all", '1', 0, 10, 0, {}},
        {"solid: record head cut short", '1', 0, 10, 0, {'Q', 'Z', 'F'}},
        {"solid: transform longer than its buffer", '1', 0, 10, 0, record("QZF1", {10, 0x200000, 0, 4, 4}, 8)},
        {"solid: streams larger than the record buffer", '1', 0, 10, 0, record("QZF1", {10, 10, 0, 0x100000, 0x100}, 0)},
        {"solid: primary index beyond the transform", '1', 0, 22, 0, record("QZF1", {22, 22, 22, 4, 4}, 8)},
        {"solid: stored record longer than its buffer", '1', 0, 10, 0, record("QZF0", {0x200000}, 64)},
        {"per entry: record longer than the entry", '0', packed, 3, 13, record("QZF0", {5}, 5)},
        {"per entry: empty record", '0', packed, 3, 8, record("QZF0", {0})},
        {"per entry: unknown tag", '0', packed, 3, 11, record("ABCD", {3}, 3)},
        {"per entry: stored data cut short", '0', 0, 100, 100, std::vector<uint8_t>(10, 1)},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Built directly, not through entryFor: no CRC flag and a CRC of 0, so no file CRC is
        // asked for.
        ArchiveEntry entry;
        entry.flags = c.flags;
        entry.size = c.size;
        entry.packedSize = c.packedSize;
        std::vector<uint8_t> archive = encodeHeader(c.version, qza::kHeaderHasCrc, {entry}, {"f"}, "");
        append(archive, c.data);
        TempDir dir;
        writeBytes(dir.system("d.qza"), archive);
        // Testing and extracting must both see the damage.
        for (int32_t testOnly : {0, 1}) {
            ArchiveReader reader;
            prepareReader(reader, dir.system("d.qza"), dir.system("out"));
            reader.options.testOnly = testOnly;
            EXPECT_EQ(reader.extractAll(), 0);
            EXPECT_EQ(reader.outcome().failure, ReaderFailure::dataDamaged);
            // The run fails on the data before any file CRC is compared.
            EXPECT_EQ(events().count(Event::fileCrcFailed), 0u);
        }
    }
}

TEST(Extraction, EntryBeyondSignedOffsetsFailsTheRun) {
    // The running sum of packed sizes puts the second entry beyond what a signed 32-bit seek reaches.
    const std::vector<uint8_t> b = {'b'};
    // a is empty yet claims 0x7FFFFFF0 packed bytes, so b's offset is the header length plus
    // 0x7FFFFFF0.
    std::vector<ArchiveEntry> entries = {entryFor({}, 0, 0x7FFFFFF0), entryFor(b, 0, 1)};
    std::vector<uint8_t> archive = encodeHeader('0', 0, entries, {"a", "b"}, "");
    append(archive, b);
    TempDir dir;
    writeBytes(dir.system("o.qza"), archive);
    ArchiveReader reader;
    prepareReader(reader, dir.system("o.qza"), dir.system("out"));
    EXPECT_EQ(reader.extractAll(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::dataDamaged);
    // b may be absent or hold other bytes; what must not happen is b restored as if read from the
    // right place.
    EXPECT_FALSE(exists(dir.system("out\\b")) && readBytes(dir.system("out\\b")) == b);
}

TEST(Extraction, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
    // Names that are no CP932 text among them: refused by a test run as by extraction, before the
    // first file, rather than failing as a write once other files are there.
    const std::string unsafe[] = {"..\\evil", "a\\..\\..\\evil", "\\abs", "\\\\host\\share\\f", "C:evil", "a/b",
                                  "a\\\\b", "dir\\", std::string("a\x07", 2), "a|b", "", "\x95\x5C\\..\\x",
                                  "\x81", "a\x85\x40"};
    for (const std::string& name : unsafe) {
        // The trace shows the readable form, which is also what the reader reports as detail.
        SCOPED_TRACE(platform::readableFromCp932(name));
        const std::vector<uint8_t> a = {'a'}, b = {'b'};
        // The unsafe name comes second, after a good one, so refusing before the first file means
        // ok is not written either.
        std::vector<uint8_t> archive = encodeHeader('0', 0, {entryFor(a, 0, 1), entryFor(b, 0, 1)}, {"ok", name}, "");
        append(archive, a);
        append(archive, b);
        TempDir dir;
        writeBytes(dir.system("u.qza"), archive);
        ArchiveReader reader;
        prepareReader(reader, dir.system("u.qza"), dir.system("out\\deep"));
        // Loading the catalog passes, while anyOutputExists already fails on the unsafe name.
        EXPECT_EQ(reader.loadCatalog(), 1);  // listing stays possible
        EXPECT_EQ(reader.anyOutputExists(), 0);
        EXPECT_EQ(reader.outcome().failure, ReaderFailure::unsafeName);
        EXPECT_EQ(reader.outcome().detail, platform::readableFromCp932(name));
        reader.options.testOnly = 1;
        EXPECT_EQ(reader.extractAll(), 0);
        EXPECT_EQ(reader.outcome().failure, ReaderFailure::unsafeName);
        reader.options.testOnly = 0;
        EXPECT_EQ(reader.extractAll(), 0);
        EXPECT_EQ(reader.outcome().failure, ReaderFailure::unsafeName);
        EXPECT_EQ(reader.outcome().detail, platform::readableFromCp932(name));
        // No event was raised at all: the run never reached an entry.
        EXPECT_TRUE(events().codes.empty());
        EXPECT_FALSE(exists(dir.system("out")));
        EXPECT_FALSE(exists(dir.system("evil")));
    }
}

// Files under names CP932 cannot write, stored as UTF-8 and flagged, beside one CP932 name.
std::string writeUtf8NamedArchive(const TempDir& dir, const std::string& archiveName,
                                  const std::vector<SourceFile>& files, const FormatCase& format) {
    const WriterOptions options = writerOptionsFor(format);
    std::vector<WriterInput> inputs;
    platform::makeDirectory(dir.system("src"));
    for (size_t i = 0; i < files.size(); ++i) {
        WriterInput input;
        input.name = files[i].name;
        // Every name but the last is flagged UTF-8; the last stays CP932.
        input.utf8Name = i + 1 < files.size();
        // The archive name is part of each source name, so two archives written into one TempDir
        // do not share sources.
        input.sourcePath = dir.system("src\\" + archiveName + std::to_string(i));
        input.size = files[i].bytes.size();
        writeBytes(input.sourcePath, files[i].bytes);
        inputs.push_back(input);
    }
    ArchiveWriter writer(options);
    EXPECT_EQ(writer.writeToPath(dir.system(archiveName), inputs), 1) << writer.errorMessage();
    return dir.system(archiveName);
}

TEST(Extraction, Utf8NamesRoundTrip) {
    const std::vector<SourceFile> files = {
        {"caf\xC3\xA9.txt", generatedBytes(500, 80)},
        {"Zo\xC3\xAB\\M\xC3\xBCller.bin", generatedBytes(3000, 81)},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\\\xE6\x96\x87\xE4\xBB\xB6", generatedBytes(200, 82)},  // 한국어\文件
        {"\xF0\x9F\x98\x80\\x", generatedBytes(10, 83)},                                        // 😀\x
        {"\x95\x5C\\\x83\x5C.txt", generatedBytes(70, 85)},  // 表\ソ.txt, CP932 as ever
    };
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.label);
        TempDir dir;
        ArchiveReader reader;
        prepareReader(reader, writeUtf8NamedArchive(dir, "u.qza", files, format), dir.system("out"));
        ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
        for (size_t i = 0; i < files.size(); ++i) {
            // UTF-8 names are reported as given; the CP932 one is reported in its readable UTF-8
            // form, which is also its name on disk.
            const std::string name = i + 1 < files.size() ? files[i].name : platform::readableFromCp932(files[i].name);
            EXPECT_EQ(reader.catalog().nameText(i), name);
            EXPECT_EQ(readBytes(dir.system("out\\" + name)), files[i].bytes) << name;
        }
    }
}

// A reader of the plain format takes flagged names for CP932: shown garbled, and where they read
// as CP932 text at all, restored inside the destination (a separator may go, none comes). Read
// here as that reader would: the flag cleared in the archive's entry table, its CRC not checked.
TEST(Extraction, Utf8NamesStayInsideForPlainReaders) {
    const std::vector<SourceFile> files = {
        {"caf\xC3\xA9.txt", {'c'}},
        {"Zo\xC3\xAB\\M\xC3\xBCller.bin", {'z'}},
        {"\xE3\x81\x81\\y", {'y'}},  // ぁ\y: its last byte pairs with the separator
        {"plain.txt", {'p'}},
    };
    TempDir dir;
    ArchiveReader plain;
    const std::string archive = writeUtf8NamedArchive(dir, "p.qza", files, kQza1Compressed);
    std::vector<uint8_t> bytes = readBytes(archive);
    for (size_t i = 0; i < files.size(); ++i) {
        // Clears the UTF-8 flag bit in the first byte of each entry record, which starts after the
        // kHeadBytes of the head.
        bytes[qza::kHeadBytes + qza::kEntryBytes * i] &= uint8_t(~qza::kEntryUtf8Name);
    }
    writeBytes(archive, bytes);
    prepareReader(plain, archive, dir.system("plain\\deep"));
    plain.options.verifyCatalogCrc = false;
    ASSERT_EQ(plain.extractAll(), 1) << int(plain.outcome().failure);
    std::vector<std::string> above;
    ASSERT_TRUE(platform::listDirectory(dir.system("plain"), &above));
    // Nothing was written beside deep: every name stayed inside the destination.
    EXPECT_EQ(above, std::vector<std::string>{"deep"});
    std::vector<std::string> restored;
    ASSERT_TRUE(platform::listDirectory(dir.system("plain\\deep"), &restored));
    // cafﾃｩ.txt, Zoﾃｫ (a folder), 縺―y (one file: the separator was taken into a character), plain.txt
    EXPECT_EQ(restored.size(), 4u);
    // Entry 2 became one file, found here by the name the catalog shows for it.
    EXPECT_EQ(readBytes(dir.system("plain\\deep\\" + plain.catalog().nameText(2))), std::vector<uint8_t>{'y'});
    EXPECT_EQ(plain.catalog().nameText(2).find('\\'), std::string::npos);
}

TEST(Extraction, OutputThatCannotBeCreatedIsAWriteFailure) {
    // name is the first entry's name, blocked in out before the run, either by a file where its
    // folder should be or by a folder at its own path.
    struct BlockedCase {
        const char* label;
        std::string name;
        bool folderInTheWay;  // else a file stands where a folder level should be
    };
    const BlockedCase cases[] = {
        {"file where a folder should be", "blocker\\f", false},
        {"folder at the output path", "folder", true},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> archive =
            encodeHeader('1', 0, {entryFor({}, 0, 0), entryFor({'z'}, 0, 0)}, {c.name, "later"}, "");
        append(archive, storedRecord({'z'}));
        TempDir dir;
        writeBytes(dir.system("w.qza"), archive);
        platform::makeDirectory(dir.system("out"));
        if (c.folderInTheWay) {
            platform::makeDirectory(dir.system("out\\folder"));
        } else {
            writeBytes(dir.system("out\\blocker"), {'b'});
        }
        ArchiveReader reader;
        prepareReader(reader, dir.system("w.qza"), dir.system("out"));
        EXPECT_EQ(reader.extractAll(), 0);
        EXPECT_EQ(reader.outcome().failure, ReaderFailure::writeFailed);
        EXPECT_EQ(events().count(Event::writeFailed), 1u);
        // A write failure ends the run, so later is never written.
        EXPECT_FALSE(exists(dir.system("out\\later")));
    }
}

TEST(Extraction, NameThatIsNoCp932TextIsRefusedByTestAndExtractAlike) {
    // 0x85 0x40 has the shape of a two-byte character but no meaning in CP932: a name that is no
    // text, refused for what it is before the first file, by a test run too; shown with U+FFFD.
    const std::vector<uint8_t> z = {'z'};
    std::vector<uint8_t> archive =
        encodeHeader('1', 0, {entryFor(z, 0, 0), entryFor(z, 0, 0)}, {"ok", "x\x85\x40"}, "");
    append(archive, storedRecord({'z', 'z'}));
    TempDir dir;
    writeBytes(dir.system("n.qza"), archive);
    ArchiveReader reader;
    prepareReader(reader, dir.system("n.qza"), dir.system("out"));
    EXPECT_EQ(reader.anyOutputExists(), 0);
    EXPECT_EQ(reader.extractAll(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::unsafeName);
    EXPECT_EQ(reader.outcome().nameFault, qza::NameFault::notText);
    // The lone 0x85 shows as U+FFFD, bytes EF BF BD in UTF-8, and 0x40 then reads on its own as @.
    EXPECT_EQ(reader.outcome().detail, "x\xEF\xBF\xBD@");
    EXPECT_EQ(events().count(Event::writeFailed), 0u);
    EXPECT_FALSE(exists(dir.system("out")));

    ArchiveReader tester;
    // A test run needs no destination, yet it refuses the name all the same.
    prepareReader(tester, dir.system("n.qza"), std::string());
    tester.options.testOnly = 1;
    EXPECT_EQ(tester.extractAll(), 0);
    EXPECT_EQ(tester.outcome().nameFault, qza::NameFault::notText);
}

// In a child limited to 64 KiB per file, the first file's write fails; the run must report it and
// leave no part of it.
TEST(Extraction, WriteFailureFromTheFileSizeLimit) {
    const std::vector<SourceFile> files = {{"big.bin", generatedBytes(300000, 70)}, {"after.bin", {'a'}}};
    for (const FormatCase& format : kOnePerVersion) {
        SCOPED_TRACE(format.label);
        TempDir dir;
        const std::string archive = writeArchive(dir, files, format);
        // The size limit and the ignored signal are set in a child, so the test process keeps its
        // own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the child.
            signal(SIGXFSZ, SIG_IGN);
            // 64 KiB, below the 300000 bytes of big.bin, so its write fails partway.
            struct rlimit limit = {65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limit);
            ArchiveReader reader;
            prepareReader(reader, archive, dir.system("out"));
            const int32_t result = reader.extractAll();
            // One bit per failed check, so the exit status tells which checks failed; 0 means all
            // held.
            int code = 0;
            if (result != 0) code |= 1;
            if (events().count(Event::writeFailed) != 1) code |= 2;
            if (reader.outcome().failure != ReaderFailure::writeFailed) code |= 4;
            if (exists(dir.system("out\\after.bin"))) code |= 8;
            // _exit ends the child without running destructors or gtest's teardown, so the child's
            // copy of the TempDir does not remove the folder the parent still checks.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal fails here instead of reporting its bits.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Nothing half-written stays: not under the file's name, nor under its temporary one.
        EXPECT_FALSE(exists(dir.system("out\\big.bin")));
        EXPECT_FALSE(exists(dir.system("out\\.qza-1.part")));
    }
}

TEST(Extraction, AttributeResetUsesTheAbsolutePath) {
    // A relative destination resolves against the program's folder, not the working folder: the reset
    // before an overwrite must touch the file that is then replaced, and not a namesake below the
    // working folder.
    const std::vector<uint8_t> a = {'n', 'e', 'w'};
    std::vector<uint8_t> archive = encodeHeader('0', 0, {entryFor(a, 0, 3)}, {"f"}, "");
    append(archive, a);
    // A folder below the program's folder, which program.relative names by a path relative to it.
    const ProgramFolderDir program;
    TempDir working;
    writeBytes(program.system("r.qza"), archive);
    platform::makeDirectory(program.system("out"));
    writeBytes(program.system("out\\f"), {'o'});
    // The same relative names below the working folder.
    const std::string namesake = program.leafName();
    platform::makeDirectory(working.system(namesake));
    platform::makeDirectory(working.system(namesake + "\\out"));
    writeBytes(working.system(namesake + "\\out\\f"), {'d'});
    // Mode 0444 must survive the run: a reset aimed at the wrong file would change it.
    chmod((working.nativePath() + "/" + namesake + "/out/f").c_str(), 0444);

    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The paths below are relative and the working folder is now the decoy's parent, so a reset
    // that used them as they stand would hit the decoy.
    ASSERT_EQ(chdir(working.nativePath().c_str()), 0);
    ArchiveReader reader;
    prepareReader(reader, program.relative("r.qza"), program.relative("out"));
    events().existing = ExistingAnswer::overwrite;
    const int32_t result = reader.extractAll();
    // The previous folder is restored before any ASSERT can return early from the test.
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(result, 1);
    // The real output was replaced with the new bytes.
    EXPECT_EQ(readBytes(program.system("out\\f")), a);
    struct stat decoy;
    ASSERT_EQ(stat((working.nativePath() + "/" + namesake + "/out/f").c_str(), &decoy), 0);
    EXPECT_EQ(decoy.st_mode & 0777, 0444u);
}

// A reader set up without prepareReader has no buffers: extraction fails as noBuffers until
// allocateBuffers succeeds, and then the same archive extracts.
TEST(Extraction, NeedsBuffers) {
    TempDir dir;
    // A version 1 header with no entries, so once buffers exist the run has nothing to restore and
    // still succeeds.
    writeBytes(dir.system("n.qza"), encodeHeader('1', 0, {}, {}, ""));
    ArchiveReader reader;
    reader.setArchivePath(dir.system("n.qza"));
    EXPECT_EQ(reader.extractAll(), 0);
    EXPECT_EQ(reader.outcome().failure, ReaderFailure::noBuffers);
    ASSERT_EQ(reader.allocateBuffers(), 1);
    EXPECT_EQ(reader.extractAll(), 1);
}

}  // namespace
