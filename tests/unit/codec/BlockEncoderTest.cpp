// Block encoder through the real block decoder: sequences of blocks read with readBlock from one
// memory stream into one set of buffers, so that the carried position table and output buffer
// take part exactly as in an extraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "BlockEncoder.h"
#include "CodecTestSupport.h"
#include "EncoderTestData.h"
#include "LittleEndian.h"
#include "LzpEncoder.h"

using encodertest::Shape;

namespace {

// One step of a stream: a block to encode, a block to store, or a stored chunk that reaches the
// decoder's output buffer outside any record.
enum class Kind { encode, store, chunk };
struct Piece {
    Kind kind;
    std::vector<uint8_t> data;
};

// Encodes the pieces with one encoder, then decodes the records with one set of buffers, copying
// the chunks into the output buffer as the reader does, and compares every block.
void expectRoundTrip(const std::vector<Piece>& pieces, const std::string& what,
                     std::vector<uint32_t>* tags = nullptr, int32_t level = kDefaultLevel) {
    BlockEncoder encoder(level);
    std::vector<uint8_t> stream;
    for (const Piece& p : pieces) {
        const uint32_t length = uint32_t(p.data.size());
        if (p.kind == Kind::encode) encoder.encodeBlock(p.data.data(), length, stream);
        if (p.kind == Kind::store) encoder.encodeStoredBlock(p.data.data(), length, stream);
        if (p.kind == Kind::chunk) encoder.noteStoredChunk(p.data.data(), length);
    }
    codectest::Buffers buffers;
    codectest::MemoryStream source(stream);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind == Kind::chunk) {
            std::copy(p.data.begin(), p.data.end(), buffers.output.get());
            continue;
        }
        if (p.data.empty()) continue;  // an empty block has no record
        const size_t at = source.consumed();
        if (tags) tags->push_back(loadLE32(stream.data() + at));
        const BlockResult r = readBlock(buffers.view(), source);
        ASSERT_TRUE(r.ok()) << what << " piece " << i << " error " << int(r.error);
        ASSERT_EQ(r.length, p.data.size()) << what << " piece " << i;
        ASSERT_TRUE(std::equal(p.data.begin(), p.data.end(), buffers.output.get())) << what << " piece " << i;
    }
    EXPECT_EQ(source.consumed(), stream.size()) << what;
}

// Random bytes below limit: neither surely stored nor surely compressed, so coded provisionally;
// compressed for a small limit, stored for one close to 256.
std::vector<uint8_t> narrowRandom(uint32_t size, uint32_t limit, uint32_t seed) {
    encodertest::Rng rng(seed);
    std::vector<uint8_t> d(size);
    for (auto& b : d) b = uint8_t(rng() % limit);
    return d;
}

// Random bytes with the byte 0 at share zeroShare and the rest uniform: coding gains a known share
// over the stored record (about 1 % at 0.04, 3 % at 0.08, 5 % at 0.12), which the transform cannot
// improve on.
std::vector<uint8_t> skewedRandom(uint32_t size, double zeroShare, uint32_t seed) {
    encodertest::Rng rng(seed);
    std::vector<uint8_t> d(size);
    for (auto& b : d) b = rng() % 10000 < uint32_t(zeroShare * 10000) ? 0 : uint8_t(1 + rng() % 255);
    return d;
}

// The tag and, for "QZF2", the parameter word of a lone block encoded at level.
std::pair<uint32_t, uint32_t> encodedKind(const std::vector<uint8_t>& data, int32_t level) {
    BlockEncoder encoder(level);
    std::vector<uint8_t> record;
    encoder.encodeBlock(data.data(), uint32_t(data.size()), record);
    const uint32_t tag = loadLE32(record.data());
    return {tag, tag == qzf::kTagParamModel ? loadLE32(record.data() + 24) : 0};
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& d, size_t from, size_t length) {
    return std::vector<uint8_t>(d.begin() + long(from), d.begin() + long(std::min(d.size(), from + length)));
}

}  // namespace

TEST(BlockEncoder, SingleBlocksOfEveryShape) {
    const Shape shapes[] = {Shape::empty, Shape::oneByte, Shape::sameByte, Shape::random,
                            Shape::text, Shape::repeats, Shape::records, Shape::periodic};
    for (Shape shape : shapes) {
        for (uint32_t size : {100u, 70000u, BlockEncoder::kMaxBlockBytes}) {
            const uint32_t seed = uint32_t(shape) * 131u + size;
            const std::string what = std::string(encodertest::nameOf(shape)) + " size " +
                                     std::to_string(size) + " seed " + std::to_string(seed);
            expectRoundTrip({{Kind::encode, encodertest::makeData(shape, size, seed)}}, what);
        }
    }
}

