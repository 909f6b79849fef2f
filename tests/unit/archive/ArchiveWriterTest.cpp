// The writer: what it refuses (and that it then leaves nothing behind), the header it lays down, the
// archive behind a stub, and the limits of the reader's signed offsets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ArchiveWriter.h"
#include "Crc32.h"
#include "SystemFile.h"

using namespace archive_test;

namespace {

WriterInput inputFor(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes,
                     const std::string& source) {
    WriterInput input;
    input.name = name;
    input.sourcePath = dir.system(source);
    input.size = bytes.size();
    input.lastWriteTime = 0x01D8000000000000ull;
    writeBytes(input.sourcePath, bytes);
    return input;
}

struct RefusalCase {
    const char* label;
    std::string name;
    uint64_t sizeDelta;  // added to the real size
    bool sourceMissing;
    int32_t version;
    const char* message;  // a part of the error
};

TEST(ArchiveWriter, RefusesAndLeavesNothingBehind) {
    const RefusalCase cases[] = {
        {"name of 256 bytes", std::string(256, 'n'), 0, false, 1, "255"},
        {"unsafe name", "..\\up", 0, false, 1, "safely"},
        {"empty name", "", 0, false, 0, "safely"},
        {"file of 4 GiB", "huge", 0x100000000ull - 10, false, 1, "4 GiB"},
        {"missing source", "gone", 0, true, 0, "cannot open"},
        {"source shorter than said", "short", 100, false, 0, "cannot read"},
        {"source longer than said", "long", uint64_t(-5), false, 1, "grew"},
        {"unknown format", "f", 0, false, 2, "format"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::vector<uint8_t> bytes = generatedBytes(50, 1);
        std::vector<WriterInput> inputs = {inputFor(dir, "first", bytes, "s0"), inputFor(dir, c.name, bytes, "s1")};
        inputs[1].size += c.sizeDelta;
        if (c.sourceMissing) inputs[1].sourcePath = dir.system("nothing-here");
        // An archive of that name exists already and must stay as it was.
        const std::string path = dir.system("a.qza");
        writeBytes(path, {'k', 'e', 'e', 'p'});
        WriterOptions options;
        options.formatVersion = c.version;
        ArchiveWriter writer(options);
        EXPECT_EQ(writer.writeToPath(path, inputs), 0);
        EXPECT_NE(writer.errorMessage().find(c.message), std::string::npos) << writer.errorMessage();
        EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_FALSE(exists(path + ".part"));
    }
}

// The archive is made afresh and renamed over its path: nothing planted beside it or at it is written
// through, truncated or followed; a link at the path itself is replaced by the archive.
TEST(ArchiveWriter, PlantedLinksAndFilesAreNeverWrittenThrough) {
    const struct {
        const char* label;
        const char* planted;  // the name planted in the archive's folder
        bool link;            // a link to the victim rather than a file of its own
    } cases[] = {
        {"link at ARCHIVE.part", "a.qza.part", true},
        {"file at ARCHIVE.part", "a.qza.part", false},
        {"link at the first temporary name", ".qza-1.part", true},
        {"link at the archive's path", "a.qza", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        TempDir outside;
        const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
        writeBytes(outside.system("victim"), kept);
        if (c.link) {
            ASSERT_EQ(symlink((outside.nativePath() + "/victim").c_str(), (dir.nativePath() + "/" + c.planted).c_str()), 0);
        } else {
            writeBytes(dir.system(c.planted), kept);
        }
        const std::vector<WriterInput> inputs = {inputFor(dir, "f", generatedBytes(5000, 5), "s0")};
        ArchiveWriter writer{WriterOptions()};
        ASSERT_EQ(writer.writeToPath(dir.system("a.qza"), inputs), 1) << writer.errorMessage();
        EXPECT_EQ(readBytes(outside.system("victim")), kept);
        struct stat st;
        ASSERT_EQ(lstat((dir.nativePath() + "/a.qza").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the archive is a file of its own";
        if (std::string(c.planted) != "a.qza") {
            ASSERT_EQ(lstat((dir.nativePath() + "/" + c.planted).c_str(), &st), 0) << "what was planted stays";
            EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
            if (!c.link) {
                EXPECT_EQ(readBytes(dir.system(c.planted)), kept);
            }
        }
        ArchiveReader reader;
        prepareReader(reader, dir.system("a.qza"), dir.system("out"));
        EXPECT_EQ(reader.loadCatalog(), 1);
        EXPECT_EQ(reader.catalog().size(), 1u);
    }
}

// A worker that cannot have its work space must not end the program: the run is refused like any
// other, and the archive at that name is left as it was.
TEST(ArchiveWriter, MemoryRunningOutOnAWorkerIsARefusal) {
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE("version " + std::to_string(version));
        TempDir dir;
        const std::vector<WriterInput> inputs = {inputFor(dir, "big", generatedBytes(3 << 20, 7), "s0")};
        const std::string path = dir.system("a.qza");
        writeBytes(path, {'k', 'e', 'e', 'p'});
        WriterOptions options;
        options.formatVersion = version;
        options.threads = 2;
        options.workerAllocationProbe = [] { throw std::bad_alloc(); };
        ArchiveWriter writer(options);
        EXPECT_EQ(writer.writeToPath(path, inputs), 0);
        EXPECT_NE(writer.errorMessage().find("not enough memory"), std::string::npos) << writer.errorMessage();
        EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_FALSE(exists(path + ".part"));
    }
}

TEST(ArchiveWriter, HeaderFieldsAndPackedSizes) {
    TempDir dir;
    const std::vector<uint8_t> a = generatedBytes(3000, 2), b = generatedBytes(0, 3), c = generatedBytes(1234, 4);
    const std::vector<WriterInput> inputs = {inputFor(dir, "a", a, "s0"), inputFor(dir, "b", b, "s1"),
                                             inputFor(dir, "dir\\c", c, "s2")};
    struct LayoutCase {
        const char* label;
        int32_t version;
        bool compress;
        bool headerCrc;
        bool fileCrc;
        uint32_t extraFlags;
    };
    const LayoutCase cases[] = {
        {"QZA0 stored", 0, false, true, true, 0},
        {"QZA0 compressed, no header crc", 0, true, false, true, 0x100},
        {"QZA1, no file crc", 1, true, true, false, 0x9},
    };
    for (const LayoutCase& layout : cases) {
        SCOPED_TRACE(layout.label);
        WriterOptions options;
        options.formatVersion = layout.version;
        options.compress = layout.compress;
        options.headerCrc = layout.headerCrc;
        options.fileCrc = layout.fileCrc;
        options.extraHeaderFlags = layout.extraFlags;
        ArchiveWriter writer(options);
        const std::string path = dir.system("h.qza");
        ASSERT_EQ(writer.writeToPath(path, inputs), 1) << writer.errorMessage();
        const std::vector<uint8_t> bytes = readBytes(path);
        EXPECT_EQ(bytes[3], layout.version == 0 ? '0' : '1');
        EXPECT_EQ(loadLE32(bytes.data() + 4),
                  layout.extraFlags | (layout.headerCrc ? qza::kHeaderHasCrc : 0u));

        ArchiveReader reader;
        reader.setArchivePath(path);
        ASSERT_EQ(reader.loadCatalog(), 1);
        EXPECT_EQ(namesOf(reader), (std::vector<std::string>{"a", "b", "dir\\c"}));
        uint64_t packedSum = 0;
        for (size_t i = 0; i < 3; ++i) {
            const ArchiveEntry& e = reader.catalog().entries[i];
            EXPECT_EQ(e.size, inputs[i].size);
            EXPECT_EQ(e.lastWriteTime, inputs[i].lastWriteTime);
            EXPECT_EQ((e.flags & qza::kEntryHasCrc) != 0, layout.fileCrc);
            EXPECT_EQ((e.flags & qza::kEntryCompressed) != 0, layout.compress);
            EXPECT_EQ(e.flags & qza::kEntryEnciphered, 0u);
            packedSum += e.packedSize;
            if (layout.version == 1) {
                EXPECT_EQ(e.packedSize, 0u);
            }
            if (layout.version == 0 && !layout.compress) {
                EXPECT_EQ(e.packedSize, e.size);
            }
        }
        EXPECT_EQ(reader.catalog().entries[0].crc, Crc32().update(a.data(), a.size(), 0));
        // Version 0 data pieces follow one another to the end of the file.
        if (layout.version == 0) {
            EXPECT_EQ(packedSum + uint64_t(reader.catalog().headerLength), bytes.size());
        }
    }
}

TEST(ArchiveWriter, EncipheredHeaderHidesTheNames) {
    TempDir dir;
    const std::string name = "visible-name.txt";
    const std::vector<WriterInput> inputs = {inputFor(dir, name, generatedBytes(10, 5), "s0")};
    WriterOptions options;
    options.encipherHeader = true;
    options.password = "pw";
    ArchiveWriter writer(options);
    ASSERT_EQ(writer.writeToPath(dir.system("e.qza"), inputs), 1);
    const std::vector<uint8_t> bytes = readBytes(dir.system("e.qza"));
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) == bytes.end());
    ArchiveReader reader;
    reader.setArchivePath(dir.system("e.qza"));
    reader.options.password = "pw";
    reader.options.headerPasswordGiven = 1;
    ASSERT_EQ(reader.loadCatalog(), 1);
    EXPECT_EQ(reader.outcome().passwordDoubted, 0);
    EXPECT_EQ(reader.catalog().names.text(0), name);
}

TEST(ArchiveWriter, ArchiveBehindAStub) {
    TempDir dir;
    const std::vector<uint8_t> content = generatedBytes(5000, 6);
    const std::vector<WriterInput> inputs = {inputFor(dir, "f.bin", content, "s0")};
    const std::vector<uint8_t> stub(1000, 0x4D);
    ArchiveWriter writer(WriterOptions{});
    EXPECT_EQ(writer.writeToPath(dir.system("x.exe"), stub, 999, inputs), 0);  // would cut the stub
    ASSERT_EQ(writer.writeToPath(dir.system("x.exe"), stub, 0x1000, inputs), 1) << writer.errorMessage();
    const std::vector<uint8_t> bytes = readBytes(dir.system("x.exe"));
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), bytes.begin()));
    EXPECT_EQ(bytes[0x0FFF], 0);
    ArchiveReader reader;
    prepareReader(reader, dir.system("x.exe"), dir.system("out"));
    reader.options.archiveOffset = 0x1000;
    ASSERT_EQ(reader.extractAll(), 1);
    EXPECT_EQ(readBytes(dir.system("out\\f.bin")), content);
}

