// UTF-8 reading and the UTF-16 conversions the Windows side of the boundary makes: every name the
// system gives must come back unchanged, unpaired surrogates included.
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns whatever units appendUtf16 appended, with its result in ok; the refusal test looks only
// at ok.
std::vector<char16_t> toUtf16(const std::string& text, bool* ok) {
    std::vector<char16_t> units;
    *ok = utf8::appendUtf16(text, &units);
    return units;
}

// Any result from appendFromUtf16 is ignored; only the text it builds is compared.
std::string fromUtf16(const std::vector<char16_t>& units) {
    std::string text;
    utf8::appendFromUtf16(units.data(), units.size(), &text);
    return text;
}

TEST(Utf8, ConvertsToUtf16AndBack) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<char16_t> units;
    };
    // Both directions must agree for each case. For 😀, U+1F600 minus 0x10000 is 0xF600: its top
    // ten bits, 0x3D, give 0xD83D, and its low ten bits, 0x200, give 0xDE00. U+10FFFF gives 0xDBFF
    // 0xDFFF the same way. A lone surrogate passes in its own three-byte form, ED A0 BD for
    // 0xD83D, rather than being refused.
    const Case cases[] = {
        {"ASCII and a separator", "C:\\a", {u'C', u':', u'\\', u'a'}},
        {"two bytes", "é", {0x00E9}},
        {"three bytes", "表", {0x8868}},
        {"four bytes: a surrogate pair", "😀", {0xD83D, 0xDE00}},
        {"highest value", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"an unpaired high surrogate", "a\xED\xA0\xBD" "b", {u'a', 0xD83D, u'b'}},
        {"an unpaired low surrogate at the end", "\xED\xB8\x80", {0xDE00}},
        {"surrogates in the wrong order", "\xED\xB8\x80\xED\xA0\xBD", {0xDE00, 0xD83D}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(toUtf16(c.text, &ok), c.units) << c.what;
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(fromUtf16(c.units), c.text) << c.what;
    }
}

TEST(Utf8, RefusesBytesThatAreNoUtf8) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a stray continuation byte", "a\x80"},
        {"a lead byte at the end", "a\xC3"},
        {"a sequence cut short", "\xE8\xA1"},
        {"a lead byte before ASCII", "\xE8" "ab"},
        {"an overlong slash", "\xC0\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"no lead byte above F4", "\xF5\x80\x80\x80"},
        {"0xFF", "\xFF"},
        {"CP932 bytes", "\x83\x5C"},
    };
    for (const auto& c : cases) {
        // ok starts true, so a false can only come from the conversion.
        bool ok = true;
        toUtf16(c.text, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
}

// position moves by each character's length: 1 for 'a', 2 for é and 4 for 😀, reaching 3 and then
// 7. The stray 0x80 fails and leaves position at 7. A position already at the end also fails.
TEST(Utf8, DecodeStepsOneCharacterAndStopsAtABadOne) {
    const std::string text = "aé😀\x80";
    size_t position = 0;
    uint32_t value = 0;
    ASSERT_TRUE(utf8::decode(text, &position, &value));
    EXPECT_EQ(value, uint32_t('a'));
    ASSERT_TRUE(utf8::decode(text, &position, &value));
    EXPECT_EQ(value, 0xE9u);
    EXPECT_EQ(position, 3u);
    ASSERT_TRUE(utf8::decode(text, &position, &value));
    EXPECT_EQ(value, 0x1F600u);
    EXPECT_EQ(position, 7u);
    EXPECT_FALSE(utf8::decode(text, &position, &value));
    EXPECT_EQ(position, 7u);
    position = text.size();
    EXPECT_FALSE(utf8::decode(text, &position, &value));
}

}  // namespace