TEST(BlockEncoder, PicksStoredForRandomAndCompressedForText) {
    std::vector<uint32_t> tags;
    const auto random = encodertest::makeData(Shape::random, 200000, 5);
    const auto text = encodertest::makeData(Shape::text, 200000, 6);
    expectRoundTrip({{Kind::encode, random}, {Kind::encode, text}}, "random then text", &tags);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], qzf::kTagStored);
    EXPECT_NE(tags[1], qzf::kTagStored);

    BlockEncoder encoder;
    std::vector<uint8_t> record;
    encoder.encodeBlock(text.data(), uint32_t(text.size()), record);
    EXPECT_LT(record.size(), text.size() / 8);
}

// Every level restores every shape, across blocks that match into each other and stored blocks.
TEST(BlockEncoder, EveryLevelRoundTrips) {
    const auto text = encodertest::makeData(Shape::text, 200000, 11);
    for (int32_t level = kFastestLevel; level <= kSmallestLevel; ++level) {
        expectRoundTrip({{Kind::encode, text},
                         {Kind::encode, encodertest::makeData(Shape::random, 100000, 12)},
                         {Kind::encode, skewedRandom(200000, 0.08, 13)},
                         {Kind::encode, encodertest::makeData(Shape::records, 150000, 14)},
                         {Kind::encode, slice(text, 500, 150000)},
                         {Kind::encode, encodertest::makeData(Shape::periodic, 70000, 15)},
                         {Kind::encode, narrowRandom(60000, 64, 16)}},
                        "level " + std::to_string(level), nullptr, level);
    }
}

// Whether a block is worth coding depends on the level: the default stores a block that coding
// shrinks by less than 2 %, the fastest levels by less than 3 %, level 9 codes it for any gain.
TEST(BlockEncoder, LevelsSetTheGainWorthCoding) {
    const struct {
        double zeroShare;
        uint32_t size;
        int32_t level;
        bool stored;
    } cases[] = {
        {0.04, 300000, 6, true},   {0.04, 300000, 9, false}, {0.04, 100000, 6, true},
        {0.04, 100000, 9, false},  {0.08, 300000, 1, true},  {0.08, 300000, 6, false},
        {0.12, 300000, 1, false},  {0.12, 300000, 6, false}, {0.0, 300000, 9, true},
    };
    for (const auto& c : cases) {
        const auto data = skewedRandom(c.size, c.zeroShare, 21);
        const uint32_t tag = encodedKind(data, c.level).first;
        EXPECT_EQ(tag == qzf::kTagStored, c.stored)
            << "share " << c.zeroShare << " size " << c.size << " level " << c.level;
    }
}

// Text of few distinct bytes that the transform cannot shrink further (base64 of random bytes)
// gets a word without runs: a run length per byte would cost without ever paying off.
TEST(BlockEncoder, PoorlyCompressibleTextSkipsRuns) {
    for (uint32_t size : {200000u, BlockEncoder::kSolidBlockBytes}) {
        const auto data = narrowRandom(size, 64, 31);
        const auto kind = encodedKind(data, kDefaultLevel);
        EXPECT_EQ(kind.first, qzf::kTagParamModel) << size;
        EXPECT_EQ(kind.second & 0x01000000u, 0u) << size;
    }
}

// A solid stream's block ends where random data meets text, within a segment of the real boundary;
// a short stretch of either kind, or one kind throughout, leaves the block whole.
TEST(BlockEncoder, BlockLengthFollowsTheData) {
    const auto text = encodertest::makeData(Shape::text, 600000, 41);
    const auto random = encodertest::makeData(Shape::random, 600000, 42);
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> joined;
        for (const auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
        return joined;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t boundary;  // 0: no cut expected
    } cases[] = {
        {"text, random", join({slice(text, 0, 200000), slice(random, 0, 300000)}), 200000},
        {"random, text", join({slice(random, 0, 100000), slice(text, 0, 400000)}), 100000},
        {"text only", slice(text, 0, BlockEncoder::kSolidBlockBytes), 0},
        {"random only", slice(random, 0, 500000), 0},
        {"short random stretch", join({slice(text, 0, 200000), slice(random, 0, 16000), slice(text, 1, 200000)}), 0},
        {"short text tail", join({slice(random, 0, 300000), slice(text, 0, 20000)}), 0},
    };
    for (const auto& c : cases) {
        const uint32_t available = uint32_t(c.data.size());
        const uint32_t length = BlockEncoder::blockLength(c.data.data(), available);
        if (c.boundary == 0) {
            EXPECT_EQ(length, available) << c.what;
        } else {
            EXPECT_GE(length + 16384, c.boundary) << c.what;
            EXPECT_LE(length, c.boundary + 16384) << c.what;
        }
    }
}

