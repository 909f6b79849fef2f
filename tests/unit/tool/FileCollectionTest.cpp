// Names the archive can hold, and the walk that turns PATH operands into entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FileCollection.h"
#include "TempDir.h"

namespace {

// "ソ" in CP932 is 0x83 0x5C: its trail byte has the backslash value.
const std::string kSo = "\x83\x5C";
// Like kSo, its second byte equals the backslash value, so splitting levels on that byte alone
// would cut the character in two.
const std::string kHyo = "\x95\x5C";  // 表

// A trailing separator is ignored, a drive or root alone yields an empty level, and the level
// comes back as the same UTF-8 bytes.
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
    // System paths are UTF-8, whatever CP932 can write.
    EXPECT_EQ(lastPathLevel("Z:\\a\\ソ"), "ソ");
    EXPECT_EQ(lastPathLevel("Z:\\José\\Müller\\"), "Müller");
    EXPECT_EQ(lastPathLevel("Z:\\表\\x😀"), "x😀");
}

// nameRefusal returns an empty string to accept a name and a reason otherwise; only a fragment of
// the reason is checked. With utf8Name set, the same level, length and character rules apply, but
// the bytes are read as UTF-8 instead of CP932.
TEST(FileCollection, NameRefusals) {
    const struct {
        std::string name;
        const char* reasonPart;  // nullptr: accepted
        // Left false, a case is checked as CP932.
        bool utf8Name = false;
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
        {".\\b", "ending in a dot"},
        {"CON.txt", "device"},
        {"a?b", "Windows does not allow"},
        {"\x81", "no CP932 text"},
        // UTF-8 names, for what CP932 cannot write: the same rules, and 255 bytes of UTF-8.
        {"caf\xC3\xA9\\\xED\x95\x9C", nullptr, true},
        {std::string(254, 'n') + "\xC3\xA9", "more than 255", true},
        {"..\\caf\xC3\xA9", "'..'", true},
        {"caf\xC3", "no UTF-8", true},
        {"a:b", "colon"},
        {"a/b", "'/'"},
        {"a\x01" "b", "control"},
        {"tab\there", "control"},
    };
    for (const auto& c : cases) {
        std::string reason = nameRefusal(c.name, c.utf8Name);
        if (c.reasonPart == nullptr) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << " -> " << reason;
        }
    }
}

// A temporary binary-mode stream writes the bytes as given and closes at the end of the statement.
void writeFile(const std::string& nativePath, const std::string& contents) {
    std::ofstream(nativePath, std::ios::binary) << contents;
}

// The operand folder's own name, "tree", becomes the first level, and a file operand is stored
// under its bare name. Within a folder, entries follow byte order, so the 0xE3-led name comes
// after every ASCII name and b\c precedes b\deep\z. The empty folder adds no entry, and the UTF-8
// ソ name is stored as its CP932 bytes.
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
    // sourcePath keeps the system form of the path, not the stored name.
    EXPECT_EQ(files[0].size, 3u);
    EXPECT_EQ(files[0].sourcePath, dir.system("tree\\a.txt"));
    // A zero-byte file is still collected.
    EXPECT_EQ(files[2].size, 0u);
}

// Each operand is a folder named "same" under its own op<i>, so files from different operands meet
// under one stored level and can collide.
TEST(FileCollection, NamesTwiceAreRefusedAndNamesDifferingInCaseWarned) {
    const struct {
        const char* label;
        std::vector<std::vector<std::string>> operands;  // per operand folder: the file names in it
        bool accepted;
        size_t caseWarnings;
    } cases[] = {
        {"distinct", {{"a", "b"}}, true, 0},
        {"same name from two operands", {{"x"}, {"x"}}, false, 0},
        {"case only", {{"Read.me", "READ.ME"}}, true, 1},
        // The exact pair sits between names that differ in case only: still found.
        {"case group around a repeat", {{"a"}, {"A"}, {"a"}}, false, 1},
        {"Greek", {{"\xCE\xB1", "\xCE\x91"}}, true, 1},         // α, Α
        {"full-width Latin", {{"\xEF\xBD\x81", "\xEF\xBC\xA1"}}, true, 1},  // ａ, Ａ
        {"not letters", {{"1", "!"}}, true, 0},
    };
    // An exact repeat makes the call fail with "would both be stored as". Names that are equal up
    // to case only add one warning per group, and the check folds Greek and full-width letters as
    // well as ASCII. The a, A, a case produces both outcomes at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::vector<std::string> operands;
        for (size_t i = 0; i < c.operands.size(); ++i) {
            const std::string folder = dir.nativePath() + "/op" + std::to_string(i) + "/same";
            std::filesystem::create_directories(folder);
            for (const std::string& name : c.operands[i]) writeFile(folder + "/" + name, name);
            operands.push_back(folder);
        }
        std::vector<WriterInput> files;
        std::vector<std::string> warnings;
        std::string error;
        // The warnings vector is an optional fifth argument that gathers messages which do not
        // stop collection.
        EXPECT_EQ(collectFiles(operands, CollectOptions(), &files, &error, &warnings), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("would both be stored as"), std::string::npos) << error;
        }
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& w) { return w.find("differ only in case") != std::string::npos; }),
                  static_cast<std::ptrdiff_t>(c.caseWarnings));
    }
}

