// The compiled-in CP932 table against the C library's converter it was made from: every one- and
// two-byte text, and seeded random texts with the converter's own handling of undecodable bytes
// (each becomes U+FFFD by itself, the next byte starts afresh).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>

#include "Cp932Decode.h"

namespace {

// The converter's reading, as the programs read CP932 before the table: false when it refuses the
// text; with replace, each refused byte becomes U+FFFD and the rest is converted.
bool convertWithLibrary(const std::string& in, std::string* out, bool replace) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no CP932 converter";
        return false;
    }
    out->clear();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool converted = true;
    while (srcLeft > 0) {
        char buffer[256];
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(converter, &src, &srcLeft, &dst, &dstLeft);
        out->append(buffer, size_t(dst - buffer));
        if (result != size_t(-1) || errno == E2BIG) continue;
        if (!replace) {
            converted = false;
            break;
        }
        out->append("\xEF\xBF\xBD");
        ++src;
        --srcLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return converted;
}

void expectSameAsLibrary(const std::string& text) {
    std::string expected;
    std::string actual;
    const bool strict = convertWithLibrary(text, &expected, false);
    ASSERT_EQ(qza::decodeCp932(text, &actual, false), strict) << testing::PrintToString(text);
    if (strict) {
        ASSERT_EQ(actual, expected) << testing::PrintToString(text);
    }
    convertWithLibrary(text, &expected, true);
    ASSERT_TRUE(qza::decodeCp932(text, &actual, true));
    ASSERT_EQ(actual, expected) << testing::PrintToString(text);
}

TEST(Cp932Decode, EveryOneAndTwoByteTextAsTheLibraryReadsIt) {
    for (int first = 0; first < 256; ++first) {
        expectSameAsLibrary(std::string(1, char(first)));
        for (int second = 0; second < 256; ++second) {
            expectSameAsLibrary(std::string{char(first), char(second)});
        }
    }
}

TEST(Cp932Decode, RandomTextsAsTheLibraryReadsThem) {
    const uint32_t seed = 20261213;
    std::mt19937 random(seed);
    // Mostly lead bytes and trail bytes, so that characters, cut characters and strays all occur.
    const std::string alphabet = "\x81\x82\x83\x88\x89\x9F\xE0\xEA\xED\xEE\xFA\xFC\x40\x5C\x7E\x7F\x80\xA0\xA1\xDF\xFD\xFE" "a";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t length = random() % 12;
        for (size_t i = 0; i < length; ++i) {
            text.push_back(random() % 4 == 0 ? char(random() % 256) : alphabet[random() % alphabet.size()]);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        expectSameAsLibrary(text);
    }
}

TEST(Cp932Decode, KnownCharacters) {
    // 表 (0x95 0x5C: a trail byte with the backslash value), half-width ｱ, the yen-looking 0x5C.
    std::string utf8;
    ASSERT_TRUE(qza::decodeCp932("\x95\x5C\xB1\x5C", &utf8, false));
    EXPECT_EQ(utf8, "表ｱ\\");
}

}  // namespace
