// Block framing: the worked record byte for byte, stored records, the order and size of the reads
// made through the data stream, and a table of records that break each limit or end early.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "CodecTestSupport.h"
#include "Crc32.h"

using codectest::appendLE32;
using codectest::bytesOf;
using codectest::makeRecord;
using codectest::MemoryStream;

namespace {

// The worked record's two streams, kept as fixed bytes. Together with L = 22, N = 22 and I = 4
// they must restore kText.
const std::vector<uint8_t> kSymbolStream = {0x00, 0x71, 0x59, 0x61, 0xbd, 0x84, 0xcf, 0x3d, 0x1c, 0x8b,
                                            0x22, 0x5f, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kMatchStream = {0x00, 0x05, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const char* const kText = "abracadabraabracadabra";

// A 24-byte head (tag, L, N, I, S1, S2) plus 19 symbol bytes and 11 match bytes gives 54 bytes,
// which the first test asserts.
std::vector<uint8_t> workedRecord() {
    return makeRecord(qzf::kTagFixedModel, 22, 22, 4, kSymbolStream, kMatchStream);
}

// A stored record is an 8-byte head of tag and length, then the raw bytes. "stored!" makes 15
// bytes.
std::vector<uint8_t> storedRecord(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> r;
    appendLE32(r, qzf::kTagStored);
    appendLE32(r, uint32_t(data.size()));
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// Reads only the first length bytes, since the output buffer is larger than any one block.
std::string outputOf(const codectest::Buffers& b, uint32_t length) {
    return std::string(b.output.get(), b.output.get() + length);
}

TEST(BlockDecoder, WorkedRecordRestoresTheText) {
    const std::vector<uint8_t> record = workedRecord();
    ASSERT_EQ(record.size(), 54u);
    std::vector<uint8_t> stream = record;
    stream.insert(stream.end(), {'Q', 'Z', 'F', '9'});  // the next record must stay unread
    codectest::Buffers b;
    MemoryStream source(stream);
    const BlockResult result = readBlock(b.view(), source);
    ASSERT_EQ(result.error, BlockError::none);
    EXPECT_EQ(result.length, 22u);
    EXPECT_EQ(outputOf(b, 22), kText);
    // The symbol buffer holds the intermediate stage, while the transform and output buffers both
    // end with the text.
    EXPECT_EQ(std::string(b.symbols.get(), b.symbols.get() + 22), "rrddaarrccaaaaaaaabbbb");
    EXPECT_EQ(std::string(b.transform.get(), b.transform.get() + 22), kText);
    EXPECT_EQ(source.consumed(), 54u);
    // The reads are 8 for tag and L, then 16 for the rest of the fixed head, then 30 for both
    // streams at once (19 + 11). That makes 54, and the four bytes after the record are never
    // read.
    EXPECT_EQ(source.reads, (std::vector<uint32_t>{8, 16, 30}));
}

TEST(BlockDecoder, ParameterisedRecordWithTheFixedWordDecodesAlike) {
    // Both words are expected to decode exactly like the fixed model, so the decoder must not
    // depend on the top byte in which they differ. The extra head word turns the second read into
    // 20 and the head into 28 bytes.
    for (uint32_t p : {0x11005600u, 0xFF005600u}) {
        const std::vector<uint8_t> record =
            makeRecord(qzf::kTagParamModel, 22, 22, 4, kSymbolStream, kMatchStream, p);
        codectest::Buffers b;
        MemoryStream source(record);
        const BlockResult result = readBlock(b.view(), source);
        ASSERT_EQ(result.error, BlockError::none);
        EXPECT_EQ(outputOf(b, result.length), kText);
        EXPECT_EQ(source.reads, (std::vector<uint32_t>{8, 20, 30}));
    }
}

TEST(BlockDecoder, RecordInTheBufferDecodesInOneCallOrInTwoHalves) {
    const std::vector<uint8_t> record = workedRecord();
    codectest::Buffers b;
    std::copy(record.begin(), record.end(), b.record.get());
    const BlockResult whole = decodeBlock(b.view(), uint32_t(record.size()));
    ASSERT_EQ(whole.error, BlockError::none);
    EXPECT_EQ(outputOf(b, whole.length), kText);
    // One byte short, decodeBlock reports truncated instead of decoding what it has.
    EXPECT_EQ(decodeBlock(b.view(), uint32_t(record.size()) - 1).error, BlockError::truncated);

    codectest::Buffers halves;
    std::copy(record.begin(), record.end(), halves.record.get());
    BlockHead head;
    // The three steps that decodeBlock chains, called one by one: parse the head (24 bytes here,
    // with params set to the fixed model's), undo the transform, then expand into the output.
    ASSERT_EQ(parseBlockHead(halves.record.get(), uint32_t(record.size()), true, head), BlockError::none);
    EXPECT_EQ(head.params, qzf::kFixedModelParams);
    EXPECT_EQ(head.headBytes, 24u);
    ASSERT_EQ(decodeTransform(halves.view(), head), BlockError::none);
    ASSERT_EQ(expandBlock(halves.view(), head), BlockError::none);
    EXPECT_EQ(outputOf(halves, 22), kText);
}

// A decoder reading past the end of its record meets zeros, whatever earlier records left in the
// buffer: a block decodes alike wherever it lies. The worked record's match stream ends in zeros
// that a coder may leave out; cut further, the block decodes to something else, but always alike.
TEST(BlockDecoder, BytesAfterTheRecordNeverReachTheDecoders) {
    // At 3 match bytes only trailing zeros are dropped, so the text must still come back. At 2 or
    // 1 bytes the result changes but must be the same for every stale fill.
    for (const size_t matchBytes : {size_t(3), size_t(2), size_t(1)}) {
        const std::vector<uint8_t> shortMatch(kMatchStream.begin(), kMatchStream.begin() + std::ptrdiff_t(matchBytes));
        const std::vector<uint8_t> record = makeRecord(qzf::kTagFixedModel, 22, 22, 4, kSymbolStream, shortMatch);
        std::string first;
        for (const uint8_t stale : {uint8_t(0x00), uint8_t(0xA5), uint8_t(0xFF)}) {
            SCOPED_TRACE(std::to_string(matchBytes) + " match bytes, stale " + std::to_string(stale));
            codectest::Buffers b;
            // Filling the whole record buffer first stands for what earlier records left behind
            // the record.
            std::fill(b.record.get(), b.record.get() + qzf::kRecordBufferBytes, stale);
            std::copy(record.begin(), record.end(), b.record.get());
            const BlockResult result = decodeBlock(b.view(), uint32_t(record.size()));
            // Error and output are joined into one string so a single comparison covers both.
            const std::string outcome = std::to_string(int(result.error)) + ":" + outputOf(b, result.length);
            // The zero-filled run is the reference that every other fill must equal.
            if (stale == 0) first = outcome;
            EXPECT_EQ(outcome, first);
            if (matchBytes == 3) {
                EXPECT_EQ(outcome, "0:" + std::string(kText));
            }
        }
    }
}

TEST(BlockDecoder, StoredRecordsGoStraightToTheOutput) {
    std::vector<uint8_t> stream = storedRecord(bytesOf("stored!"));
    const std::vector<uint8_t> empty = storedRecord({});
    stream.insert(stream.end(), empty.begin(), empty.end());
    const std::vector<uint8_t> worked = workedRecord();
    stream.insert(stream.end(), worked.begin(), worked.end());

    codectest::Buffers b;
    MemoryStream source(stream);
    BlockResult result = readBlock(b.view(), source);
    ASSERT_EQ(result.error, BlockError::none);
    EXPECT_EQ(outputOf(b, result.length), "stored!");
    result = readBlock(b.view(), source);
    EXPECT_EQ(result.error, BlockError::none);
    // An empty stored record is a valid block of length 0.
    EXPECT_EQ(result.length, 0u);
    result = readBlock(b.view(), source);
    ASSERT_EQ(result.error, BlockError::none);
    EXPECT_EQ(outputOf(b, result.length), kText);
    // "stored!" takes a head read of 8 and a data read of 7. The empty record takes only its
    // 8-byte head, with no read for zero bytes. The worked record then takes 8, 16 and 30.
    EXPECT_EQ(source.reads, (std::vector<uint32_t>{8, 7, 8, 8, 16, 30}));
}

// Overwrites one little-endian word in a copy. The offsets are 0 tag, 4 L, 8 N, 12 I, 16 S1, 20
// S2, and 24 for the parameter word of a 28-byte head.
std::vector<uint8_t> withWord(std::vector<uint8_t> record, size_t offset, uint32_t value) {
    storeLE32(record.data() + offset, value);
    return record;
}

// Every record below breaks one rule. Limits on the head are refused after reading the head only,
// with the output and symbol buffers untouched.
TEST(BlockDecoder, RejectsRecordsBreakingTheLimits) {
    const std::vector<uint8_t> worked = workedRecord();
    const std::vector<uint8_t> param = makeRecord(qzf::kTagParamModel, 22, 22, 4, kSymbolStream, kMatchStream,
                                                  qzf::kFixedModelParams);
    // The record buffer must hold head + S1 + S2. With S2 = 11 and a 24-byte head, S1 may be at
    // most kRecord − 35. At exactly that size the head check passes, but the stream holds only 54
    // bytes, so the result is truncated. S1 = 0xFFFFFFF0 with S2 = 0x20 sums to 0x10 in 32 bits
    // and must still be too large.
    const uint32_t kRecord = qzf::kRecordBufferBytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        BlockError expected;
        // The bytes readBlock takes before failing: 8 when tag or L is refused, the head size (24
        // or 28) for limits on N, I, S1 and S2, and all 54 when the fault only shows while
        // decoding.
        size_t consumed;
    } cases[] = {
        {"unknown tag", withWord(worked, 0, 0x33465A51), BlockError::unsupported, 8},
        {"tag in wrong byte order", withWord(worked, 0, 0x515A4631), BlockError::unsupported, 8},
        {"stored L over the buffer", storedRecord(std::vector<uint8_t>(40)), BlockError::tooLarge, 8},
        {"fixed L over the buffer", withWord(worked, 4, qzf::kOutputBufferBytes + 1), BlockError::tooLarge, 8},
        {"param L over the buffer", withWord(param, 4, 0xFFFFFFFF), BlockError::tooLarge, 8},
        {"N over the buffer", withWord(worked, 8, qzf::kMaxTransformBytes + 1), BlockError::tooLarge, 24},
        {"I equal to N", withWord(worked, 12, 22), BlockError::corrupt, 24},
        {"I far past N", withWord(param, 12, 0xFFFFFFFF), BlockError::corrupt, 28},
        {"S1 over the buffer", withWord(worked, 16, kRecord - 24 - 11 + 1), BlockError::tooLarge, 24},
        {"S2 over the buffer", withWord(param, 20, kRecord - 28 - 19 + 1), BlockError::tooLarge, 28},
        {"S1 + S2 wraps in 32 bits", withWord(withWord(worked, 16, 0xFFFFFFF0), 20, 0x20), BlockError::tooLarge, 24},
        {"streams fill the buffer exactly", withWord(worked, 16, kRecord - 24 - 11), BlockError::truncated, 54},
        {"run past N", withWord(worked, 8, 21), BlockError::corrupt, 54},
        {"literal run past L", withWord(worked, 4, 21), BlockError::corrupt, 54},
        {"match past L", withWord(worked, 4, 23), BlockError::corrupt, 54},
        {"more literals than N", withWord(withWord(worked, 8, 0), 12, 0), BlockError::corrupt, 54},
        {"endless negative runs", makeRecord(qzf::kTagFixedModel, 10, 10, 0, std::vector<uint8_t>(19),
                                             std::vector<uint8_t>(11)),
         BlockError::corrupt, 54},
    };
    // The stored case above needs its L raised past the limit after the fact.
    storeLE32(cases[2].record.data() + 4, qzf::kOutputBufferBytes + 1);
    // Each case marks the first output and symbol bytes. Whenever less than the whole record is
    // consumed, those buffers must still hold the mark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codectest::Buffers b;
        b.output[0] = 0xEE;
        b.symbols[0] = 0xEE;
        MemoryStream source(c.record);
        const BlockResult result = readBlock(b.view(), source);
        EXPECT_EQ(result.error, c.expected);
        // Any failure reports length 0.
        EXPECT_EQ(result.length, 0u);
        EXPECT_EQ(source.consumed(), c.consumed);
        if (c.consumed < 54) {
            EXPECT_EQ(b.output[0], 0xEE);
            EXPECT_EQ(b.symbols[0], 0xEE);
        }
    }
}

TEST(BlockDecoder, RecordsCutShortAreTruncated) {
    const std::vector<std::vector<uint8_t>> records = {
        workedRecord(),
        makeRecord(qzf::kTagParamModel, 22, 22, 4, kSymbolStream, kMatchStream, qzf::kFixedModelParams),
        storedRecord(bytesOf("0123456789")),
    };
    for (const std::vector<uint8_t>& record : records) {
        // Every proper prefix of each record, the empty stream included, must fail as truncated,
        // never as corrupt or as a success.
        for (size_t cut = 0; cut < record.size(); ++cut) {
            SCOPED_TRACE(cut);
            codectest::Buffers b;
            MemoryStream source(std::vector<uint8_t>(record.begin(), record.begin() + long(cut)));
            EXPECT_EQ(readBlock(b.view(), source).error, BlockError::truncated);
        }
    }
}

// Record sizes from heads alone, as a tool walks the data area: every whole record's size and L
// agree with what readBlock consumes and restores; a head cut short or of no record fails.
TEST(BlockDecoder, RecordsAreMeasuredFromTheirHeads) {
    const std::vector<std::vector<uint8_t>> records = {
        workedRecord(),
        makeRecord(qzf::kTagParamModel, 22, 22, 4, kSymbolStream, kMatchStream, qzf::kFixedModelParams),
        storedRecord(bytesOf("0123456789")),
    };
    for (const std::vector<uint8_t>& record : records) {
        // recordHeadBytes maps a tag to its head size, or 0 for an unknown tag. measureRecord then
        // derives L and the whole record size from the head alone: 22 and 54 for the worked
        // record, 10 and 18 for the stored one.
        const uint32_t headBytes = recordHeadBytes(loadLE32(record.data()));
        ASSERT_NE(headBytes, 0u);
        uint32_t restored = 0;
        uint64_t recordBytes = 0;
        ASSERT_EQ(measureRecord(record.data(), headBytes, &restored, &recordBytes), BlockError::none);
        codectest::Buffers b;
        MemoryStream source(record);
        const BlockResult result = readBlock(b.view(), source);
        EXPECT_EQ(recordBytes, source.consumed());
        EXPECT_EQ(restored, result.length);
        // A head one byte short cannot be measured and is truncated.
        EXPECT_EQ(measureRecord(record.data(), headBytes - 1, &restored, &recordBytes), BlockError::truncated);
    }
    EXPECT_EQ(recordHeadBytes(0x33465A51), 0u);
    const std::vector<uint8_t> unknown = withWord(workedRecord(), 0, 0x33465A51);
    uint32_t restored = 0;
    uint64_t recordBytes = 0;
    // An unknown tag is unsupported even with the whole record available.
    EXPECT_EQ(measureRecord(unknown.data(), uint32_t(unknown.size()), &restored, &recordBytes), BlockError::unsupported);
}

// tests/vectors/blocks/manifest.txt: one record per line, "file ok length crc32-hex" or
// "file fail cause".
TEST(BlockDecoder, CommittedVectors) {
    const char* root = std::getenv("QZA_SOURCE_DIR");
    // The vectors are files in the source tree, so without its path the test is skipped rather
    // than failed.
    if (root == nullptr) GTEST_SKIP() << "QZA_SOURCE_DIR not set";
    const std::string folder = std::string(root) + "/tests/vectors/blocks/";
    std::ifstream manifest(folder + "manifest.txt");
    ASSERT_TRUE(manifest) << folder;
    const Crc32 crc;
    std::string line;
    int checked = 0;
    while (std::getline(manifest, line)) {
        // Empty and '#' lines are skipped. Fields split on whitespace, so on a "fail" line the
        // hash stays empty and is not used.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file, verdict, detail, hash;
        fields >> file >> verdict >> detail >> hash;
        SCOPED_TRACE(file);
        std::ifstream in(folder + file, std::ios::binary);
        ASSERT_TRUE(in);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        codectest::Buffers b;
        MemoryStream source(bytes);
        const BlockResult result = readBlock(b.view(), source);
        if (verdict == "ok") {
            ASSERT_EQ(result.error, BlockError::none);
            EXPECT_EQ(result.length, std::stoul(detail));
            // The CRC starts at 0, as in handMadeRecord, and is compared with the manifest's
            // hexadecimal value.
            EXPECT_EQ(crc.update(b.output.get(), result.length, 0), std::stoul(hash, nullptr, 16));
        } else {
            const std::map<std::string, BlockError> causes = {{"truncated", BlockError::truncated},
                                                              {"corrupt", BlockError::corrupt},
                                                              {"unsupported", BlockError::unsupported},
                                                              {"tooLarge", BlockError::tooLarge}};
            // A cause word outside the map fails the test instead of being ignored.
            ASSERT_TRUE(causes.count(detail)) << detail;
            EXPECT_EQ(result.error, causes.at(detail));
        }
        ++checked;
    }
    // At least one vector must be checked, so an empty manifest cannot pass silently.
    EXPECT_GT(checked, 0);
}

}  // namespace
