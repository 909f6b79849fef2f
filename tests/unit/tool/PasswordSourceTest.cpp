// Password files: the bytes less exactly one final line feed.
#include <gtest/gtest.h>

#include <fstream>

#include "PasswordSource.h"
#include "TempDir.h"

namespace {

TEST(PasswordSource, FileBytesLessOneFinalLineFeed) {
    const struct {
        std::string bytes;
        std::string password;
    } cases[] = {
        {"secret\n", "secret"},
        {"secret", "secret"},
        {"secret\n\n", "secret\n"},
        {"secret\r\n", "secret\r"},
        {"\n", ""},
        {"", ""},
        {std::string("a\0b\n", 4), std::string("a\0b", 3)},
        {" pass word \n", " pass word "},
    };
    // Only one final line feed is dropped. A second line feed, a carriage return, inner NUL bytes
    // and spaces all stay in the password.
    for (const auto& c : cases) EXPECT_EQ(passwordFromFileBytes(c.bytes), c.password);
}

TEST(PasswordSource, ReadsTheFileAndRefusesMissingOrHugeOnes) {
    TempDir dir;
    const std::string path = dir.nativePath() + "/pw";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // readPasswordFile opens the file.
    std::ofstream(path, std::ios::binary) << "\xE7\xA7\x98\xE5\xAF\x86\n";
    std::string password;
    std::string error;
    ASSERT_TRUE(readPasswordFile(path, &password, &error)) << error;
    EXPECT_EQ(password, "\xE7\xA7\x98\xE5\xAF\x86");

    EXPECT_FALSE(readPasswordFile(dir.nativePath() + "/none", &password, &error));
    // The error names the file that could not be read.
    EXPECT_NE(error.find("none"), std::string::npos);

    // The same path is rewritten with 65 KiB of bytes, which is refused.
    std::ofstream(path, std::ios::binary) << std::string(65 * 1024, 'x');
    EXPECT_FALSE(readPasswordFile(path, &password, &error));
}

}  // namespace
