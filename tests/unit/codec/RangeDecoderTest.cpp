// Range decoder: start and normalisation on hand-made streams, the value shapes against streams
// written decision by decision, reads past the stream and past the buffer, and the interval
// invariant on arbitrary bytes with any weight and shift.
#include <gtest/gtest.h>

#include <random>

#include "CodecTestSupport.h"
#include "RangeDecoder.h"

using codectest::DecisionWriter;

namespace {

ByteSource sourceOf(const std::vector<uint8_t>& bytes) {
    return ByteSource(bytes.data(), uint32_t(bytes.size()), bytes.data() + bytes.size());
}

TEST(RangeDecoder, FirstDecisionNormalisesThreeTimes) {
    const std::vector<uint8_t> stream = {0x5A, 0x80, 0x00, 0x00, 0x00};
    RangeDecoder decoder(sourceOf(stream));
    decoder.start();
    EXPECT_EQ(decoder.low(), 0x40u);
    EXPECT_EQ(decoder.range(), 0x80u);
    rc::ModelEntry entry = rc::kModelStart;
    EXPECT_EQ(decoder.decodeBit(&entry, 5), 1u);
    EXPECT_EQ(decoder.low(), 0u);
    EXPECT_EQ(decoder.range(), 0x40000000u);
    EXPECT_EQ(entry, 1984);
    EXPECT_EQ(decoder.source().position(), 5u);
}

TEST(RangeDecoder, ZeroStreamDecidesZero) {
    const std::vector<uint8_t> stream = {0xFF, 0x00, 0x00, 0x00, 0x00};
    RangeDecoder decoder(sourceOf(stream));
    decoder.start();
    rc::ModelEntry entry = rc::kModelStart;
    EXPECT_EQ(decoder.decodeBit(&entry, 5), 0u);
    EXPECT_EQ(entry, 2048 + (2048 >> 5));
}

// start() takes its two bytes only within the stream's size; normalisation then reads on into
// whatever follows in the buffer.
TEST(RangeDecoder, StartRespectsStreamSizeThenReadsOn) {
    const std::vector<uint8_t> buffer = {0x11, 0xF0, 0x80, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        uint32_t size;
        size_t positionAfterStart;
        uint32_t low;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0x78}, {7, 2, 0x78}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RangeDecoder decoder(ByteSource(buffer.data(), c.size, buffer.data() + buffer.size()));
        decoder.start();
        EXPECT_EQ(decoder.source().position(), c.positionAfterStart);
        EXPECT_EQ(decoder.low(), c.low);
        decoder.decodeDirectBit();
        EXPECT_EQ(decoder.source().position(), c.positionAfterStart + 3);
    }
}

TEST(RangeDecoder, BytesBeyondTheBufferReadAsZero) {
    // The stream is the last two bytes of its buffer; ASan flags any read past them.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[2]{0x00, 0xFE});
    RangeDecoder decoder(ByteSource(buffer.get(), 2, buffer.get() + 2));
    decoder.start();
    EXPECT_EQ(decoder.low(), 0x7Fu);
    for (int i = 0; i < 100; ++i) decoder.decodeDirectBit();
    EXPECT_GT(decoder.source().position(), 2u);
    // low = 0x7F over range 0x80 then zeros: the code value sits just below the top, so the first
    // direct bits are ones and every later one a zero once the fraction is used up.
    RangeDecoder again(ByteSource(buffer.get(), 2, buffer.get() + 2));
    again.start();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(again.decodeDirectBit(), 1u) << i;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(again.decodeDirectBit(), 0u) << i;
}

// Each gamma value is followed by a marker tree value, so a shape that reads one direct bit too
// many or too few shows up as a wrong marker.
TEST(RangeDecoder, GammaValuesRoundTrip) {
    const uint32_t values[] = {0,          1,          2,          3,         4,         7,
                               8,          63,         64,         1000,      65535,     0x7FFFFFFF,
                               0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t limit : {32u}) {
        DecisionWriter writer;
        rc::ModelEntry gammaW[32], treeW[256];
        std::fill(std::begin(gammaW), std::end(gammaW), rc::kModelStart);
        std::fill(std::begin(treeW), std::end(treeW), rc::kModelStart);
        for (size_t k = 0; k < std::size(values); ++k) {
            writer.gamma(gammaW, limit, 4, values[k]);
            writer.tree(treeW, 8, 5, uint32_t(k * 37 + 11) & 255);
        }
        const std::vector<uint8_t> stream = writer.finish();
        RangeDecoder decoder(sourceOf(stream));
        decoder.start();
        rc::ModelEntry gammaR[32], treeR[256];
        std::fill(std::begin(gammaR), std::end(gammaR), rc::kModelStart);
        std::fill(std::begin(treeR), std::end(treeR), rc::kModelStart);
        for (size_t k = 0; k < std::size(values); ++k) {
            EXPECT_EQ(decoder.decodeGamma(gammaR, limit, 4), values[k]);
            EXPECT_EQ(decoder.decodeTree(treeR, 8, 5), uint32_t(k * 37 + 11) & 255) << k;
        }
        EXPECT_TRUE(std::equal(std::begin(gammaR), std::end(gammaR), std::begin(gammaW)));
        EXPECT_FALSE(decoder.failed());
    }
}

