// Stage 3: match streams written decision by decision, checking the overlapping copy, the position
// table carried from earlier blocks, and every limit on lengths and sources. The output buffer has
// exactly the reader's size, so any step outside it is a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "CodecTestSupport.h"
#include "MatchExpander.h"

using codectest::DecisionWriter;

namespace {

// Alternating gamma values: literal run, match (length - 64), literal run, ...
std::vector<uint8_t> writeLengths(const std::vector<uint32_t>& values) {
    rc::ModelEntry literal[32], match[32];
    std::fill(std::begin(literal), std::end(literal), rc::kModelStart);
    std::fill(std::begin(match), std::end(match), rc::kModelStart);
    DecisionWriter w;
    for (size_t i = 0; i < values.size(); ++i) w.gamma(i % 2 == 0 ? literal : match, 32, 6, values[i]);
    return w.finish();
}

struct Stage3 {
    codectest::Buffers b;

    BlockError run(const std::string& literals, const std::vector<uint32_t>& lengths, uint32_t l) {
        std::copy(literals.begin(), literals.end(), b.transform.get());
        const std::vector<uint8_t> stream = writeLengths(lengths);
        std::copy(stream.begin(), stream.end(), b.record.get());
        const ByteSource source(b.record.get(), uint32_t(stream.size()), b.record.get() + qzf::kRecordBufferBytes);
        return expandMatches(b.output.get(), b.transform.get(), uint32_t(literals.size()), source, l,
                             b.positions.get());
    }
    std::string output(uint32_t l) const { return std::string(b.output.get(), b.output.get() + l); }
    uint32_t entry(char older, char newer) const {
        return b.positions[(uint32_t(uint8_t(older)) << 8) | uint8_t(newer)];
    }
};

TEST(MatchExpander, OverlappingMatchRepeatsItsOwnOutput) {
    Stage3 s;
    ASSERT_EQ(s.run("abab", {4, 0}, 68), BlockError::none);
    std::string expected;
    for (int i = 0; i < 34; ++i) expected += "ab";
    EXPECT_EQ(s.output(68), expected);
    EXPECT_EQ(s.entry('a', 'b'), 66u);
    EXPECT_EQ(s.entry('b', 'a'), 67u);
    EXPECT_EQ(s.b.positions[0], 0u);                          // context 0 saw the first byte
    EXPECT_EQ(s.b.positions[uint8_t('a')], 1u);               // context (0, a)
}

TEST(MatchExpander, ExpandsLiteralsAndMatches) {
    struct Case {
        const char* name;
        std::string literals;
        std::vector<uint32_t> lengths;
        std::string expected;
    } cases[] = {
        {"one literal run", "hello", {5}, "hello"},
        {"source one byte behind", "xyyy", {4, 1}, "xyyy" + std::string(65, 'y')},
        // After "abcab" the context (a, b) was last followed at position 2, so the match copies
        // "cab..." from there: a period-3 repeat.
        {"match then literals", "abcab" "Z", {5, 0, 1}, [] {
             std::string t = "abcab";
             while (t.size() < 69) t += t[t.size() - 3];
             return t + "Z";
         }()},
        // An empty literal run between two matches.
        {"two matches in a row", "qq", {2, 0, 0, 6}, "qq" + std::string(134, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage3 s;
        ASSERT_EQ(s.run(c.literals, c.lengths, uint32_t(c.expected.size())), BlockError::none);
        EXPECT_EQ(s.output(uint32_t(c.expected.size())), c.expected);
    }
}

// Blocks share the output buffer and the table: a match may start before any literal of the new
// block and copy bytes the previous block left at or after the current position.
TEST(MatchExpander, MatchAtBlockStartUsesThePreviousBlock) {
    Stage3 s;
    std::string first(200, '.');
    for (size_t i = 0; i < first.size(); ++i) first[i] = char('A' + i % 26);
    ASSERT_EQ(s.run(first, {200}, 200), BlockError::none);
    // The table entry for context 0 was set by the first block's first byte (position 0); point it
    // at 100 as a previous block with a zero pair before position 100 would have.
    s.b.positions[0] = 100;
    ASSERT_EQ(s.run("", {0, 10}, 74), BlockError::none);
    EXPECT_EQ(s.output(74), first.substr(100, 74));
}

TEST(MatchExpander, EmptyBlockRestoresNothing) {
    Stage3 s;
    s.b.output[0] = 0x5C;
    EXPECT_EQ(s.run("", {}, 0), BlockError::none);
    EXPECT_EQ(s.b.output[0], 0x5C);
}

TEST(MatchExpander, RejectsLengthsAndSourcesBeyondTheLimits) {
    const uint32_t kLast = qzf::kOutputBufferBytes;
    struct Case {
        const char* name;
        std::string literals;
        std::vector<uint32_t> lengths;
        uint32_t l;
        uint32_t contextZeroSource;  // table entry the first match of an empty first run uses
        BlockError expected;
    } cases[] = {
        {"literal run past L", "abcdef", {6}, 5, 0, BlockError::corrupt},
        {"literal run past N", "abc", {4}, 10, 0, BlockError::corrupt},
        {"second literal run past N", std::string(70, 'r'), {70, 0, 1}, 140, 0, BlockError::corrupt},
        {"literal run near 2^32", "abc", {0xFFFFFFFF}, 10, 0, BlockError::corrupt},
        {"match past L", "ab", {2, 0}, 65, 0, BlockError::corrupt},
        {"match length wraps in 32 bits", "ab", {2, 0xFFFFFFC0}, 100, 0, BlockError::corrupt},
        {"match source runs off the buffer", "", {0, 0}, 64, kLast - 63, BlockError::corrupt},
        {"match source far off the buffer", "", {0, 0}, 64, 0xFFFFFFF0, BlockError::corrupt},
        {"match source ends at the buffer end", "", {0, 0}, 64, kLast - 64, BlockError::none},
        {"largest block", "", {0, kLast - 64}, kLast, 0, BlockError::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage3 s;
        s.b.positions[0] = c.contextZeroSource;
        EXPECT_EQ(s.run(c.literals, c.lengths, c.l), c.expected);
    }
}

TEST(MatchExpander, RefusesOversizedLengths) {
    Stage3 s;
    EXPECT_EQ(s.run("", {0}, qzf::kOutputBufferBytes + 1), BlockError::tooLarge);
}

}  // namespace