// Files whose system path is listed in excludedSystemPaths are skipped during the walk, so the
// output archive and its .part file are left out and only "keep" remains.
TEST(FileCollection, ExcludesTheArchiveBeingWrittenAndItsTemporaryFile) {
    TempDir dir;
    writeFile(dir.nativePath() + "/keep", "k");
    writeFile(dir.nativePath() + "/out.qza", "old");
    writeFile(dir.nativePath() + "/.qza-1.part", "");
    CollectOptions options;
    options.excludedSystemPaths = {dir.system("out.qza"), dir.system(".qza-1.part")};
    std::vector<WriterInput> files;
    std::string error;
    ASSERT_TRUE(collectFiles({dir.nativePath()}, options, &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].sourcePath, dir.system("keep"));
}

// Leaving out every file is worth a warning (the run then ends with exit code 1); an empty folder,
// or patterns that leave something, are not.
TEST(FileCollection, ExcludingEveryFileIsWarnedAbout) {
    TempDir dir;
    std::filesystem::create_directories(dir.nativePath() + "/src/sub");
    writeFile(dir.nativePath() + "/src/a.o", "a");
    writeFile(dir.nativePath() + "/src/sub/b.o", "b");
    std::filesystem::create_directories(dir.nativePath() + "/empty");
    const struct {
        const char* operand;
        std::vector<std::string> excludes;
        size_t files;
        bool warned;
    } cases[] = {
        {"src", {"*.o"}, 0, true},
        {"src", {"sub"}, 1, false},
        {"src", {"src"}, 0, true},
        {"empty", {"*.o"}, 0, false},
    };
    // Excluding "sub" leaves a.o and gives no warning. Excluding "src" matches the operand's own
    // stored level and so every file. The empty folder loses nothing to the patterns, so it gets
    // no warning even though it yields zero files.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operand) + " less " + c.excludes[0]);
        CollectOptions options;
        options.excludes = c.excludes;
        std::vector<WriterInput> files;
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(collectFiles({dir.nativePath() + "/" + c.operand}, options, &files, &error, &warnings)) << error;
        EXPECT_EQ(files.size(), c.files);
        // ASSERT ends the case before warnings[0] could be read from an empty vector.
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_NE(warnings[0].find("--exclude left out every file"), std::string::npos) << warnings[0];
        }
    }
}

// Only the operand's last level and what lies below it are stored, so folders above it, even ones
// CP932 cannot write such as café or an emoji, never reach the name check.
TEST(FileCollection, FoldersAboveWhatIsStoredMayHoldAnyCharacter) {
    TempDir dir;
    // Each literal is copied into a std::string, which lets the + concatenation below work.
    for (const std::string above : {"café", "Привет", "한국어", "😀"}) {
        const std::string root = dir.nativePath() + "/" + above + "/日本語";
        std::filesystem::create_directories(root + "/表");
        writeFile(root + "/表/ソ.txt", "so");
        std::vector<WriterInput> files;
        std::string error;
        ASSERT_TRUE(collectFiles({root}, CollectOptions(), &files, &error)) << above << ": " << error;
        ASSERT_EQ(files.size(), 1u) << above;
        // The expected name is in CP932 bytes, with the operand's own name as its first level,
        // while sourcePath below keeps the UTF-8 folders above it.
        EXPECT_EQ(files[0].name, "\x93\xFA\x96\x7B\x8C\xEA\\" + kHyo + "\\" + kSo + ".txt") << above;
        EXPECT_EQ(files[0].sourcePath, dir.system(above + "\\日本語\\表\\ソ.txt")) << above;
    }
}

// cp932Refusal reports the first character CP932 lacks, quoted with its U+ code point; in
// Zoë\Müller that is ë, not ü. Invalid UTF-8 is refused with its own reason.
TEST(FileCollection, Cp932RefusalNamesTheFirstCharacterItCannotWrite) {
    const struct {
        std::string name;
        const char* reasonPart;  // nullptr: CP932 can write it
    } cases[] = {
        {"表\\ソ.txt", nullptr},
        {"ｱ～", nullptr},
        {"café", "'é' (U+00E9)"},
        {"Zoë\\Müller", "'ë' (U+00EB)"},
        {"Привет", nullptr},  // CP932 has Cyrillic and Greek
        {"한국어", "'한' (U+D55C)"},
        {"x😀", "'😀' (U+1F600)"},
        {"¥", "'¥' (U+00A5)"},  // only a look-alike in CP932
        {"bad\xFF", "no UTF-8"},
    };
    for (const auto& c : cases) {
        const std::string reason = cp932Refusal(c.name);
        if (c.reasonPart == nullptr) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << " -> " << reason;
        }
    }
}