// 0 and 1 take no direct bit, 2 and 3 exactly one: a direct bit that follows tells them apart.
TEST(RangeDecoder, GammaSmallValuesUseTheRightNumberOfDirectBits) {
    struct Case {
        uint32_t value;
        uint32_t prefixDecisions;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        for (uint32_t marker : {0u, 1u}) {
            DecisionWriter writer;
            rc::ModelEntry w[32];
            std::fill(std::begin(w), std::end(w), rc::kModelStart);
            writer.gamma(w, 32, 5, c.value);
            writer.directBit(marker);
            writer.directBit(marker ^ 1);
            const std::vector<uint8_t> stream = writer.finish();
            RangeDecoder decoder(sourceOf(stream));
            decoder.start();
            rc::ModelEntry r[32];
            std::fill(std::begin(r), std::end(r), rc::kModelStart);
            EXPECT_EQ(decoder.decodeGamma(r, 32, 5), c.value);
            EXPECT_EQ(decoder.decodeDirectBit(), marker);
            EXPECT_EQ(decoder.decodeDirectBit(), marker ^ 1);
            uint32_t touched = 0;
            for (rc::ModelEntry e : r) touched += e != rc::kModelStart;
            EXPECT_EQ(touched, c.prefixDecisions) << c.value;
        }
    }
}

TEST(RangeDecoder, MixedShapesRoundTripForEveryRegularWeight) {
    std::mt19937 rng(12345);
    for (uint32_t weight = 0; weight <= 4; ++weight) {
        SCOPED_TRACE(weight);
        std::vector<uint32_t> trees, gammas;
        for (int i = 0; i < 300; ++i) {
            trees.push_back(uint32_t(rng() & 255));
            gammas.push_back(uint32_t(rng() >> (rng() % 32)));
        }
        rc::ModelEntry a[256], b[256], ga[32], gb[32];
        auto reset = [&] {
            std::fill(std::begin(a), std::end(a), rc::kModelStart);
            std::fill(std::begin(b), std::end(b), rc::kModelStart);
            std::fill(std::begin(ga), std::end(ga), rc::kModelStart);
            std::fill(std::begin(gb), std::end(gb), rc::kModelStart);
        };
        reset();
        DecisionWriter writer;
        for (size_t i = 0; i < trees.size(); ++i) {
            writer.treeMixed(a, b, 8, 4, 6, weight, trees[i]);
            // The gamma prefix with two mixed models, written bit by bit.
            uint32_t n = 0;
            while (n < 32 && (uint64_t(1) << n) <= gammas[i]) ++n;
            for (uint32_t p = 0; p <= n && p < 32; ++p) {
                const uint32_t bit = p == n ? 1 : 0;
                writer.bitWithProbability(rc::mix(ga[p], gb[p], weight), bit);
                rc::adapt(ga[p], bit, 3);
                rc::adapt(gb[p], bit, 7);
            }
            for (uint32_t p = n - 1; n >= 2 && p-- > 0;) writer.directBit((gammas[i] >> p) & 1);
        }
        const std::vector<uint8_t> stream = writer.finish();
        reset();
        RangeDecoder decoder(sourceOf(stream));
        decoder.start();
        for (size_t i = 0; i < trees.size(); ++i) {
            if (weight == 2) {
                ASSERT_EQ(decoder.decodeTreeAveraged(a, b, 8, 4, 6), trees[i]) << i;
            } else {
                ASSERT_EQ(decoder.decodeTreeMixed(a, b, 8, 4, 6, weight), trees[i]) << i;
            }
            ASSERT_EQ(decoder.decodeGammaMixed(ga, gb, 32, 3, 7, weight), gammas[i]) << i;
        }
    }
}

TEST(RangeDecoder, AveragedEqualsMixedWithWeightTwo) {
    std::mt19937 rng(777);
    std::vector<uint8_t> stream(4000);
    for (uint8_t& byte : stream) byte = uint8_t(rng());
    rc::ModelEntry a1[256], b1[256], a2[256], b2[256];
    std::fill(std::begin(a1), std::end(a1), rc::kModelStart);
    std::fill(std::begin(b1), std::end(b1), 1000);
    std::copy(std::begin(a1), std::end(a1), a2);
    std::copy(std::begin(b1), std::end(b1), b2);
    RangeDecoder mixed(sourceOf(stream)), averaged(sourceOf(stream));
    mixed.start();
    averaged.start();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(mixed.decodeTreeMixed(a1, b1, 8, 5, 2, 2), averaged.decodeTreeAveraged(a2, b2, 8, 5, 2));
    }
    EXPECT_TRUE(std::equal(std::begin(a1), std::end(a1), a2));
    EXPECT_TRUE(std::equal(std::begin(b1), std::end(b1), b2));
}

// Any bytes, any weight 0-15 and any shift 0-15 keep low below a non-zero range after every
// decision, so normalisation always ends and the width never collapses.
TEST(RangeDecoder, IntervalStaysValidOnArbitraryInput) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> stream(64 + rng() % 512);
        for (uint8_t& byte : stream) byte = uint8_t(rng() % 3 == 0 ? 0xFF : rng());
        RangeDecoder decoder(sourceOf(stream));
        decoder.start();
        rc::ModelEntry a[256], b[256];
        for (auto& e : a) e = rc::ModelEntry(rng() % 4097);
        for (auto& e : b) e = rc::ModelEntry(rng() % 4097);
        for (int i = 0; i < 3000; ++i) {
            const uint32_t weight = uint32_t(rng() % 16), shiftA = uint32_t(rng() % 16), shiftB = uint32_t(rng() % 16);
            switch (rng() % 4) {
                case 0: decoder.decodeTreeMixed(a, b, 8, shiftA, shiftB, weight); break;
                case 1: decoder.decodeGammaMixed(a, b, 32, shiftA, shiftB, weight); break;
                case 2: decoder.decodeTree(a, 8, shiftA); break;
                default: decoder.decodeDirectBit(); break;
            }
            ASSERT_GT(decoder.range(), 0u);
            ASSERT_LT(decoder.low(), decoder.range());
            for (rc::ModelEntry e : a) ASSERT_LE(e, 4096);
        }
        EXPECT_FALSE(decoder.failed());
    }
}

}  // namespace
