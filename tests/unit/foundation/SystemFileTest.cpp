// SystemFile over a temporary folder: open modes, failed opens, reading, writing, seeking and
// closing.
#include "SystemFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ProgramFolderDir.h"
#include "TempDir.h"

namespace {

// Over a folder inside the program's own folder, so that relative paths (rel) reach it as well as
// whole ones.
class SystemFileTest : public ::testing::Test {
protected:
    // Builds the path to a name in the fixture's folder in the form dir_.relative gives. By the
    // class comment such a path reaches the folder through the program's folder, not the current
    // one.
    std::string rel(const std::string& name) const { return dir_.relative(name); }

    // Writes with a plain binary stream on the native path, so test data is set up without going
    // through SystemFile.
    void writeNative(const std::string& name, const std::string& contents) {
        std::ofstream(dir_.nativePath() + "/" + name, std::ios::binary) << contents;
    }
    // Reads every byte back the same way, so a test sees exactly what SystemFile left on disk.
    std::string readNative(const std::string& name) {
        std::ifstream in(dir_.nativePath() + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ProgramFolderDir dir_;
};

TEST_F(SystemFileTest, ReadModeReadsAnExistingFile) {
    writeNative("data.bin", "0123456789");
    SystemFile file;
    ASSERT_EQ(file.open(rel("data.bin"), SystemFile::OpenMode::read), 1);
    EXPECT_EQ(file.path(), rel("data.bin"));
    EXPECT_EQ(file.fileSize(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The seek is absolute: after reading 4 bytes, seeking to 8 leaves 2 of the 10 bytes, so the
    // next 16-byte read returns "89".
    EXPECT_EQ(file.seek(8), 1);
    // At the end a read yields fewer bytes, and then none.
    EXPECT_EQ(file.read(buffer, 16), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.read(buffer, 16), 0u);
    EXPECT_EQ(file.write("x", 1), 0u);  // opened for reading only
    // A negative offset is refused, returning 0.
    EXPECT_EQ(file.seek(-1), 0);
    EXPECT_EQ(file.close(), 1);
    // After close the object still reports the path and the size it had.
    EXPECT_EQ(file.path(), rel("data.bin"));
    EXPECT_EQ(file.fileSize(), 10u);
}

TEST_F(SystemFileTest, ModesOpeningExistingFilesKeepTheirContents) {
    struct Case {
        SystemFile::OpenMode mode;
        bool canRead;
        const char* what;
    };
    // keep.bin is written afresh for each mode, so both cases start from "abcdef". Writing "XY" at
    // offset 2 overwrites bytes 2 and 3 in place, giving "abXYef" with the length still 6.
    for (const Case& c : {Case{SystemFile::OpenMode::write, false, "write"},
                          Case{SystemFile::OpenMode::readWrite, true, "readWrite"}}) {
        writeNative("keep.bin", "abcdef");
        SystemFile file;
        // Opened by its whole system path, where the other tests use rel.
        ASSERT_EQ(file.open(dir_.system("keep.bin"), c.mode), 1) << c.what;
        EXPECT_EQ(file.fileSize(), 6u);
        EXPECT_EQ(file.seek(2), 1);
        EXPECT_EQ(file.write("XY", 2), 2u);
        char buffer[4] = {};
        // The write left the position at 4, so readWrite reads the last two bytes, "ef", while
        // write mode reads 0.
        EXPECT_EQ(file.read(buffer, 2), c.canRead ? 2u : 0u) << c.what;
        file.close();
        EXPECT_EQ(readNative("keep.bin"), "abXYef") << c.what;
    }
}

TEST_F(SystemFileTest, CreateAfreshCreatesOrTruncates) {
    writeNative("out.bin", "old contents");
    {
        SystemFile file;
        ASSERT_EQ(file.open(rel("out.bin"), SystemFile::OpenMode::createAfresh), 1);
        // The old 12 bytes are dropped at open, before anything is written.
        EXPECT_EQ(file.fileSize(), 0u);
        char buffer[4];
        EXPECT_EQ(file.read(buffer, 4), 0u);  // opened for writing only
        EXPECT_EQ(file.write("new", 3), 3u);
    }  // the destructor closes
    EXPECT_EQ(readNative("out.bin"), "new");
    SystemFile created;
    // A new name with characters outside ASCII is created, and it is found natively under the same
    // bytes.
    ASSERT_EQ(created.open(rel("表 Zoë.bin"), SystemFile::OpenMode::createAfresh), 1);
    EXPECT_EQ(created.write("z", 1), 1u);
    created.close();
    EXPECT_EQ(readNative("表 Zoë.bin"), "z");
}

TEST_F(SystemFileTest, FailedOpensLeaveNothingOpen) {
    ASSERT_EQ(mkdir((dir_.nativePath() + "/folder").c_str(), 0777), 0);
    struct Case {
        const char* what;
        std::string path;
        SystemFile::OpenMode mode;
    };
    const Case cases[] = {
        {"missing file, read", rel("missing.bin"), SystemFile::OpenMode::read},
        {"missing file, write", rel("missing.bin"), SystemFile::OpenMode::write},
        {"missing file, readWrite", rel("missing.bin"), SystemFile::OpenMode::readWrite},
        {"missing folder, createAfresh", rel("nofolder\\new.bin"), SystemFile::OpenMode::createAfresh},
        {"a folder", rel("folder"), SystemFile::OpenMode::read},
        {"a 0 byte inside the name", rel(std::string("new\0.bin", 8)), SystemFile::OpenMode::createAfresh},
    };
    // Every failure returns 0, leaves no handle, sets a non-zero system error, and still lets
    // close return 1.
    for (const Case& c : cases) {
        SystemFile file;
        EXPECT_EQ(file.open(c.path, c.mode), 0) << c.what;
        EXPECT_EQ(file.handle(), platform::kInvalidHandle) << c.what;
        EXPECT_NE(platform::lastSystemError(), 0u) << c.what;
        EXPECT_EQ(file.close(), 1) << c.what;
    }
    // The createAfresh case did not make the missing folder on the way.
    EXPECT_FALSE(platform::pathExists(dir_.system("nofolder")));
}

TEST_F(SystemFileTest, ClosedFileOperationsFail) {
    // A file that was never opened fails every operation with 0, yet its close returns 1.
    SystemFile never;
    char buffer[4];
    EXPECT_EQ(never.read(buffer, 4), 0u);
    EXPECT_EQ(never.write("abcd", 4), 0u);
    EXPECT_EQ(never.seek(0), 0);
    EXPECT_EQ(never.close(), 1);

    writeNative("data.bin", "abc");
    SystemFile file;
    ASSERT_EQ(file.open(rel("data.bin"), SystemFile::OpenMode::readWrite), 1);
    EXPECT_EQ(file.close(), 1);
    // A second close also returns 1, and the handle stays invalid.
    EXPECT_EQ(file.close(), 1);
    EXPECT_EQ(file.handle(), platform::kInvalidHandle);
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_EQ(file.write("abcd", 4), 0u);
    // The writes refused after close left the 3 bytes as they were.
    EXPECT_EQ(readNative("data.bin"), "abc");
}

// A pipe cannot seek: it is read once, in order, and a seek to where it stands is all it allows.
TEST_F(SystemFileTest, AStreamSeeksOnlyWhereItStands) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The write end is closed after 10 bytes, so reading stops after "headerdata" rather than
    // waiting for more.
    ASSERT_EQ(::write(ends[1], "headerdata", 10), 10);
    ::close(ends[1]);
    SystemFile stream;
    // The read end is handed over with adopt under the name "-" instead of being opened by path.
    stream.adopt(platform::FileHandle(ends[0]), "-");
    // At the start the stream stands at 0, so seek(0) is allowed.
    EXPECT_EQ(stream.seek(0), 1);
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "header");
    EXPECT_EQ(stream.seek(2), 0) << "back";
    EXPECT_EQ(stream.seek(8), 0) << "ahead";
    EXPECT_EQ(stream.seek(6), 1) << "where it stands";
    EXPECT_EQ(stream.read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "data");
    // With all 10 bytes read, the stream stands at 10.
    EXPECT_EQ(stream.seek(10), 1);
    stream.close();
    EXPECT_EQ(stream.seek(10), 0) << "closed";
}

// open on a file already open needs no close first: path, size and reads all follow the second
// file.
TEST_F(SystemFileTest, ReopeningSwitchesToTheNewFile) {
    writeNative("first.bin", "first");
    writeNative("second.bin", "second!");
    SystemFile file;
    ASSERT_EQ(file.open(rel("first.bin"), SystemFile::OpenMode::read), 1);
    ASSERT_EQ(file.open(rel("second.bin"), SystemFile::OpenMode::read), 1);
    EXPECT_EQ(file.path(), rel("second.bin"));
    EXPECT_EQ(file.fileSize(), 7u);
    char buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 8), 7u);
    EXPECT_EQ(std::string(buffer, 7), "second!");
}

TEST_F(SystemFileTest, RelativePathsIgnoreTheCurrentFolder) {
    // The file exists relative to the current folder, which is not the program's folder.
    TempDir current;
    std::ofstream(current.nativePath() + "/only-here.bin") << "1";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The current folder is changed only around the open, and the result is kept in opened. The
    // ASSERT that restores it therefore runs before any check that could fail and return early.
    ASSERT_EQ(chdir(current.nativePath().c_str()), 0);
    SystemFile file;
    const int32_t opened = file.open("only-here.bin", SystemFile::OpenMode::read);
    ASSERT_EQ(chdir(previous), 0);
    // The bare name did not reach the file in the current folder.
    EXPECT_EQ(opened, 0);
    // The same name in the fixture's folder, reached through rel, does open.
    writeNative("only-here.bin", "1");
    EXPECT_EQ(file.open(rel("only-here.bin"), SystemFile::OpenMode::read), 1);
}

}  // namespace