TEST(ArchiveWriter, ProgressCoversEveryInputByte) {
    TempDir dir;
    const std::vector<WriterInput> inputs = {inputFor(dir, "a", generatedBytes(0x180000, 7), "s0"),
                                             inputFor(dir, "b", generatedBytes(10, 8), "s1")};
    ArchiveWriter writer(WriterOptions{});
    uint64_t lastDone = 0, lastTotal = 0;
    int calls = 0;
    writer.setProgress([&](uint64_t done, uint64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++calls;
    });
    ASSERT_EQ(writer.writeToPath(dir.system("p.qza"), inputs), 1);
    EXPECT_EQ(lastTotal, 0x180000u + 10);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_GE(calls, 3);
}

TEST(ArchiveWriter, DataBeyondSignedOffsetsIsRefused) {
    // A sparse file: the archive starts just below 2 GiB, where the reader's signed seeks end.
    TempDir dir;
    const std::vector<WriterInput> inputs = {inputFor(dir, "a", generatedBytes(4096, 9), "s0")};
    struct OffsetCase {
        const char* label;
        uint32_t start;
        int32_t result;
    };
    const OffsetCase cases[] = {
        {"header beyond", 0x7FFFFFF0u, 0},
        {"data beyond", 0x7FFFF000u, 0},
        {"fits", 0x7FFF0000u, 1},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.label);
        SystemFile output;
        ASSERT_EQ(output.open(dir.system("big.bin"), SystemFile::OpenMode::createAfresh), 1);
        WriterOptions options;
        options.formatVersion = 0;
        options.compress = false;
        ArchiveWriter writer(options);
        EXPECT_EQ(writer.writeToFile(output, c.start, inputs), c.result) << writer.errorMessage();
        if (c.result == 0) {
            EXPECT_NE(writer.errorMessage().find("2 GiB"), std::string::npos) << writer.errorMessage();
        }
    }
}

}  // namespace

