// Selection and exclusion patterns against entry names ('\' separators, UTF-8).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EntrySelection.h"

namespace {

TEST(EntrySelection, PatternsAgainstNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool selects;
    } cases[] = {
        {"sub\\a.txt", "sub\\a.txt", true},
        {"sub/a.txt", "sub\\a.txt", true},         // either separator
        {"sub", "sub\\deeper\\a.txt", true},       // a folder selects what is below it
        {"sub/", "sub\\a.txt", true},
        {"/sub", "sub\\a.txt", true},
        {"su", "sub\\a.txt", false},              // not a prefix of a level
        {"sub\\a", "sub\\a.txt", false},
        {"*.txt", "sub\\a.txt", true},             // '*' crosses separators
        {"*.txt", "sub\\a.txt.bak", false},
        {"sub\\?.txt", "sub\\a.txt", true},
        {"sub\\?.txt", "sub\\ab.txt", false},
        {"日本語\\?.txt", "日本語\\表.txt", true},  // '?' is one character, not one byte
        {"a.txt", "sub\\a.txt", true},             // a bare name at any level
        {"stdio.h", "usr\\include\\stdio.h", true},
        {"include", "usr\\include\\stdio.h", true},  // a bare folder name at any level, and below it
        {"stdio", "usr\\include\\stdio.h", false},   // whole levels only
        {"io.h", "usr\\include\\stdio.h", false},
        {"include\\stdio.h", "usr\\include\\stdio.h", false},  // with a separator: from the top
        {"*\\include\\stdio.h", "usr\\include\\stdio.h", true},
        {".git", "src\\.git\\config", true},
        {"*.o", "x\\y.o", true},
        {"s*b", "sub\\a.txt", true},
        {"a*b", "x\\a\\c\\b", true},               // as "*/a*b": the star crosses levels
        {"a?", "a\\b", false},                     // '?' takes a separator, yet the rest must fit
        {"a?b", "a\\b", true},
        {"*", "anything\\at\\all", true},
        {"*", "*x", true},                         // a star against a name holding '*'
        {"a*", "a*\\b", true},
        {"", "a", false},
        {"/", "a", false},
        {"A.TXT", "a.txt", false},                 // as stored: case counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(patternSelects(c.pattern, c.name), c.selects) << c.pattern << " / " << c.name;
        EntrySelection excluding({}, {c.pattern});
        EXPECT_EQ(excluding.excludes(c.name), c.selects) << "exclude " << c.pattern << " / " << c.name;
    }
}

// The rule stated plainly, level by level: the pattern matches the whole name or one of the folders
// above it; without a separator, the same from any level down. The one-pass matcher must agree with
// it on every pair of a seeded random set.
bool wholeMatch(const std::u32string& p, const std::u32string& n) {
    if (p.empty()) return n.empty();
    if (p[0] == U'*') {
        for (size_t k = 0; k <= n.size(); ++k) {
            if (wholeMatch(p.substr(1), n.substr(k))) return true;
        }
        return false;
    }
    return !n.empty() && (p[0] == U'?' || p[0] == n[0]) && wholeMatch(p.substr(1), n.substr(1));
}

bool selectsByLevels(const std::u32string& pattern, const std::u32string& name) {
    if (pattern.empty()) return false;
    const bool anyLevel = pattern.find(U'\\') == std::u32string::npos;
    for (size_t start = 0; start <= name.size(); ++start) {
        if (start != 0 && (!anyLevel || name[start - 1] != U'\\')) continue;
        for (size_t end = start; end <= name.size(); ++end) {
            if (end != name.size() && name[end] != U'\\') continue;
            if (wholeMatch(pattern, name.substr(start, end - start))) return true;
        }
    }
    return false;
}

std::string utf8Of(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += "\xe8\xa1\xa8";  // 表, the only wide character used
    }
    return out;
}

TEST(EntrySelection, OnePassAgreesWithMatchingLevelByLevel) {
    const uint32_t seed = 2024;
    std::mt19937 random(seed);
    const char32_t nameAlphabet[] = {U'a', U'b', U'\\', U'\\', U'*', U'表'};
    const char32_t patternAlphabet[] = {U'a', U'b', U'\\', U'*', U'?', U'表'};
    auto make = [&](const char32_t* alphabet, size_t most) {
        std::u32string text(random() % (most + 1), U'a');
        for (char32_t& c : text) c = alphabet[random() % 6];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::u32string name = make(nameAlphabet, 9);
        // Names as an archive holds them: no empty level.
        if (name.empty() || name.front() == U'\\' || name.back() == U'\\' || name.find(U"\\\\") != std::u32string::npos) {
            continue;
        }
        std::u32string pattern = make(patternAlphabet, 5);
        while (!pattern.empty() && pattern.front() == U'\\') pattern.erase(0, 1);
        while (!pattern.empty() && pattern.back() == U'\\') pattern.pop_back();
        if (pattern.find(U"\\\\") != std::u32string::npos) continue;
        ASSERT_EQ(patternSelects(utf8Of(pattern), utf8Of(name)), selectsByLevels(pattern, name))
            << "seed " << seed << ", pattern '" << utf8Of(pattern) << "', name '" << utf8Of(name) << "'";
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
