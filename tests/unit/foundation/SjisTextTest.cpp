// Shift-JIS byte classes and the separator search that must not stop on a trail byte 0x5C.
#include "SjisText.h"

#include "Cp932Decode.h"

#include <gtest/gtest.h>

namespace {

TEST(SjisText, ByteClassBoundaries) {
    struct Case {
        uint8_t byte;
        int32_t lead;
        int32_t trail;
    };
    const Case cases[] = {
        {0x00, 0, 0}, {0x3F, 0, 0}, {0x40, 0, 1}, {0x5C, 0, 1}, {0x7E, 0, 1}, {0x7F, 0, 0},
        {0x80, 0, 1}, {0x81, 1, 1}, {0x9F, 1, 1}, {0xA0, 0, 1}, {0xDF, 0, 1}, {0xE0, 1, 1},
        {0xF5, 1, 1}, {0xF6, 1, 1}, {0xF8, 1, 1}, {0xFC, 1, 1}, {0xFD, 0, 0}, {0xFF, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLeadByte(c.byte), c.lead) << "byte 0x" << std::hex << int(c.byte);
        EXPECT_EQ(isTrailByte(c.byte), c.trail) << "byte 0x" << std::hex << int(c.byte);
    }
}

// One rule for what begins a two-byte character: every byte the conversion's table (from the C
// library's converter) begins one with is a lead byte here, and a lead byte whose row CP932 leaves
// empty (0x85, 0xEF...) is no character by itself either, so it never passes as text.
TEST(SjisText, LeadBytesAreTheConversionsOwn) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const bool row = qza::kCp932LeadRow[byte] != 0;
        if (row) {
            EXPECT_TRUE(isLeadByte(uint8_t(byte))) << "byte 0x" << std::hex << byte;
        } else if (isLeadByte(uint8_t(byte))) {
            EXPECT_EQ(qza::kCp932Single[byte], qza::kCp932None) << "byte 0x" << std::hex << byte;
        }
    }
}

TEST(SjisText, FindLastBackslash) {
    struct Case {
        const char* what;
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty", "", -1},
        {"no separator", "name.exe", -1},
        {"plain path", "C:\\a\\b.txt", 4},
        {"trailing separator", "C:\\a\\", 4},
        // \x83\x5C is ソ, \x95\x5C is 表: their second byte has the backslash value.
        {"last character ends in 0x5C", "C:\\dir\\\x83\x5C", 6},
        {"only a two-byte character", "\x83\x5C", -1},
        {"two-byte characters between separators", "C:\\\x83\x5C\x83\x74\x83g\\\x95\x5C.exe", 9},
        {"separator right after 0x5C trail", "\x95\x5C\\x", 2},
        {"lone lead byte at the end", "C:\\a\x81", 2},
        {"lone lead byte before the separator", "a\x81", -1},
        {"lead byte before a non-trail byte", "\x81\x30\\", 2},
        {"lead byte before separator is no pair here", "ab\xE0\x5C", -1},
        {"0xF8 is a lead byte, as the conversion has it", "ab\xF8\x5C", -1},
        {"0xFD is no lead byte", "ab\xFD\x5C", 3},
        {"0xF5 is a lead byte", "ab\xF5\x5C", -1},
        {"half-width katakana stand alone", "\xB1\\\xB2", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findLastChar(c.text, '\\'), c.expected) << c.what;
        EXPECT_EQ(findLastChar(std::string(c.text), '\\'), c.expected) << c.what << " (std::string)";
    }
}

TEST(SjisText, StopsAtTheFirstZeroByte) {
    const std::string text("a\\b\0c\\d", 7);
    EXPECT_EQ(findLastChar(text, '\\'), 1);
    // A lead byte right before the terminator must not step over it.
    const char buffer[] = {'\\', char(0x83), 0, '\\', 0};
    EXPECT_EQ(findLastChar(buffer, '\\'), 0);
}

TEST(SjisText, OtherCharacters) {
    EXPECT_EQ(findLastChar("a.b.c", '.'), 3);
    // 0x40 as a trail byte of 0x81 0x40 (the ideographic space) is not an '@'.
    EXPECT_EQ(findLastChar("@\x81\x40", '@'), 0);
}

}  // namespace
