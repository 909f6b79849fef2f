// What the settings of a self-extractor made for a product mean to its run: the title, the usage,
// the destination setting resolved below the program's own folder (or why it cannot be), the program
// below the destination and as -l shows it, and the language of the shell's texts.
#include "ProductSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "FailureReport.h"
#include "ShellTexts.h"

namespace {

// The shell's language for one test, Japanese again after it.
class LanguageScope {
public:
    explicit LanguageScope(StubLanguage language) { setShellLanguage(language); }
    ~LanguageScope() { setShellLanguage(StubLanguage::japanese); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

bool lookup(const std::string& name, std::string* value) {
    if (name != "HOME") return false;
    *value = "/home/josé";
    return true;
}

TEST(ProductSettings, TitleAndUsageFollowTheSettings) {
    StubConfig settings;
    EXPECT_EQ(windowTitle(settings), "QZA Self Extracter");
    EXPECT_EQ(usageText(settings), kUsage);
    settings.title = "製品 Setup";
    settings.programPlace = ProgramPlace::belowDestination;
    settings.program = "setup.exe";
    EXPECT_EQ(windowTitle(settings), "製品 Setup");
    const std::string usage = usageText(settings);
    EXPECT_EQ(usage.substr(0, sizeof kUsage - 1), kUsage);
    EXPECT_NE(usage.find("-x "), std::string::npos);
    EXPECT_NE(usage.find("-- ARG..."), std::string::npos);
}

TEST(ProductSettings, TheDestinationSettingBecomesASystemPathOrSaysWhyNot) {
    StubConfig settings;
    std::string folder;
    std::string failure;
    const std::pair<const char*, const char*> resolved[] = {
        {"$HOME/製品", "Z:\\home\\josé\\製品"},
        {"data/../product", "Z:\\opt\\dl\\product"},
        {"/srv/x/", "Z:\\srv\\x"},
    };
    for (const auto& c : resolved) {
        settings.destination = c.first;
        ASSERT_TRUE(settingFolder(settings, PathStyle::posix, lookup, "Z:\\opt\\dl", &folder, &failure)) << c.first;
        EXPECT_EQ(folder, c.second) << c.first;
    }
    settings.destination = "$TMPDIR/x";
    EXPECT_FALSE(settingFolder(settings, PathStyle::posix, lookup, "Z:\\opt\\dl", &folder, &failure));
    EXPECT_EQ(failure, "設定された展開先フォルダを使用できません。\n$TMPDIR/x\n設定されていない環境変数: $TMPDIR");
    {
        const LanguageScope english(StubLanguage::english);
        EXPECT_FALSE(settingFolder(settings, PathStyle::posix, lookup, "Z:\\opt\\dl", &folder, &failure));
        EXPECT_EQ(failure, "The destination folder this program was made with cannot be used.\n$TMPDIR/x\n"
                           "Environment variable not set: $TMPDIR");
        // Control bytes in a setting are shown, never obeyed.
        settings.destination = "a$\x1b";
        EXPECT_FALSE(settingFolder(settings, PathStyle::posix, lookup, "Z:\\opt\\dl", &folder, &failure));
        EXPECT_EQ(failure, "The destination folder this program was made with cannot be used.\na$\\x1b\n"
                           "a '$' that starts no variable at byte 2");
    }
}

TEST(ProductSettings, TheProgramBelowTheDestinationAndAsTheListShowsIt) {
    StubConfig settings;
    settings.programPlace = ProgramPlace::belowDestination;
    settings.program = "製品\\setup.exe";
    settings.programArguments = {"/S", "two words", ""};
    EXPECT_EQ(programBelow(settings, "C:\\Dest"), "C:\\Dest\\製品\\setup.exe");
    EXPECT_EQ(programBelow(settings, "C:\\"), "C:\\製品\\setup.exe");
    EXPECT_EQ(programDescription(settings, {"extra", "\x1b[2J"}),
              "製品/setup.exe /S \"two words\" \"\" extra \\x1b[2J");
    settings.programPlace = ProgramPlace::systemPath;
    settings.program = "sh";
    EXPECT_EQ(programBelow(settings, "C:\\Dest"), "sh");
}

// English stands beside every Japanese text, each by its own object: the units that are the same
// bytes in Japanese differ in English.
TEST(ProductSettings, EnglishTextsReplaceTheJapaneseOnesOnlyWhenAsked) {
    EXPECT_EQ(shellText(kFailureMessage), "復元処理に失敗しました。");
    const LanguageScope english(StubLanguage::english);
    EXPECT_EQ(shellText(kFailureMessage), "The files could not be extracted.");
    EXPECT_EQ(shellText(kOverwriteQuestion), "Some files exist in the destination already.\nOverwrite them?");
    EXPECT_EQ(shellText(kWindowTitle), "QZA Self Extracter");
    for (const EnglishText& text : kEnglishTexts) {
        EXPECT_EQ(shellText(text.cp932), text.english);
        for (const char* c = text.english; *c != '\0'; ++c) EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << text.english;
    }
    std::vector<std::string> broken;
    for (int i = 0; i < 12; ++i) broken.push_back("Z:\\d\\f" + std::to_string(i));
    const std::string text = brokenFilesText(broken);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Damaged files: 12");
    EXPECT_NE(text.find("/d/f9\nand 2 more"), std::string::npos) << text;
}

}  // namespace
