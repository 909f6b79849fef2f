// Stage 2: the inverse transform against the rotations sorted by hand and against a naive forward
// transform, and the checks made before any buffer is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "BlockFormat.h"
#include "InverseTransform.h"

namespace {

// Last column of the sorted cyclic rotations, and the row of the text itself.
std::pair<std::vector<uint8_t>, uint32_t> forward(const std::vector<uint8_t>& text) {
    const size_t n = text.size();
    std::vector<uint32_t> rows(n);
    for (uint32_t i = 0; i < n; ++i) rows[i] = i;
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < n; ++k) {
            const uint8_t x = text[(a + k) % n], y = text[(b + k) % n];
            if (x != y) return x < y;
        }
        return false;
    });
    std::vector<uint8_t> last(n);
    uint32_t primary = 0;
    for (uint32_t r = 0; r < n; ++r) {
        last[r] = text[(rows[r] + n - 1) % n];
        if (rows[r] == 0) primary = r;
    }
    return {last, primary};
}

std::vector<uint8_t> invert(const std::vector<uint8_t>& last, uint32_t primary, BlockError* error = nullptr) {
    std::vector<uint8_t> out(last.size());
    std::vector<uint32_t> successor(last.size());
    const BlockError e = inverseTransform(out.data(), last.data(), successor.data(), uint32_t(last.size()), primary);
    if (error) *error = e;
    return out;
}

TEST(InverseTransform, Banana) {
    const std::string last = "annb$aa";
    BlockError error;
    const std::vector<uint8_t> out = invert(std::vector<uint8_t>(last.begin(), last.end()), 4, &error);
    EXPECT_EQ(error, BlockError::none);
    EXPECT_EQ(std::string(out.begin(), out.end()), "banana$");
}

TEST(InverseTransform, SingleByte) {
    EXPECT_EQ(invert({0x7E}, 0), std::vector<uint8_t>{0x7E});
}

TEST(InverseTransform, InvertsTheForwardTransform) {
    std::mt19937 rng(2024);
    std::vector<std::vector<uint8_t>> texts = {
        {'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'},
        std::vector<uint8_t>(50, 0xFF),
        {0, 255, 0, 255, 0},
    };
    for (int i = 0; i < 30; ++i) {
        std::vector<uint8_t> t(1 + rng() % 300);
        const uint32_t alphabet = 1 + rng() % 256;
        for (uint8_t& c : t) c = uint8_t(rng() % alphabet);
        texts.push_back(t);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [last, primary] = forward(texts[i]);
        // A periodic text has equal rotations; any of their rows restores a rotation of itself that
        // equals the text, so the round trip holds for every choice the sort made.
        EXPECT_EQ(invert(last, primary), texts[i]);
        // In place: the block decoder may hand the same buffer in as source and destination.
        std::vector<uint8_t> inPlace = last;
        std::vector<uint32_t> successor(last.size());
        ASSERT_EQ(inverseTransform(inPlace.data(), inPlace.data(), successor.data(), uint32_t(last.size()), primary),
                  BlockError::none);
        EXPECT_EQ(inPlace, texts[i]);
    }
}

TEST(InverseTransform, RejectsBadIndexOrLengthBeforeTouchingBuffers) {
    struct Case {
        uint32_t n;
        uint32_t primary;
        BlockError expected;
    } cases[] = {
        {4, 4, BlockError::corrupt},
        {4, 0xFFFFFFFF, BlockError::corrupt},
        {1, 1, BlockError::corrupt},
        {qzf::kMaxTransformBytes + 1, 0, BlockError::tooLarge},
        {0xFFFFFFFF, 0, BlockError::tooLarge},
        {0, 0, BlockError::none},
        {0, 7, BlockError::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // One-byte buffers: any use of them for n > 1 is an overflow the sanitizer reports.
        uint8_t destination = 0xAA, source = 0x55;
        uint32_t successor = 0x12345678;
        EXPECT_EQ(inverseTransform(&destination, &source, &successor, c.n, c.primary), c.expected);
        EXPECT_EQ(destination, 0xAA);
        EXPECT_EQ(successor, 0x12345678u);
    }
}

}  // namespace
