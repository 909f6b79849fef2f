// Selection and exclusion patterns against entry names ('\' separators, UTF-8).
#include <gtest/gtest.h>

#include "EntrySelection.h"

namespace {

TEST(EntrySelection, PatternsAgainstNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool selects;
        bool excludes;
    } cases[] = {
        {"sub\\a.txt", "sub\\a.txt", true, true},
        {"sub/a.txt", "sub\\a.txt", true, true},         // either separator
        {"sub", "sub\\deeper\\a.txt", true, true},       // a folder selects what is below it
        {"sub/", "sub\\a.txt", true, true},
        {"su", "sub\\a.txt", false, false},              // not a prefix of a level
        {"sub\\a", "sub\\a.txt", false, false},
        {"*.txt", "sub\\a.txt", true, true},             // '*' crosses separators
        {"*.txt", "sub\\a.txt.bak", false, false},
        {"sub\\?.txt", "sub\\a.txt", true, true},
        {"sub\\?.txt", "sub\\ab.txt", false, false},
        {"日本語\\?.txt", "日本語\\表.txt", true, true},  // '?' is one character, not one byte
        {"a.txt", "sub\\a.txt", false, true},            // exclusion: any level of the name
        {".git", "src\\.git\\config", false, true},
        {"*.o", "x\\y.o", true, true},
        {"s*b", "sub\\a.txt", true, true},
        {"*", "anything\\at\\all", true, true},
        {"", "a", false, false},
        {"A.TXT", "a.txt", false, false},                // as stored: case counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(patternSelects(c.pattern, c.name), c.selects) << c.pattern << " / " << c.name;
        EXPECT_EQ(patternExcludes(c.pattern, c.name), c.excludes) << c.pattern << " / " << c.name;
    }
}

TEST(EntrySelection, IncludesExcludesAndWhatMatchedNothing) {
    EntrySelection selection({"sub", "missing", "*.md"}, {"*.bak"});
    EXPECT_TRUE(selection.selects("sub\\a.txt"));
    EXPECT_FALSE(selection.selects("sub\\a.bak"));
    EXPECT_FALSE(selection.selects("top.txt"));
    EXPECT_TRUE(selection.selects("README.md"));
    EXPECT_EQ(selection.unmatched(), std::vector<std::string>{"missing"});

    EntrySelection everything({}, {});
    EXPECT_TRUE(everything.selectsAll());
    EXPECT_TRUE(everything.selects("x"));
}

}  // namespace
