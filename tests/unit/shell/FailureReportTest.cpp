// What the self-extractor's messages say below their first line: the file, and the system's reason
// or ours, each name made visible; and the shell's own texts as they reach the user.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FailureReport.h"
#include "ReadOutcome.h"
#include "ShellTexts.h"

namespace {

// groupedNumber puts a comma before every third digit counted from the right. The cases sit at
// each boundary: 999 has three digits and no comma, and 1000 has four and gets one. The largest
// uint64_t has 20 digits and six commas, so the whole unsigned 64-bit range must format.
TEST(FailureReport, NumbersAreGroupedByThrees) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto& c : cases) {
        // Streaming c.first puts the input that failed into the message.
        EXPECT_EQ(groupedNumber(c.first), c.second) << c.first;
    }
}

// Builds count names in system form, "Z:\dest\f0.txt", "Z:\dest\f1.txt" and so on. brokenFilesText
// shows each without the "Z:" and with slashes, as "/dest/f0.txt".
std::vector<std::string> brokenFiles(size_t count) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) paths.push_back("Z:\\dest\\f" + std::to_string(i) + ".txt");
    return paths;
}

TEST(FailureReport, BrokenFilesAreCountedAndTheFirstTenNamed) {
    // A single file gives the count line and one name line, with no newline after the last name.
    EXPECT_EQ(brokenFilesText(brokenFiles(1)), "壊れているファイル: 1 個\n/dest/f0.txt");
    const std::string ten = brokenFilesText(brokenFiles(10));
    EXPECT_NE(ten.find("/dest/f9.txt"), std::string::npos);
    // With exactly ten files every name is shown and no "ほか" (more) line is added.
    EXPECT_EQ(ten.find("ほか"), std::string::npos);
    const std::string many = brokenFilesText(brokenFiles(112));
    EXPECT_EQ(many.substr(0, many.find('\n')), "壊れているファイル: 112 個");
    // With 112 files the names stop after f9 and the rest are counted: 112 - 10 = 102.
    EXPECT_NE(many.find("/dest/f9.txt\nほか 102 個"), std::string::npos) << many;
    EXPECT_EQ(many.find("/dest/f10.txt"), std::string::npos);
    // One line per file: a name cannot pass for two, nor act on a terminal.
    const std::string hostile = brokenFilesText({"Z:\\d\\a\nb", "Z:\\d\\\x1b]0;title\x07"});
    // A newline, ESC or BEL inside a name comes out as a backslash, an x and two lowercase hex
    // digits, so each name stays on its own line.
    EXPECT_EQ(hostile, "壊れているファイル: 2 個\n/d/a\\x0ab\n/d/\\x1b]0;title\\x07");
}

TEST(FailureReport, RoomAndWriteFailuresSayHowMuchAndWhy) {
    // The amounts go through the same grouping as groupedNumber: 5000000 shows as 5,000,000 and
    // 1024 as 1,024.
    EXPECT_EQ(noRoomText("Z:\\tmp\\out", 5000000, 1024),
              "展開先の空き容量が足りません。\n/tmp/out\n必要な容量: 5,000,000 バイト\n空き容量: 1,024 バイト");
    // The last line is whatever std::strerror gives for the errno value, so it is built at run
    // time rather than written out.
    EXPECT_EQ(writeFailureText("Z:\\out\\big.bin", ENOSPC),
              "ファイルの書き込みに失敗しました。\n/out/big.bin\n" + std::string(std::strerror(ENOSPC)));
    // No reason known (a name that is no text): the file alone.
    EXPECT_EQ(writeFailureText("Z:\\out\\x", 0), "ファイルの書き込みに失敗しました。\n/out/x");
}

// One reader failure together with the detail and system error that go into a ReadOutcome. A null
// expected is filled in by the loop.
struct ReaderCase {
    ReaderFailure failure;
    std::string detail;
    uint32_t systemError;
    const char* expected;
};

// For a failure about one file, the detail is shown as a path. For header and not-an-archive
// failures the empty detail is ignored and the archive path passed to readerFailureText is named
// instead: "Z:\x\pack.exe" becomes "/x/pack.exe". noMemory names no file, and interrupted gives an
// empty text.
TEST(FailureReport, EachReaderFailureNamesItsFileAndCause) {
    const std::string denied = std::strerror(EACCES);
    const ReaderCase cases[] = {
        {ReaderFailure::writeFailed, "Z:\\out\\a.txt", EACCES, nullptr},
        {ReaderFailure::dataDamaged, "Z:\\out\\a.txt", 0, "/out/a.txt\nアーカイブのデータが壊れています。"},
        {ReaderFailure::passwordMissing, "Z:\\out\\a.txt", 0, "/out/a.txt\n暗号化されたファイルは展開できません。"},
        // An unsafe name is shown as the archive holds it, control bytes made visible.
        {ReaderFailure::unsafeName, "..\\表\x1b", 0, "..\\表\\x1b\n安全に展開できないファイル名です。"},
        {ReaderFailure::headerMalformed, "", 0, "/x/pack.exe\nアーカイブが見つからないか、壊れています。"},
        {ReaderFailure::notAnArchive, "", 0, "/x/pack.exe\nアーカイブが見つからないか、壊れています。"},
        {ReaderFailure::noMemory, "", 0, "メモリが足りません。"},
        {ReaderFailure::interrupted, "Z:\\out\\a.txt", 0, ""},
    };
    for (const ReaderCase& c : cases) {
        ReadOutcome outcome;
        outcome.failure = c.failure;
        outcome.detail = c.detail;
        outcome.systemError = c.systemError;
        // A null expected becomes the file followed by the C library's text for EACCES, which only
        // exists at run time.
        const std::string expected = c.expected != nullptr ? c.expected : "/out/a.txt\n" + denied;
        // int(c.failure) prints the failing kind as its number.
        EXPECT_EQ(readerFailureText(outcome, "Z:\\x\\pack.exe"), expected) << int(c.failure);
    }
}

// In the default Japanese language, shellText must return each shell constant byte for byte as
// written here.
TEST(FailureReport, TheShellsOwnTextsReadAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {kStopQuestion, "展開を中止しますか？\n書き込み中のファイルは削除され、展開済みのファイルは残ります。"},
        {kNoRoomMessage, "展開先の空き容量が足りません。"},
        {kNeededLabel, "必要な容量: "},
        {kFreeLabel, "空き容量: "},
        {kBytesUnit, " バイト"},
        {kBrokenFilesLabel, "壊れているファイル: "},
        {kCountUnit, " 個"},
        {kMoreLabel, "ほか "},
        {kDataDamagedMessage, "アーカイブのデータが壊れています。"},
        {kEncipheredMessage, "暗号化されたファイルは展開できません。"},
        {kUnsafeNameMessage, "安全に展開できないファイル名です。"},
        {kNoArchiveMessage, "アーカイブが見つからないか、壊れています。"},
        {kNoMemoryMessage, "メモリが足りません。"},
        {kCrcErrorMessage, "CRC Error ファイルが壊れています。"},
        {kFailureMessage, "復元処理に失敗しました。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shellText(c.first), c.second);
    }
}

}  // namespace
