// Names and paths made safe to show: control bytes and bytes that are no UTF-8 become escapes.
#include "VisibleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, EscapesControlsOnly) {
    EXPECT_EQ(visibleText("plain ソフト\\表.txt"), "plain ソフト\\表.txt");
    EXPECT_EQ(visibleText("red\x1b[31mtext"), "red\\x1b[31mtext");
    EXPECT_EQ(visibleText(std::string("a\0b\x7f", 4)), "a\\x00b\\x7f");
    EXPECT_EQ(visibleText("tab\tcr\r"), "tab\\x09cr\\x0d");
    EXPECT_EQ(visibleText("two\nlines"), "two\\x0alines");
    EXPECT_EQ(visibleText("\x1b]0;title\x07"), "\\x1b]0;title\\x07");
    EXPECT_EQ(visibleText("c1 \xc2\x9b" "31m"), "c1 \\xc2\\x9b31m");  // U+009B, a terminal's CSI
    EXPECT_EQ(visibleText("\xff\xfe"), "\\xff\\xfe");             // no UTF-8
    EXPECT_EQ(visibleText("\xc2\xa0"), "\xc2\xa0");               // U+00A0 is no control
}

}  // namespace
