// Entry display: attribute letters, FILETIME conversions and the list line layout.
#include <gtest/gtest.h>

#include "EntryFormat.h"

namespace {

// Ten million FILETIME ticks of 100 nanoseconds make one second.
constexpr uint64_t kTicks = 10000000;
// The 1970 epoch in ticks since 1601 is 11644473600 seconds times kTicks, which is why
// -11644473600 seconds maps to FILETIME 0 below.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Bits 0x01, 0x02, 0x04 and 0x20 give R, H, S and A in fixed positions, with '.' where a bit is
// clear; 0x27 sets all four, and other bits add nothing, as 0xFFFFFFFF shows.
TEST(EntryFormat, AttributeLetters) {
    const struct {
        uint32_t attributes;
        const char* letters;
    } cases[] = {
        {0x00, "...."}, {0x20, "...A"}, {0x01, "R..."}, {0x27, "RHSA"},
        {0x80, "...."},   // NORMAL is not shown
        {0x10, "...."},   // directory bit: entries are files
        {0xFFFFFFFF, "RHSA"},
    };
    for (const auto& c : cases) EXPECT_EQ(attributeLetters(c.attributes), c.letters) << std::hex << c.attributes;
}

// Nanoseconds truncate to whole ticks: 500 ns gives 5 ticks, and 999999999 ns gives 9999999 with
// no carry into the next second.
TEST(EntryFormat, FileTimeRoundTrips) {
    const struct {
        int64_t seconds;
        uint32_t nanoseconds;
        uint64_t fileTime;
    } cases[] = {
        {0, 0, kUnixEpochAsFileTime},
        {1, 500, kUnixEpochAsFileTime + kTicks + 5},
        {-11644473600, 0, 0},                                      // 1601-01-01, the FILETIME origin
        {1700000000, 999999999, kUnixEpochAsFileTime + 1700000000ull * kTicks + 9999999},
    };
    for (const auto& c : cases) {
        uint64_t fileTime = 0;
        ASSERT_TRUE(fileTimeFromUnixSeconds(c.seconds, c.nanoseconds, &fileTime)) << c.seconds;
        EXPECT_EQ(fileTime, c.fileTime) << c.seconds;
        // The way back yields whole seconds only, so the sub-second ticks are dropped and each
        // case still returns its seconds.
        EXPECT_EQ(unixSecondsFromFileTime(fileTime), c.seconds) << c.seconds;
    }
    uint64_t unused = 0;
    EXPECT_FALSE(fileTimeFromUnixSeconds(-11644473601, 0, &unused));  // before 1601
    // INT64_MAX / 2 seconds times kTicks cannot fit in 64 bits, so the conversion is expected to
    // report failure.
    EXPECT_FALSE(fileTimeFromUnixSeconds(INT64_MAX / 2, 0, &unused)); // past the FILETIME range
    // A nanosecond count of a full second is out of range rather than carried into the seconds.
    EXPECT_FALSE(fileTimeFromUnixSeconds(0, 1000000000, &unused));
}

// 951782400 seconds is 2000-01-01 (946684800) plus 59 days, which lands on the leap day; the last
// case adds kTicks - 1 ticks and is truncated.
TEST(EntryFormat, FormatsUtcTimesIncludingLeapDayAndRounding) {
    const struct {
        uint64_t fileTime;
        const char* text;
    } cases[] = {
        {kUnixEpochAsFileTime, "1970-01-01 00:00:00"},
        {kUnixEpochAsFileTime + 951782400ull * kTicks, "2000-02-29 00:00:00"},
        // 100 ns short of a second is still that second.
        {kUnixEpochAsFileTime + 1700000000ull * kTicks + kTicks - 1, "2023-11-14 22:13:20"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFileTime(c.fileTime, false), c.text);
}

TEST(EntryFormat, ListAndTotalLines) {
    // The size is right-aligned in 12 columns, with two spaces before the time, the attributes and
    // the name; 0x21 is R plus A, and the name's bytes pass through untouched.
    EXPECT_EQ(listLine(1234, kUnixEpochAsFileTime, 0x21, "dir\\\xE3\x82\xBD.txt", false),
              "        1234  1970-01-01 00:00:00  R..A  dir\\\xE3\x82\xBD.txt");
    EXPECT_EQ(listLine(4294967295u, kUnixEpochAsFileTime, 0, "x", false).substr(0, 12), "  4294967295");
    // Totals use the same 12-column size, hold values past 32 bits as 8589934592 shows, and say
    // "file" only when the count is 1.
    EXPECT_EQ(listTotalLine(0, 0), "           0  0 files");
    EXPECT_EQ(listTotalLine(5, 1), "           5  1 file");
    EXPECT_EQ(listTotalLine(8589934592ull, 2), "  8589934592  2 files");
}

TEST(EntryFormat, JsonEntry) {
    // The seven fraction digits are the ticks below one second, here 1234567.
    EXPECT_EQ(isoFileTime(kUnixEpochAsFileTime + 1700000000ull * kTicks + 1234567), "2023-11-14T22:13:20.1234567Z");
    EXPECT_EQ(jsonString("a\"b\\c\x01\n\xE3\x82\xBD"), "\"a\\\"b\\\\c\\u0001\\u000a\xE3\x82\xBD\"");
    std::string text = "[";
    // The entry is appended to whatever text already holds, and crc prints as eight lowercase hex
    // digits.
    appendJsonEntry(&text, "d\\x", 7, isoFileTime(kUnixEpochAsFileTime), 0x21, true, 0xCBF43926);
    EXPECT_EQ(text, "[{\"name\": \"d\\\\x\", \"size\": 7, \"time\": \"1970-01-01T00:00:00.0000000Z\", "
                    "\"attributes\": \"R..A\", \"crc\": \"cbf43926\"}");
    text.clear();
    // An empty time and a false crc flag both give JSON null.
    appendJsonEntry(&text, "x", 0, std::string(), 0, false, 0);
    EXPECT_NE(text.find("\"time\": null"), std::string::npos);
    EXPECT_NE(text.find("\"crc\": null"), std::string::npos);
}

}  // namespace
