// Range encoder against the range decoder: every value shape, with every regular weight and shift,
// decoded from a buffer whose bytes after the stream are garbage (the decoder reads on past a
// stream's end, so a short flush would show).
#include <gtest/gtest.h>

#include "EncoderTestData.h"

#include <algorithm>
#include <random>

#include "RangeDecoder.h"
#include "RangeEncoder.h"

namespace {

enum class Op { bit, direct, tree, treeMixed, treeAveraged, gamma, gammaMixed };

struct Step {
    Op op;
    uint32_t bits;     // tree size, or gamma limit
    uint32_t shiftA;
    uint32_t shiftB;
    uint32_t weight;
    uint32_t value;
    uint32_t slot;     // which model row the step uses
};

struct Models {
    rc::ModelEntry a[4][256];
    rc::ModelEntry b[4][256];
    Models() {
        for (auto& row : a) std::fill(row, row + 256, rc::kModelStart);
        for (auto& row : b) std::fill(row, row + 256, rc::kModelStart);
    }
};

uint32_t randomGammaValue(encodertest::Rng& rng, uint32_t limit) {
    // Values whose bit length the limit covers, biased to small ones and the edges.
    const uint32_t length = rng() % (limit + 1);
    if (length < 2) return length;
    const uint32_t top = 1u << (length - 1);
    return top + (rng() & (top - 1));
}

std::vector<Step> randomProgram(encodertest::Rng& rng, size_t count) {
    std::vector<Step> steps;
    for (size_t i = 0; i < count; ++i) {
        Step s{};
        s.op = Op(rng() % 7);
        s.shiftA = 1 + rng() % 15;
        s.shiftB = 1 + rng() % 15;
        s.weight = rng() % 5;
        s.slot = rng() % 4;
        switch (s.op) {
        case Op::bit:
        case Op::direct:
            // Skewed values so that the models run to their extremes and carries happen.
            s.value = (rng() % 8 == 0) ? 1 : 0;
            break;
        case Op::tree:
        case Op::treeMixed:
        case Op::treeAveraged:
            s.bits = 1 + rng() % 8;
            s.value = (rng() % 4 == 0) ? (rng() & ((1u << s.bits) - 1)) : 0;
            break;
        case Op::gamma:
        case Op::gammaMixed:
            s.bits = (rng() % 2) ? 32 : 1 + rng() % 32;
            s.value = randomGammaValue(rng, s.bits);
            break;
        }
        steps.push_back(s);
    }
    return steps;
}

void encodeProgram(const std::vector<Step>& steps, Models& m, std::vector<uint8_t>& out) {
    RangeEncoder e(out);
    for (const Step& s : steps) {
        rc::ModelEntry* a = m.a[s.slot];
        rc::ModelEntry* b = m.b[s.slot];
        switch (s.op) {
        case Op::bit: e.encodeBit(&a[0], s.value, s.shiftA); break;
        case Op::direct: e.encodeDirectBit(s.value); break;
        case Op::tree: e.encodeTree(a, s.bits, s.shiftA, s.value); break;
        case Op::treeMixed: e.encodeTreeMixed(a, b, s.bits, s.shiftA, s.shiftB, s.weight, s.value); break;
        case Op::treeAveraged: e.encodeTreeAveraged(a, b, s.bits, s.shiftA, s.shiftB, s.value); break;
        case Op::gamma: e.encodeGamma(a, s.bits, s.shiftA, s.value); break;
        case Op::gammaMixed: e.encodeGammaMixed(a, b, s.bits, s.shiftA, s.shiftB, s.weight, s.value); break;
        }
    }
    e.flush();
}

uint32_t decodeStep(RangeDecoder& d, const Step& s, Models& m) {
    rc::ModelEntry* a = m.a[s.slot];
    rc::ModelEntry* b = m.b[s.slot];
    switch (s.op) {
    case Op::bit: return d.decodeBit(&a[0], s.shiftA);
    case Op::direct: return d.decodeDirectBit();
    case Op::tree: return d.decodeTree(a, s.bits, s.shiftA);
    case Op::treeMixed: return d.decodeTreeMixed(a, b, s.bits, s.shiftA, s.shiftB, s.weight);
    case Op::treeAveraged: return d.decodeTreeAveraged(a, b, s.bits, s.shiftA, s.shiftB);
    case Op::gamma: return d.decodeGamma(a, s.bits, s.shiftA);
    case Op::gammaMixed: return d.decodeGammaMixed(a, b, s.bits, s.shiftA, s.shiftB, s.weight);
    }
    return 0;
}

// Decodes with the given filler after the stream; checks values, final models and that the
// decoder read no further than the stream's own bytes.
void expectDecodes(const std::vector<Step>& steps, const std::vector<uint8_t>& stream,
                   const Models& encoded, uint8_t filler, uint32_t seed) {
    std::vector<uint8_t> buffer(stream);
    buffer.resize(stream.size() + 64, filler);
    RangeDecoder d(ByteSource(buffer.data(), uint32_t(stream.size()), buffer.data() + buffer.size()));
    d.start();
    Models m;
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(decodeStep(d, steps[i], m), steps[i].value)
            << "seed " << seed << " step " << i << " op " << int(steps[i].op) << " filler " << int(filler);
    }
    EXPECT_FALSE(d.failed()) << "seed " << seed;
    EXPECT_LE(d.source().position(), stream.size()) << "seed " << seed;
    EXPECT_EQ(0, std::memcmp(&m, &encoded, sizeof m)) << "models differ, seed " << seed;
}

}  // namespace

