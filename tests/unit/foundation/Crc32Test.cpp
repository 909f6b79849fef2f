// CRC-32: the standard check values and chaining across pieces.
#include "Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t crcOf(const Crc32& crc, const std::string& text, uint32_t previous = 0) {
    return crc.update(reinterpret_cast<const uint8_t*>(text.data()), text.size(), previous);
}

TEST(Crc32, KnownValues) {
    const Crc32 crc;
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crcOf(crc, c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

TEST(Crc32, AllByteValuesAndZeros) {
    const Crc32 crc;
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) {
        bytes[i] = uint8_t(i);
    }
    EXPECT_EQ(crc.update(bytes, sizeof bytes, 0), 0x29058C73u);
    const uint8_t zeros[4] = {};
    EXPECT_EQ(crc.update(zeros, sizeof zeros, 0), 0x2144DF1Cu);
}

TEST(Crc32, EmptyPieceKeepsThePreviousValue) {
    const Crc32 crc;
    for (uint32_t previous : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu}) {
        EXPECT_EQ(crc.update(nullptr, 0, previous), previous);
    }
}

TEST(Crc32, ChainingAtEverySplitPoint) {
    const Crc32 crc;
    const std::string text = "123456789 and some bytes \x83\x5C\xFF\x00 beyond";
    const uint32_t whole = crcOf(crc, text);
    for (size_t split = 0; split <= text.size(); ++split) {
        const uint32_t first = crcOf(crc, text.substr(0, split));
        EXPECT_EQ(crcOf(crc, text.substr(split), first), whole) << "split at " << split;
    }
    // Three pieces, as a file written block by block.
    uint32_t running = 0;
    for (size_t at = 0; at < text.size(); at += 7) {
        running = crcOf(crc, text.substr(at, 7), running);
    }
    EXPECT_EQ(running, whole);
}

// The folding method, where this processor has it, against the table on every length up to its
// minimum and a little beyond, from every alignment of a 16-byte block, then on lengths where the
// four-way and the one-way folds and the table's tail each take a share; chained from a value
// other than 0 too.
TEST(Crc32, FoldingMatchesTheTable) {
    const Crc32 crc;
    if (!crc.folding()) GTEST_SKIP() << "no carry-less multiplication on this processor";
    std::mt19937 random(20240611);
    std::vector<uint8_t> bytes(4096 + 16);
    for (uint8_t& b : bytes) b = uint8_t(random());
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length = 0; length <= 80; ++length) {
            for (uint32_t previous : {0u, 0x9E3779B9u}) {
                EXPECT_EQ(crc.updateByFolding(bytes.data() + start, length, previous),
                          crc.updateByTable(bytes.data() + start, length, previous))
                    << "start " << start << ", length " << length << ", previous " << previous;
            }
        }
    }
    for (size_t length : {127u, 128u, 129u, 143u, 144u, 191u, 1000u, 4095u, 4096u}) {
        EXPECT_EQ(crc.updateByFolding(bytes.data() + 3, length, 0), crc.updateByTable(bytes.data() + 3, length, 0))
            << "length " << length;
    }
    const std::string digits = "123456789";
    std::string repeated;
    for (int i = 0; i < 20; ++i) repeated += digits;
    EXPECT_EQ(crc.updateByFolding(reinterpret_cast<const uint8_t*>(repeated.data()), repeated.size(), 0),
              crc.updateByTable(reinterpret_cast<const uint8_t*>(repeated.data()), repeated.size(), 0));
}

}  // namespace
