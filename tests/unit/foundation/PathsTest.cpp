// Path functions: resolution against the program's folder, the folder of the executable, existence
// and folder creation, over a temporary folder.
#include "Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "ProgramFolderDir.h"
#include "TempDir.h"
#include "platform_fs.h"

namespace {

// Names whose CP932 spellings end a byte pair in 0x5C (ソ, 表); in UTF-8, the form of system paths,
// no byte of a character is 0x5C.
const std::string kSoft = "ソフト";
const std::string kHyou = "表";

bool nativeIsDirectory(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool nativeExists(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0;
}

void writeNativeFile(const std::string& native) {
    std::ofstream(native) << "x";
}

TEST(Paths, MakeAbsolutePath) {
    const std::string app = programFolder();
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"data.qza", app + "\\data.qza"},
        {"sub\\file", app + "\\sub\\file"},
        {"", app + "\\"},
        {"\\rooted", app + "\\\\rooted"},
        {"\\", app + "\\\\"},
        {"D:\\x\\y", "D:\\x\\y"},
        {"D:", "D:"},
        {"name:stream", "name:stream"},
        {"\\\\server\\share\\f", "\\\\server\\share\\f"},
        {"\\\\", "\\\\"},
        {kSoft + "\\" + kHyou, app + "\\" + kSoft + "\\" + kHyou},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeAbsolutePath(c.path), c.expected) << "path: " << c.path;
    }
}

TEST(Paths, FolderOfPath) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\" + kSoft + "\\" + kSoft + ".exe", "C:\\" + kSoft},
        {"C:\\dir\\" + kHyou + ".exe", "C:\\dir"},
        {"C:\\" + kHyou + "\\x.exe", "C:\\" + kHyou},
        {"C:\\x.exe", "C:"},
        {"Z:\\home\\u\\qza", "Z:\\home\\u"},
        {"x.exe", "x.exe"},
        {kSoft + ".exe", kSoft + ".exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderOfPath(c.path), c.expected) << "path: " << c.path;
    }
}

// The last check before an output is written on Windows: the new file's final path below the
// destination's. A sibling whose name begins with the destination's is no member of it.
TEST(Paths, IsPathBelowComparesWholeLevels) {
    const std::string volume = "\\Device\\HarddiskVolume1\\";
    const std::string dest = volume + "dest";
    struct Case {
        std::string folder;
        std::string path;
        bool below;
    };
    const Case cases[] = {
        {dest, dest + "\\a.txt", true},
        {dest, dest + "\\" + kSoft + "\\" + kHyou + ".txt", true},
        {dest, dest, false},
        {dest, dest + "\\", false},
        {dest, volume + "destination\\a.txt", false},
        {dest, volume + "outside\\a.txt", false},
        {dest, volume + "Dest\\a.txt", false},
        {dest, "\\Device\\HarddiskVolume2\\dest\\a.txt", false},
        {dest, volume + "de", false},
        {volume, volume + "a.txt", true},
        {volume, "\\Device\\HarddiskVolume11\\a.txt", false},
        {"", volume + "a.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPathBelow(c.folder, c.path), c.below) << c.folder << " / " << c.path;
    }
}

TEST(Paths, PathExists) {
    const ProgramFolderDir dir;
    const auto rel = [&dir](const std::string& name) { return dir.relative(name); };
    writeNativeFile(dir.nativePath() + "/file.txt");
    ASSERT_EQ(mkdir((dir.nativePath() + "/folder").c_str(), 0777), 0);
    writeNativeFile(dir.nativePath() + "/ソフト");
    writeNativeFile(dir.nativePath() + "/Zoë");
    struct Case {
        std::string path;
        int32_t expected;
    };
    const Case cases[] = {
        {rel("file.txt"), 1},
        {rel("folder"), 1},
        {dir.system("folder"), 1},
        {dir.systemPath(), 1},
        {rel(kSoft), 1},
        {rel("Zoë"), 1},
        {rel("missing.txt"), 0},
        {rel("folder\\missing"), 0},
        {rel("file.txt\\below"), 0},
        // Wildcards name nothing here.
        {rel("*.txt"), 0},
        {rel("fil?.txt"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathExists(c.path), c.expected) << "path: " << c.path;
    }
}

TEST(Paths, CreateDirectoriesMakesEveryMissingLevel) {
    const ProgramFolderDir dir;
    // Relative, resolved against the program's folder; names with and without a CP932 form.
    EXPECT_EQ(createDirectories(dir.relative(kSoft + "\\" + kHyou + "\\c")), 1);
    EXPECT_TRUE(nativeIsDirectory(dir.nativePath() + "/ソフト/表/c"));
    EXPECT_EQ(createDirectories(dir.relative("Ålesund\\Привет\\😀")), 1);
    EXPECT_TRUE(nativeIsDirectory(dir.nativePath() + "/Ålesund/Привет/😀"));
    // Absolute, three levels below an existing folder.
    EXPECT_EQ(createDirectories(dir.system("a\\b\\c")), 1);
    EXPECT_TRUE(nativeIsDirectory(dir.nativePath() + "/a/b/c"));
    // An existing folder is a success and changes nothing.
    EXPECT_EQ(createDirectories(dir.system("a\\b")), 1);
    EXPECT_EQ(createDirectories(dir.systemPath()), 1);
}

TEST(Paths, CreateDirectoriesStopsAtAFile) {
    const ProgramFolderDir dir;
    ASSERT_EQ(mkdir((dir.nativePath() + "/a").c_str(), 0777), 0);
    writeNativeFile(dir.nativePath() + "/a/file");
    EXPECT_EQ(createDirectories(dir.relative("a\\file\\b\\c")), 0);
    EXPECT_FALSE(nativeExists(dir.nativePath() + "/a/file/b"));
    EXPECT_EQ(createDirectories(dir.relative("a\\file")), 0);
    EXPECT_FALSE(nativeIsDirectory(dir.nativePath() + "/a/file"));
}

TEST(Paths, QuotedPathIsTheNativeForm) {
    EXPECT_EQ(quotedPath("Z:\\home\\José\\a.txt"), "'/home/José/a.txt'");
    EXPECT_EQ(quotedPath("Z:\\"), "'/'");
}

}  // namespace
