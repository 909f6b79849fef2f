// Blocks read one ahead with stage 1 and the walk of the block before it interleaved: every block
// must come out as readBlock gives it, failures at their own block, and nothing read past the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ReadAheadTestSupport.h"
#include "ArchiveWriter.h"
#include "BlockEncoder.h"
#include "InterleavedBlocks.h"
#include "Paths.h"

using namespace archive_test;

namespace {

// ---- Block by block, straight from a stream of records ----

class MemoryStream : public RecordStream {
public:
    explicit MemoryStream(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void startRecord(uint64_t) override {}
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        const size_t n = std::min(size_t(count), bytes_.size() - at_);
        std::copy(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n), buffer);
        at_ += n;
        return uint32_t(n);
    }
    size_t consumed() const { return at_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// A reader's buffers, zeroed alike for both ways of decoding.
struct Buffers {
    std::vector<uint8_t> record = std::vector<uint8_t>(qzf::kRecordBufferBytes);
    std::vector<uint8_t> output = std::vector<uint8_t>(qzf::kOutputBufferBytes);
    std::vector<uint8_t> symbols = std::vector<uint8_t>(qzf::kMaxTransformBytes);
    std::vector<uint8_t> transform = std::vector<uint8_t>(qzf::kMaxTransformBytes);
    std::vector<uint32_t> successor = std::vector<uint32_t>(qzf::kMaxTransformBytes);
    std::vector<uint32_t> positions = std::vector<uint32_t>(qzf::kPositionTableEntries);
    std::unique_ptr<SymbolModels> models = std::make_unique<SymbolModels>();

    BlockBuffers view() {
        BlockBuffers b;
        b.record = record.data();
        b.output = output.data();
        b.symbols = symbols.data();
        b.transform = transform.data();
        b.successor = successor.data();
        b.positionTable = positions.data();
        b.models = models.get();
        return b;
    }
};

struct Block {
    BlockError error;
    uint32_t length;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// Records of blocks whose transform lengths go up and down (a walk left unfinished by a short
// stage 1 must still be completed), a one-byte block, a stored record between compressed ones,
// incompressible data, and a block of the largest size. offsets[i] is where record i starts.
struct RecordStream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> offsets;
    std::vector<uint32_t> lengths;
};

RecordStream recordStream() {
    const std::vector<std::vector<uint8_t>> blocks = {
        generatedBytes(300000, 11), generatedBytes(1, 12),        generatedBytes(70000, 13),
        randomBytes(20000, 14),     generatedBytes(0x100000, 15), generatedBytes(5000, 16),
        generatedBytes(200000, 17), generatedBytes(90000, 18),
    };
    BlockEncoder encoder;
    RecordStream stream;
    for (size_t i = 0; i < blocks.size(); ++i) {
        stream.offsets.push_back(stream.bytes.size());
        stream.lengths.push_back(uint32_t(blocks[i].size()));
        if (i == 5) {
            encoder.encodeStoredBlock(blocks[i].data(), uint32_t(blocks[i].size()), stream.bytes);
        } else {
            encoder.encodeBlock(blocks[i].data(), uint32_t(blocks[i].size()), stream.bytes);
        }
    }
    stream.offsets.push_back(stream.bytes.size());
    return stream;
}

// Up to count blocks, stopping after the first failure, as readBlock gives them.
std::vector<Block> inTurn(const std::vector<uint8_t>& bytes, size_t count) {
    Buffers buffers;
    MemoryStream stream(bytes);
    std::vector<Block> blocks;
    while (blocks.size() < count) {
        const BlockResult result = readBlock(buffers.view(), stream);
        blocks.push_back({result.error, result.length,
                          std::vector<uint8_t>(buffers.output.begin(), buffers.output.begin() + result.length)});
        if (!result.ok()) break;
    }
    return blocks;
}

std::vector<Block> interleaved(const std::vector<uint8_t>& bytes, size_t count, uint64_t budget, size_t& consumed) {
    Buffers buffers;
    MemoryStream stream(bytes);
    InterleavedBlocks ahead(buffers.view());
    EXPECT_TRUE(ahead.ready());
    ahead.begin(stream, budget);
    std::vector<Block> blocks;
    while (blocks.size() < count) {
        const BlockResult result = ahead.next(buffers.output.data(), buffers.positions.data());
        blocks.push_back({result.error, result.length,
                          std::vector<uint8_t>(buffers.output.begin(), buffers.output.begin() + result.length)});
        if (!result.ok()) break;
    }
    consumed = stream.consumed();
    ahead.end();
    return blocks;
}

void expectSameBlocks(const std::vector<Block>& ahead, const std::vector<Block>& reference) {
    ASSERT_EQ(ahead.size(), reference.size());
    for (size_t i = 0; i < ahead.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(ahead[i].error, reference[i].error);
        EXPECT_EQ(ahead[i].length, reference[i].length);
        EXPECT_TRUE(ahead[i].bytes == reference[i].bytes);
    }
}

TEST(InterleavedBlocks, BlocksAsReadBlockGivesThem) {
    const RecordStream records = recordStream();
    const size_t count = records.lengths.size();
    struct Damage {
        const char* label;
        size_t record;
        int kind;  // -1 none, 0 unknown tag, 1 cut inside the record, 2 symbol stream garbled, 3 I >= N
    } damages[] = {
        {"intact", 0, -1},
        {"unknown tag of the fourth record", 3, 0},
        {"stream cut inside the seventh record", 6, 1},
        {"garbled symbols of the second-largest record", 6, 2},
        {"garbled symbols of the first record", 0, 2},
        {"primary index out of range in the third record", 2, 3},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        std::vector<uint8_t> bytes = records.bytes;
        const size_t at = records.offsets[damage.record];
        switch (damage.kind) {
        case 0: bytes[at + 3] = 'X'; break;
        case 1: bytes.resize(at + 40); break;
        case 2:
            for (size_t i = at + 30; i < std::min(records.offsets[damage.record + 1], at + 3000); ++i) {
                bytes[i] = uint8_t(i * 131);
            }
            break;
        case 3: storeLE32(bytes.data() + at + 12, loadLE32(bytes.data() + at + 8)); break;
        default: break;
        }
        // Asked once past the last record, reading in turn fails there if nowhere earlier (garbled
        // symbols need not fail to decode).
        const std::vector<Block> reference = inTurn(bytes, count + 1);
        ASSERT_NE(reference.back().error, BlockError::none);
        const size_t failedAt = reference.size() - 1;
        if (damage.kind == 0 || damage.kind == 1 || damage.kind == 3) {
            EXPECT_EQ(failedAt, damage.record);
        }
        size_t consumed = 0;
        expectSameBlocks(interleaved(bytes, count + 1, uint64_t(1) << 40, consumed), reference);

        // A budget ending inside the first block; inside a later one; at a boundary.
        uint64_t upTo5 = 0;
        for (size_t i = 0; i < 5; ++i) upTo5 += records.lengths[i];
        for (uint64_t budget : {uint64_t(1), upTo5 - 1, upTo5}) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            // The blocks the run covers: those read until the budget is met.
            size_t covered = 0;
            for (uint64_t sum = 0; covered < count && sum < budget; ++covered) sum += records.lengths[covered];
            const std::vector<Block> want(reference.begin(),
                                          reference.begin() + long(std::min(covered, reference.size())));
            expectSameBlocks(interleaved(bytes, want.size(), budget, consumed), want);
            // Nothing past the run's last record is read, nor past a damaged record.
            EXPECT_LE(consumed, records.offsets[std::min(covered, failedAt + 1)]);
        }
    }
}

// ---- Whole archives through the reader ----


std::vector<File> files() {
    return {
        {"a.txt", generatedBytes(5000, 1)},
        {"big\\one.bin", generatedBytes(0x100000 + 777, 2)},
        {"empty", {}},
        {"noise.bin", randomBytes(30000, 5)},
        {"two.bin", generatedBytes(0x100000 - 3, 3)},
        {"tail.txt", generatedBytes(40000, 4)},
    };
}

// The run's destination: folder + "Ahead" or folder + "InTurn".
Outcome run(const TempDir& dir, const std::string& archive, const std::vector<File>& contents, bool ahead,
            const std::string& folder, int32_t existingAnswer) {
    const std::string destination = dir.system(folder + (ahead ? "Ahead" : "InTurn"));
    ArchiveReader reader;
    prepareReader(reader, archive, destination);
    if (existingAnswer >= 0) events().answers[notifyOutputExists] = existingAnswer;
    reader.passwordGiven = 1;
    reader.headerPasswordGiven = 1;
    reader.password = "pw";
    std::unique_ptr<InterleavedBlocks> interleavedBlocks;
    if (ahead) {
        interleavedBlocks = std::make_unique<InterleavedBlocks>(reader.workBuffers());
        EXPECT_TRUE(interleavedBlocks->ready());
        reader.blockAhead = interleavedBlocks.get();
    }
    return extractAndCollect(reader, destination, contents);
}

// Runs the archive both ways and returns the interleaved run once it matched the other.
Outcome expectSameRuns(const TempDir& dir, const std::string& archive, const std::vector<File>& contents,
                       const std::string& folder, int32_t existingAnswer = -1) {
    const Outcome inTurnRun = run(dir, archive, contents, false, folder, existingAnswer);
    const Outcome ahead = run(dir, archive, contents, true, folder, existingAnswer);
    EXPECT_EQ(ahead.result, inTurnRun.result);
    EXPECT_EQ(ahead.failure, inTurnRun.failure);
    EXPECT_EQ(ahead.codes, inTurnRun.codes);
    EXPECT_EQ(ahead.texts, inTurnRun.texts);
    EXPECT_EQ(ahead.progressCalls, inTurnRun.progressCalls);
    EXPECT_EQ(ahead.progressDone, inTurnRun.progressDone);
    EXPECT_EQ(ahead.present, inTurnRun.present);
    for (size_t i = 0; i < contents.size(); ++i) {
        EXPECT_TRUE(ahead.outputs[i] == inTurnRun.outputs[i]) << contents[i].name;
    }
    return ahead;
}

TEST(InterleavedBlocks, ArchivesRestoreAsReadingInTurn) {
    struct Layout {
        const char* label;
        int32_t version;
        bool compress;
        bool encipher;
    } layouts[] = {
        {"QZA1", 1, true, false},
        {"QZA1 enciphered", 1, true, true},
        {"QZA1 stored blocks", 1, false, false},
        {"QZA0", 0, true, false},
        {"QZA0 enciphered", 0, true, true},
    };
    const std::vector<File> contents = files();
    for (const Layout& layout : layouts) {
        TempDir dir;
        WriterOptions options;
        options.formatVersion = layout.version;
        options.compress = layout.compress;
        options.encipherData = layout.encipher;
        options.password = "pw";
        const std::string archive = writeArchive(dir, contents, options);
        for (int32_t answer : {-1, int32_t(answerSkip), int32_t(answerStop)}) {
            SCOPED_TRACE(std::string(layout.label) + " answer " + std::to_string(answer));
            const std::string folder = "out" + std::to_string(answer + 1);
            if (answer >= 0) {
                // An output of the middle of the stream exists already: skipped (its blocks are
                // still read past) or the run stops there.
                for (const char* way : {"Ahead", "InTurn"}) {
                    platform::makeDirectory(dir.system(folder + way));
                    writeBytes(dir.system(folder + way + "\\two.bin"), {'k'});
                }
            }
            const Outcome ahead = expectSameRuns(dir, archive, contents, folder, answer);
            EXPECT_EQ(ahead.result, answer == answerStop ? 0 : 1);
            EXPECT_EQ(ahead.outputs[1], contents[1].bytes);
            EXPECT_EQ(ahead.outputs[5], answer == answerStop ? std::vector<uint8_t>() : contents[5].bytes);
        }
    }
}

// A damaged record in a solid stream: the run fails (or reports the CRC) exactly where reading in
// turn does, with the same bytes in the files before it.
TEST(InterleavedBlocks, DamagedArchivesFailAsReadingInTurn) {
    const std::vector<File> contents = files();
    TempDir dir;
    const std::vector<uint8_t> bytes = readBytes(writeArchive(dir, contents, WriterOptions()));
    const size_t dataStart = loadLE32(bytes.data() + 12);
    const size_t dataBytes = bytes.size() - dataStart;
    for (size_t cut : {size_t(200), dataBytes / 3, dataBytes - 3000}) {
        SCOPED_TRACE("damaged at data byte " + std::to_string(cut) + " of " + std::to_string(dataBytes));
        std::vector<uint8_t> garbled = bytes;
        for (size_t i = dataStart + cut; i < std::min(garbled.size(), dataStart + cut + 2000); ++i) {
            garbled[i] = uint8_t(i * 77);
        }
        const std::string path = dir.system("g.qza");
        writeBytes(path, garbled);
        const Outcome ahead = expectSameRuns(dir, path, contents, "garbled" + std::to_string(cut));
        EXPECT_TRUE(ahead.result == 0 || std::count(ahead.codes.begin(), ahead.codes.end(), notifyFileCrcError) != 0);

        std::vector<uint8_t> cutShort(bytes.begin(), bytes.begin() + long(dataStart + cut));
        writeBytes(path, cutShort);
        EXPECT_EQ(expectSameRuns(dir, path, contents, "cut" + std::to_string(cut)).result, 0);
    }
}

}  // namespace