// Each part creates one offending file, checks the error and then removes the file, so the next
// collectFiles call walks a folder holding only the file under test.
TEST(FileCollection, RefusalsNameTheFile) {
    TempDir dir;
    const std::string root = dir.nativePath() + "/rr";
    std::filesystem::create_directories(root);
    std::vector<WriterInput> files;
    std::string error;

    // A name that CP932 cannot express (U+00E9 is not in CP932) is stored as UTF-8, flagged; only
    // CP932 asked for, it is refused with its full path and its character.
    writeFile(root + "/caf\xC3\xA9", "x");
    // Without cp932Only, the name is kept in UTF-8 and marked by utf8Name instead of being
    // refused.
    EXPECT_TRUE(collectFiles({root}, CollectOptions(), &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].utf8Name);
    EXPECT_EQ(files[0].name, "rr\\caf\xC3\xA9");
    CollectOptions cp932Only;
    cp932Only.cp932Only = true;
    // The message quotes the native path and the character's bytes exactly as read.
    EXPECT_FALSE(collectFiles({root}, cp932Only, &files, &error));
    EXPECT_EQ(error, "cannot store '" + root + "/caf\xC3\xA9': its name holds '\xC3\xA9' (U+00E9), which CP932 "
                     "(Shift-JIS), the character set of the archive's names, cannot write");
    std::filesystem::remove(root + "/caf\xC3\xA9");

    // "rr\" + 252 bytes is the longest name; one more byte is refused.
    writeFile(root + "/" + std::string(252, 'L'), "x");
    EXPECT_TRUE(collectFiles({root}, CollectOptions(), &files, &error)) << error;
    std::filesystem::remove(root + "/" + std::string(252, 'L'));
    const std::string longName(253, 'L');
    writeFile(root + "/" + longName, "x");
    EXPECT_FALSE(collectFiles({root}, CollectOptions(), &files, &error));
    // The refusal names the offending file and the 255-byte limit.
    EXPECT_NE(error.find(longName), std::string::npos) << error;
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    std::filesystem::remove(root + "/" + longName);

    // A colon is refused under default options too, and the message names the file.
    writeFile(root + "/a:b", "x");
    EXPECT_FALSE(collectFiles({root}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("a:b"), std::string::npos) << error;
    std::filesystem::remove(root + "/a:b");

    // A missing operand fails, and the error names its path.
    EXPECT_FALSE(collectFiles({dir.nativePath() + "/missing"}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // The root has no last level to store entries under, so it is refused with "no name".
    EXPECT_FALSE(collectFiles({"/"}, CollectOptions(), &files, &error));
    EXPECT_NE(error.find("no name"), std::string::npos) << error;
}

// With cp932Only, the 12 files under Zoë and the backslash file are all refused, 13 in all.
// Collection does not stop at the first refusal, and the error lists only 10 of them after a
// header line.
TEST(FileCollection, EveryRefusedFileIsCountedAndTheFirstTenListed) {
    TempDir dir;
    const std::string root = dir.nativePath() + "/many";
    std::filesystem::create_directories(root + "/Zoë");
    writeFile(root + "/ok.txt", "fine");
    for (int i = 0; i < 12; ++i) writeFile(root + "/Zoë/f" + std::to_string(i), "x");
    // A native file name holding a literal backslash would turn into two levels once stored.
    writeFile(root + "/Back\\slash", "x");
    std::vector<WriterInput> files;
    std::string error;
    CollectOptions cp932Only;
    cp932Only.cp932Only = true;
    EXPECT_FALSE(collectFiles({root}, cp932Only, &files, &error));
    const std::vector<std::string> expectedStart = {
        "cannot store 13 files whose names the archive cannot hold (the first 10 below)",
        "  '" + root + "/Back\\slash': a backslash in its name, which the archive takes for a folder separator",
        "  '" + root + "/Zoë/f0': its name holds 'ë' (U+00EB), which CP932 (Shift-JIS), the character set of "
        "the archive's names, cannot write",
    };
    std::vector<std::string> lines;
    // The loop keeps the piece after the last newline, so an 11-line error with no trailing
    // newline gives exactly 11 entries; a trailing newline would add an empty one.
    for (size_t start = 0; start <= error.size();) {
        const size_t end = std::min(error.find('\n', start), error.size());
        lines.push_back(error.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 11u) << error;
    for (size_t i = 0; i < expectedStart.size(); ++i) EXPECT_EQ(lines[i], expectedStart[i]);
    // Sorted by bytes, Back\slash comes first because 'B' precedes 'Z', followed by f0, f1, f10,
    // f11 and then f2 through f6. The tenth listed file, at line index 10, is therefore f6.
    EXPECT_NE(lines[10].find("/Zoë/f6'"), std::string::npos) << lines[10];  // byte order: f0, f1, f10, f11, f2...
}

}  // namespace