// Blocks coded on several threads come out in stream order: the archive is byte for byte the one
// a single thread writes, in both versions and with every entry enciphered (the keystream runs in
// stream order, and in version 0 restarts with each entry). The inputs span several blocks, with
// an incompressible stretch between compressible ones, so stored and provisional blocks are in
// flight together with compressed ones, and files start blocks of their own; at the fastest, the
// default and the smallest level.
TEST(ArchiveWriter, ThreadsWriteTheSameArchive) {
    TempDir dir;
    std::vector<uint8_t> big = generatedBytes(2300000, 7);
    std::mt19937 random(8);
    for (size_t i = 1100000; i < 1500000; ++i) big[i] = static_cast<uint8_t>(random());
    std::vector<WriterInput> inputs = {inputFor(dir, "big", big, "s0"),
                                       inputFor(dir, "small", generatedBytes(5000, 9), "s1"),
                                       inputFor(dir, "empty", {}, "s2"),
                                       inputFor(dir, "again", slice(big, 0, 1200000), "s3")};
    // Blocks cut short before a file, also before an empty one right after a cut.
    inputs[1].startsBlock = true;
    inputs[2].startsBlock = true;
    inputs[3].startsBlock = true;
    for (const auto& [version, level] : {std::pair{0, 6}, std::pair{1, 1}, std::pair{1, 6}, std::pair{1, 9}}) {
        std::vector<uint8_t> single;
        for (int32_t threads : {1, 2, 4}) {
            SCOPED_TRACE("version " + std::to_string(version) + ", level " + std::to_string(level) + ", threads " +
                         std::to_string(threads));
            WriterOptions options;
            options.formatVersion = version;
            options.level = level;
            options.encipherData = true;
            options.password = "pw";
            options.threads = threads;
            ArchiveWriter writer(options);
            const std::string path = dir.system("t.qza");
            ASSERT_EQ(writer.writeToPath(path, inputs), 1) << writer.errorMessage();
            if (threads == 1) {
                single = readBytes(path);
                EXPECT_LT(single.size(), big.size());
            } else {
                EXPECT_TRUE(readBytes(path) == single);
            }
        }
        ArchiveReader reader;
        const std::string destination = dir.system("out" + std::to_string(version));
        prepareReader(reader, dir.system("t.qza"), destination);
        reader.options.passwordGiven = 1;
        reader.options.password = "pw";
        ASSERT_EQ(reader.extractAll(), 1) << int(reader.outcome().failure);
        EXPECT_TRUE(readBytes(destination + "\\big") == big);
        EXPECT_TRUE(readBytes(destination + "\\again") == slice(big, 0, 1200000));
    }
}