TEST(RangeEncoder, RandomProgramsOfEveryShapeRoundTrip) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        encodertest::Rng rng(seed);
        const auto steps = randomProgram(rng, 50 + rng() % 3000);
        Models m;
        std::vector<uint8_t> stream;
        encodeProgram(steps, m, stream);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0], 0) << "the skipped byte, seed " << seed;
        for (uint8_t filler : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x5C)}) {
            expectDecodes(steps, stream, m, filler, seed);
        }
    }
}

// Decisions at the probability extremes push the interval bottom into long runs of 0xFF bytes,
// which a later carry must turn into 0x00 and increment the byte before them.
TEST(RangeEncoder, CarriesThroughLongRunsOfFullBytes) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        encodertest::Rng rng(seed);
        std::vector<uint8_t> stream;
        std::vector<std::pair<uint32_t, uint32_t>> decisions;  // probability, bit
        {
            RangeEncoder e(stream);
            for (int i = 0; i < 20000; ++i) {
                const uint32_t q = (rng() % 2) ? 1 + rng() % 8 : 4095 - rng() % 8;
                const uint32_t bit = (rng() % 16 == 0) ? (q < 2048 ? 0u : 1u) : (q < 2048 ? 1u : 0u);
                decisions.emplace_back(q, bit);
                e.encodeWithProbability(q, bit);
            }
            e.flush();
        }
        std::vector<uint8_t> buffer(stream);
        buffer.resize(stream.size() + 8, 0xFF);
        RangeDecoder d(ByteSource(buffer.data(), uint32_t(stream.size()), buffer.data() + buffer.size()));
        d.start();
        for (size_t i = 0; i < decisions.size(); ++i) {
            ASSERT_EQ(d.decodeWithProbability(decisions[i].first), decisions[i].second)
                << "seed " << seed << " decision " << i;
        }
    }
}

TEST(RangeEncoder, GammaEdgeValues) {
    const uint32_t values[] = {0, 1, 2, 3, 4, 63, 64, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 5, 0};
    std::vector<Step> steps;
    for (uint32_t v : values) steps.push_back(Step{Op::gamma, 32, 6, 0, 0, v, 0});
    for (uint32_t v : values) steps.push_back(Step{Op::gammaMixed, 32, 4, 7, 3, v, 1});
    Models m;
    std::vector<uint8_t> stream;
    encodeProgram(steps, m, stream);
    expectDecodes(steps, stream, m, 0xA5, 0);
}

TEST(RangeEncoder, NoDecisionLeavesTheStreamEmpty) {
    std::vector<uint8_t> stream;
    RangeEncoder e(stream);
    e.flush();
    EXPECT_TRUE(stream.empty());
}
