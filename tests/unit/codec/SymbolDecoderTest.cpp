// Stage 1: symbol streams written decision by decision for chosen parameter words, checking the
// move-to-front step, run lengths, the order-1 context and the limits on runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CodecTestSupport.h"
#include "SymbolDecoder.h"

using codectest::DecisionWriter;

namespace {

struct Token {
    uint32_t symbol;
    uint32_t run;  // ignored when the word has runs off
};

// Writes the tokens as the decoder expects them under word p, tracking the context byte (the last
// value produced, move-to-front applied) for the order-1 rows.
std::vector<uint8_t> writeTokens(uint32_t p, const std::vector<Token>& tokens) {
    const SymbolParams params = SymbolParams::fromWord(p);
    std::unique_ptr<SymbolModels> m(new SymbolModels());
    SymbolParams all = params;
    all.symbolMixing = 1;  // reset every table whatever the word says
    m->reset(all);
    uint8_t list[256];
    for (int i = 0; i < 256; ++i) list[i] = uint8_t(i);
    uint32_t context = 0;
    DecisionWriter w;
    for (const Token& t : tokens) {
        if (params.symbolMixing == 0) {
            w.tree(m->symbol0, 8, params.symbolShiftA, t.symbol);
        } else {
            w.treeMixed(m->symbol0, m->symbol1[context], 8, params.symbolShiftA, params.symbolShiftB,
                        params.symbolMixing, t.symbol);
        }
        if (params.runs) {
            if (params.runMixing == 0) {
                w.gamma(m->run0, 32, params.runShiftA, t.run);
            } else {
                // Mixed gamma prefix, then the plain direct bits.
                uint32_t n = 0;
                while (n < 32 && (uint64_t(1) << n) <= t.run) ++n;
                for (uint32_t i = 0; i <= n && i < 32; ++i) {
                    const uint32_t bit = i == n ? 1 : 0;
                    w.bitWithProbability(rc::mix(m->run0[i], m->run1[context][i], params.runMixing), bit);
                    rc::adapt(m->run0[i], bit, params.runShiftA);
                    rc::adapt(m->run1[context][i], bit, params.runShiftB);
                }
                for (uint32_t i = n - 1; n >= 2 && i-- > 0;) w.directBit((t.run >> i) & 1);
            }
        }
        uint8_t value = uint8_t(t.symbol);
        if (params.moveToFront) {
            const uint32_t rank = (t.symbol + (params.runs ? 1 : 0)) & 255;
            value = list[rank];
            std::rotate(list, list + rank, list + rank + 1);
        }
        context = value;
    }
    return w.finish();
}

struct Decoded {
    BlockError error;
    std::vector<uint8_t> bytes;
};

// Decodes n bytes from a stream laid in a record-sized buffer (zeros after it), into an exactly
// sized destination.
Decoded decode(const std::vector<uint8_t>& stream, uint32_t n, uint32_t p) {
    codectest::Buffers b;
    std::copy(stream.begin(), stream.end(), b.record.get());
    std::vector<uint8_t> out(n);
    const ByteSource source(b.record.get(), uint32_t(stream.size()), b.record.get() + qzf::kRecordBufferBytes);
    const BlockError error = decodeSymbols(out.data(), source, n, p, *b.models);
    return {error, out};
}

TEST(SymbolDecoder, WorkedExampleStream) {
    // Symbol stream of the abracadabra record, followed in the buffer by its match stream.
    const std::vector<uint8_t> record = {0x00, 0x71, 0x59, 0x61, 0xbd, 0x84, 0xcf, 0x3d, 0x1c, 0x8b,
                                         0x22, 0x5f, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x05, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    codectest::Buffers b;
    std::copy(record.begin(), record.end(), b.record.get());
    std::vector<uint8_t> out(22);
    const ByteSource source(b.record.get(), 19, b.record.get() + qzf::kRecordBufferBytes);
    ASSERT_EQ(decodeSymbols(out.data(), source, 22, qzf::kFixedModelParams, *b.models), BlockError::none);
    EXPECT_EQ(out, codectest::bytesOf("rrddaarrccaaaaaaaabbbb"));
}

TEST(SymbolDecoder, IgnoredBitsOfTheWordChangeNothing) {
    const std::vector<Token> tokens = {{97, 3}, {1, 0}, {255, 1}, {7, 0}, {0, 5}};
    const std::vector<uint8_t> stream = writeTokens(0x11005600, tokens);
    const Decoded plain = decode(stream, 14, 0x11005600);
    ASSERT_EQ(plain.error, BlockError::none);
    for (uint32_t noise : {0x02000000u, 0x0C000000u, 0xE0000000u, 0xEE000000u}) {
        const Decoded other = decode(stream, 14, 0x11005600 | noise);
        EXPECT_EQ(other.error, BlockError::none);
        EXPECT_EQ(other.bytes, plain.bytes) << std::hex << noise;
    }
}

TEST(SymbolDecoder, SymbolsRanksAndRuns) {
    const uint32_t kMtfRuns = 0x11005600, kMtfOnly = 0x10005600, kRunsOnly = 0x01005600,
                   kNeither = 0x00005600;
    struct Case {
        const char* name;
        uint32_t p;
        std::vector<Token> tokens;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"rank0 is symbol 255", kMtfRuns, {{255, 0}}, {0}},
        {"symbol 0 is rank 1", kMtfRuns, {{0, 0}}, {1}},
        {"front moves", kMtfRuns, {{0, 0}, {255, 0}, {0, 0}}, {1, 1, 0}},
        {"run of three", kMtfRuns, {{1, 2}, {255, 1}}, {2, 2, 2, 2, 2}},
        {"rank 255 wraps", kMtfRuns, {{254, 0}, {255, 0}}, {255, 255}},
        {"negative run still moves to front", kMtfRuns, {{5, 0x80000000}, {255, 0}}, {6}},
        {"many negative runs", kMtfRuns,
         {{9, 0xFFFFFFFF}, {9, 0x80000000}, {9, 0x90000000}, {9, 0x80000001}, {255, 0}}, {7}},
        {"rank without shift", kMtfOnly, {{0, 0}, {3, 0}, {1, 0}, {1, 0}}, {0, 3, 0, 3}},
        {"plain bytes", kNeither, {{'x', 0}, {'y', 0}, {'x', 0}}, {'x', 'y', 'x'}},
        {"bytes with repeats", kRunsOnly, {{'a', 1}, {'b', 0}, {'c', 2}}, {'a', 'a', 'b', 'c', 'c', 'c'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(writeTokens(c.p, c.tokens), uint32_t(c.expected.size()), c.p);
        EXPECT_EQ(d.error, BlockError::none);
        EXPECT_EQ(d.bytes, c.expected);
    }
}

// Order-1 rows follow the last byte produced; a decoder that picks the row from the symbol, from
// the byte after the move-to-front step of the next symbol, or a stale row, decodes other values.
TEST(SymbolDecoder, OrderOneModelsFollowTheContextByte) {
    std::mt19937 rng(99);
    for (uint32_t symbolMixing : {1u, 2u, 3u, 4u, 0u}) {
        for (uint32_t runMixing : {0u, 1u, 4u}) {
            for (uint32_t flags : {0x00000000u, 0x01000000u, 0x10000000u, 0x11000000u}) {
                const uint32_t p = flags | (symbolMixing << 20) | (runMixing << 16) | 0x4537;
                SCOPED_TRACE(testing::Message() << std::hex << p);
                std::vector<Token> tokens;
                uint32_t total = 0;
                for (int i = 0; i < 400; ++i) {
                    const uint32_t run = (flags & 0x01000000u) ? rng() % 4 : 0;
                    tokens.push_back({rng() % 4 == 0 ? uint32_t(rng() & 255) : uint32_t(rng() % 3), run});
                    total += (flags & 0x01000000u) ? run + 1 : 1;
                }
                const Decoded d = decode(writeTokens(p, tokens), total, p);
                ASSERT_EQ(d.error, BlockError::none);
                // Replay the tokens to the expected bytes.
                uint8_t list[256];
                for (int i = 0; i < 256; ++i) list[i] = uint8_t(i);
                std::vector<uint8_t> expected;
                for (const Token& t : tokens) {
                    uint8_t v = uint8_t(t.symbol);
                    if (flags & 0x10000000u) {
                        const uint32_t rank = (t.symbol + ((flags & 0x01000000u) ? 1 : 0)) & 255;
                        v = list[rank];
                        std::rotate(list, list + rank, list + rank + 1);
                    }
                    expected.insert(expected.end(), (flags & 0x01000000u) ? t.run + 1 : 1, v);
                }
                ASSERT_EQ(d.bytes, expected);
            }
        }
    }
}

TEST(SymbolDecoder, EmptyOutputWritesNothing) {
    codectest::Buffers b;
    uint8_t canary = 0xC3;
    const ByteSource source(b.record.get(), 0, b.record.get() + qzf::kRecordBufferBytes);
    EXPECT_EQ(decodeSymbols(&canary, source, 0, qzf::kFixedModelParams, *b.models), BlockError::none);
    EXPECT_EQ(canary, 0xC3);
}

TEST(SymbolDecoder, RejectsRunsBeyondTheOutput) {
    struct Case {
        const char* name;
        std::vector<Token> tokens;
        uint32_t n;
        BlockError expected;
    } cases[] = {
        {"run ends exactly at N", {{0, 2}, {3, 1}}, 5, BlockError::none},
        {"run one past N", {{0, 2}, {3, 2}}, 5, BlockError::corrupt},
        {"first run past N", {{0, 5}}, 5, BlockError::corrupt},
        {"r + 1 would wrap to 2^31", {{0, 0x7FFFFFFF}}, 5, BlockError::corrupt},
        {"largest run", {{0, 0x7FFFFFFF}}, qzf::kMaxTransformBytes, BlockError::corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(writeTokens(qzf::kFixedModelParams, c.tokens), c.n, qzf::kFixedModelParams).error,
                  c.expected);
    }
}

// Zeros decide every bit 0: symbol 0 with a full gamma prefix and all-zero direct bits, i.e. a run
// of 2^31, negative, for ever. The record buffer behind the stream is zero as well.
TEST(SymbolDecoder, EndlessNegativeRunsEndAsCorrupt) {
    for (uint32_t p : {0x11005600u, 0x01005600u, 0x01445566u, 0x11F0F000u}) {
        SCOPED_TRACE(p);
        const std::vector<uint8_t> zeros(19, 0);
        EXPECT_EQ(decode(zeros, 10, p).error, BlockError::corrupt);
        EXPECT_EQ(decode({}, qzf::kMaxTransformBytes, p).error, BlockError::corrupt);
    }
}

TEST(SymbolDecoder, OversizedOutputIsRefusedBeforeDecoding) {
    codectest::Buffers b;
    const ByteSource source(b.record.get(), 0, b.record.get() + qzf::kRecordBufferBytes);
    EXPECT_EQ(decodeSymbols(b.symbols.get(), source, qzf::kMaxTransformBytes + 1, qzf::kFixedModelParams,
                            *b.models),
              BlockError::tooLarge);
}

}  // namespace
