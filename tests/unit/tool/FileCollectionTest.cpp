// Names the archive can hold, and the walk that turns PATH operands into entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FileCollection.h"
#include "TempDir.h"

namespace {

// "ソ" in CP932 is 0x83 0x5C: its trail byte has the backslash value.
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";  // 表

TEST(FileCollection, LastPathLevel) {
    const struct {
        const char* path;
        const char* level;
    } cases[] = {
        {"Z:\\home\\user\\docs", "docs"},
        {"Z:\\home\\user\\docs\\", "docs"},
        {"Z:\\file.txt", "file.txt"},
        {"Z:\\", ""},
        {"C:", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(lastPathLevel(c.path), c.level) << c.path;
    // The trail byte 0x5C of ソ is not a separator.
    EXPECT_EQ(lastPathLevel("Z:\\a\\" + kSo), kSo);
    EXPECT_EQ(lastPathLevel("Z:\\a\\" + kSo + "\\"), kSo);
    EXPECT_EQ(lastPathLevel("Z:\\" + kHyo + "\\x" + kSo), "x" + kSo);
}

TEST(FileCollection, NameRefusals) {
    const struct {
        std::string name;
        const char* reasonPart;  // nullptr: accepted
    } cases[] = {
        {"a.txt", nullptr},
        {"dir\\sub\\a.txt", nullptr},
        {kSo + "\\" + kHyo, nullptr},             // trail bytes 0x5C inside characters
        {"x" + kSo, nullptr},                      // ends in a trail byte 0x5C: not an empty level
        {std::string(255, 'n'), nullptr},
        {std::string(256, 'n'), "more than 255"},
        {"", "empty name"},
        {"a\\\\b", "empty folder level"},
        {"\\a", "empty folder level"},
        {"a\\", "empty folder level"},
        {"a\\..\\b", "'..'"},
        {".\\b", "'.'"},
        {"a:b", "colon"},
        {"a/b", "'/'"},
        {"a\x01" "b", "control"},
        {"tab\there", "control"},
    };
    for (const auto& c : cases) {
        std::string reason = nameRefusal(c.name);
        if (c.reasonPart == nullptr) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << " -> " << reason;
        }
    }
}

void writeFile(const std::string& nativePath, const std::string& contents) {
    std::ofstream(nativePath, std::ios::binary) << contents;
}

TEST(FileCollection, WalksFoldersDepthFirstInByteOrderUnderTheOperandsName) {
    TempDir dir;
    const std::string root = dir.nativePath() + "/tree";
    std::filesystem::create_directories(root + "/b/deep");
    std::filesystem::create_directories(root + "/empty");
    writeFile(root + "/a.txt", "aaa");
    writeFile(root + "/b/deep/z", "");
    writeFile(root + "/b/c", "cc");
    writeFile(root + "/\xE3\x82\xBD", "so");  // ソ
    writeFile(dir.nativePath() + "/single", "1");

    std::vector<WriterInput> files;
    std::string error;
    ASSERT_TRUE(collectFiles({root, dir.nativePath() + "/single"}, CollectOptions(), &files, &error)) << error;
    std::vector<std::string> names;
    for (const WriterInput& f : files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"tree\\a.txt", "tree\\b\\c", "tree\\b\\deep\\z",
                                               "tree\\" + kSo, "single"}));
    EXPECT_EQ(files[0].size, 3u);
    EXPECT_EQ(files[0].sourcePath, dir.system("tree\\a.txt"));
    EXPECT_EQ(files[2].size, 0u);
}

TEST(FileCollection, ExcludesTheArchiveBeingWritten) {
    TempDir dir;
    writeFile(dir.nativePath() + "/keep", "k");
    writeFile(dir.nativePath() + "/out.qza", "old");
    CollectOptions options;
    options.excludedSystemPath = dir.system("out.qza");
    std::vector<WriterInput> files;
    std::string error;
    ASSERT_TRUE(collectFiles({dir.nativePath()}, options, &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].sourcePath, dir.system("keep"));
}

TEST(FileCollection, RefusalsNameTheFile) {
    TempDir dir;
    const std::string root = dir.nativePath() + "/rr";
    std::filesystem::create_directories(root);
    std::vector<WriterInput> files;
    std::string error;

    // A name that CP932 cannot express (U+00E9 is not in CP932).
    writeFile(root + "/caf\xC3\xA9", "x");
    EXPECT_FALSE(collectFiles({root}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("caf\xC3\xA9"), std::string::npos) << error;
    EXPECT_NE(error.find("CP932"), std::string::npos) << error;
    std::filesystem::remove(root + "/caf\xC3\xA9");

    // "rr\" + 252 bytes is the longest name; one more byte is refused.
    writeFile(root + "/" + std::string(252, 'L'), "x");
    EXPECT_TRUE(collectFiles({root}, CollectOptions(), &files, &error)) << error;
    std::filesystem::remove(root + "/" + std::string(252, 'L'));
    const std::string longName(253, 'L');
    writeFile(root + "/" + longName, "x");
    EXPECT_FALSE(collectFiles({root}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find(longName), std::string::npos) << error;
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    std::filesystem::remove(root + "/" + longName);

    writeFile(root + "/a:b", "x");
    EXPECT_FALSE(collectFiles({root}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("a:b"), std::string::npos) << error;
    std::filesystem::remove(root + "/a:b");

    EXPECT_FALSE(collectFiles({dir.nativePath() + "/missing"}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    EXPECT_FALSE(collectFiles({"/"}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("no name"), std::string::npos) << error;
}

}  // namespace