// Provisional blocks either way, each followed by a block that matches across it: after a stored
// one the position table must be the one from before it.
TEST(BlockEncoder, ProvisionalBlocksKeepTheCarriedStateExact) {
    const auto text = encodertest::makeData(Shape::records, 200000, 3);
    std::vector<uint32_t> tags;
    expectRoundTrip({{Kind::encode, text},
                     {Kind::encode, narrowRandom(100000, 200, 4)},
                     {Kind::encode, text},
                     {Kind::encode, narrowRandom(100000, 253, 5)},
                     {Kind::encode, slice(text, 100, 150000)}},
                    "provisional", &tags);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[1], qzf::kTagParamModel);
    EXPECT_EQ(tags[3], qzf::kTagStored);

    // Both fixtures really take the provisional path.
    for (uint32_t limit : {200u, 253u}) {
        BlockEncoder encoder;
        BlockJob job;
        const auto data = narrowRandom(100000, limit, 6);
        encoder.prepareBlock(data.data(), uint32_t(data.size()), job);
        EXPECT_TRUE(job.provisional) << limit;
    }
}

TEST(BlockEncoder, MatchesReachIntoEarlierBlocksAndAroundStoredData) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const auto base = encodertest::makeData(seed % 2 ? Shape::text : Shape::records, 300000, seed);
        const auto other = encodertest::makeData(Shape::repeats, 300000, seed + 100);
        encodertest::Rng rng(seed);
        // The same block again (sources at or after k in the previous block's bytes), a shifted
        // copy (sources both behind and ahead of k), a block whose start matches at once.
        auto shifted = slice(base, 1000 + rng() % 5000, 200000);
        shifted.insert(shifted.end(), other.begin(), other.begin() + 50000);
        const std::string what = "seed " + std::to_string(seed);
        expectRoundTrip({{Kind::encode, base},
                         {Kind::encode, base},
                         {Kind::encode, shifted},
                         {Kind::store, slice(other, 0, 100000)},
                         {Kind::encode, slice(other, 0, 150000)},
                         {Kind::chunk, slice(base, 0, 90000)},
                         {Kind::encode, slice(base, 10, 120000)},
                         {Kind::encode, {}},
                         {Kind::chunk, encodertest::makeData(Shape::random, 5000, seed)},
                         {Kind::encode, slice(base, 0, 64)},
                         {Kind::encode, slice(base, 0, 1000)}},
                        what);
    }
}

TEST(BlockEncoder, RepeatedBlockCodesAsMatches) {
    const auto text = encodertest::makeData(Shape::repeats, BlockEncoder::kMaxBlockBytes, 42);
    BlockEncoder encoder;
    std::vector<uint8_t> first, second;
    encoder.encodeBlock(text.data(), uint32_t(text.size()), first);
    encoder.encodeBlock(text.data(), uint32_t(text.size()), second);
    // The second record is almost all match: N is tiny.
    EXPECT_LT(loadLE32(second.data() + 8), 100u);
    EXPECT_LT(second.size(), 200u);
    expectRoundTrip({{Kind::encode, text}, {Kind::encode, text}}, "repeated block");
}

// Finishing the jobs in another order than they were prepared (as worker threads would) gives the
// same records as encoding block by block; a provisional job is settled before the next prepare.
TEST(BlockEncoder, JobsFinishIndependentlyOfEachOther) {
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t i = 0; i < 5; ++i) {
        blocks.push_back(encodertest::makeData(i == 2 ? Shape::random : Shape::text, 150000, i + 1));
    }
    blocks[3] = narrowRandom(150000, 200, 7);
    BlockEncoder sequential;
    std::vector<uint8_t> expected;
    for (const auto& b : blocks) sequential.encodeBlock(b.data(), uint32_t(b.size()), expected);

    BlockEncoder split;
    std::vector<BlockJob> jobs(blocks.size());
    std::vector<std::vector<uint8_t>> records(blocks.size());
    BlockScratch scratch;
    bool sawProvisional = false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        split.prepareBlock(blocks[i].data(), uint32_t(blocks[i].size()), jobs[i]);
        if (jobs[i].provisional) {
            sawProvisional = true;
            split.settleBlock(jobs[i], BlockEncoder::finishBlock(jobs[i], scratch, records[i]));
        }
    }
    EXPECT_TRUE(sawProvisional);
    for (size_t i = blocks.size(); i-- > 0;) {
        if (!jobs[i].provisional) BlockEncoder::finishBlock(jobs[i], scratch, records[i]);
    }
    std::vector<uint8_t> joined;
    for (const auto& r : records) joined.insert(joined.end(), r.begin(), r.end());
    EXPECT_TRUE(joined == expected);
}

// The match coder alone on a short period: with a fresh table the context "ab" points at 0, so
// after two literals the rest is one match that copies its own output.
TEST(LzpEncoder, ShortPeriodBecomesOneOverlappingMatch) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 68; ++i) data.push_back(uint8_t("ab"[i % 2]));
    LzpState state;
    std::vector<uint8_t> literals(data.size()), matchStream;
    EXPECT_EQ(state.encodeMatches(data.data(), uint32_t(data.size()), literals.data(), matchStream), 2u);
    EXPECT_EQ(state.positionTable()[0x6162], 66u);
    EXPECT_EQ(state.positionTable()[0x6261], 67u);
    expectRoundTrip({{Kind::encode, data}}, "abab");
}
