// Blocks decoded ahead on worker threads: every run must be the run that reading block after block
// gives, down to the failure, the events, the progress and the bytes left in a partial file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ReadAheadTestSupport.h"
#include "ArchiveWriter.h"
#include "Paths.h"
#include "InterleavedBlocks.h"
#include "KeystreamCipher.h"
#include "PipelinedBlocks.h"
#include "Crc32.h"

using namespace archive_test;

namespace {

// Several blocks per large file, a file that starts and ends inside blocks, and empty files.
std::vector<File> files() {
    return {
        {"a.txt", generatedBytes(5000, 1)},
        {"big\\one.bin", generatedBytes(0x100000 + 777, 2)},
        {"empty", {}},
        {"two.bin", generatedBytes(0x100000 - 3, 3)},
        {"tail.txt", generatedBytes(40000, 4)},
    };
}

// workers 0: no blockAhead, every block read and decoded in turn.
// existingAnswer: how outputs that exist already are answered (event 24), -1 for the default.
Outcome run(const TempDir& dir, const std::string& archive, const std::vector<File>& contents, uint32_t workers,
            const std::string& password, int32_t existingAnswer = -1) {
    const std::string destination = dir.system("out" + std::to_string(workers));
    ArchiveReader reader;
    prepareReader(reader, archive, destination);
    if (existingAnswer >= 0) events().answers[notifyOutputExists] = existingAnswer;
    reader.passwordGiven = 1;
    reader.headerPasswordGiven = 1;
    reader.password = password;
    std::unique_ptr<PipelinedBlocks> ahead;
    if (workers != 0) {
        ahead = std::make_unique<PipelinedBlocks>(workers);
        EXPECT_TRUE(ahead->ready());
        reader.blockAhead = ahead.get();
    }
    return extractAndCollect(reader, destination, contents);
}

void expectSameRuns(const TempDir& dir, const std::string& archive, const std::vector<File>& contents,
                    int32_t existingAnswer = -1) {
    const Outcome inTurn = run(dir, archive, contents, 0, "pw", existingAnswer);
    // One worker and three slots; three workers and more slots than the archive has records.
    for (uint32_t workers : {1u, 3u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const Outcome ahead = run(dir, archive, contents, workers, "pw", existingAnswer);
        EXPECT_EQ(ahead.result, inTurn.result);
        EXPECT_EQ(ahead.failure, inTurn.failure);
        EXPECT_EQ(ahead.codes, inTurn.codes);
        EXPECT_EQ(ahead.texts, inTurn.texts);
        EXPECT_EQ(ahead.progressCalls, inTurn.progressCalls);
        EXPECT_EQ(ahead.progressDone, inTurn.progressDone);
        EXPECT_EQ(ahead.present, inTurn.present);
        for (size_t i = 0; i < contents.size(); ++i) {
            EXPECT_TRUE(ahead.outputs[i] == inTurn.outputs[i]) << contents[i].name;
        }
    }
}

// Offsets of the block records in the solid data area of a "QZA1" archive.
std::vector<size_t> recordOffsets(const std::vector<uint8_t>& archive) {
    size_t at = loadLE32(archive.data() + 12);  // header length
    std::vector<size_t> offsets;
    while (at + 8 <= archive.size()) {
        offsets.push_back(at);
        const uint32_t tag = loadLE32(archive.data() + at);
        if (tag == 0x30465A51) {  // "QZF0"
            at += 8 + loadLE32(archive.data() + at + 4);
        } else {
            const size_t head = tag == 0x31465A51 ? 24 : 28;
            at += head + loadLE32(archive.data() + at + 16) + loadLE32(archive.data() + at + 20);
        }
    }
    return offsets;
}

struct Layout {
    const char* label;
    int32_t version;
    bool compress;
    bool encipher;
};

TEST(PipelinedBlocks, RestoresWhatReadingInTurnRestores) {
    const Layout layouts[] = {
        {"QZA1", 1, true, false},
        {"QZA1 enciphered", 1, true, true},
        {"QZA1 stored blocks", 1, false, false},
        {"QZA0", 0, true, false},
        {"QZA0 enciphered", 0, true, true},
    };
    const std::vector<File> contents = files();
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        TempDir dir;
        WriterOptions options;
        options.formatVersion = layout.version;
        options.compress = layout.compress;
        options.encipherData = layout.encipher;
        options.password = "pw";
        const std::string archive = writeArchive(dir, contents, options);
        expectSameRuns(dir, archive, contents);
        EXPECT_EQ(run(dir, archive, contents, 2, "pw").outputs[1], contents[1].bytes);
    }
}

TEST(PipelinedBlocks, SkippedEntriesAndAStop) {
    const std::vector<File> contents = files();
    for (int32_t answer : {answerSkip, answerStop}) {
        for (const std::string existing : {"two.bin", "big\\one.bin"}) {
            SCOPED_TRACE(existing + (answer == answerSkip ? " skipped" : " stops the run"));
            TempDir dir;
            const std::string archive = writeArchive(dir, contents, WriterOptions());
            for (uint32_t workers : {0u, 1u, 2u, 3u}) {  // every folder a run may use
                const std::string destination = dir.system("out" + std::to_string(workers));
                createDirectories(destination + "\\big");
                writeBytes(destination + "\\" + existing, {'k'});
            }
            // A skipped entry's bytes are still read past in the solid stream.
            expectSameRuns(dir, archive, contents, answer);
            const Outcome ahead = run(dir, archive, contents, 2, "pw", answer);
            EXPECT_EQ(ahead.result, answer == answerSkip ? 1 : 0);
            EXPECT_EQ(ahead.outputs[4], answer == answerSkip ? contents[4].bytes : std::vector<uint8_t>());
        }
    }
}

// A damaged record read ahead fails the run at its own block, not earlier: the files before it are
// whole and the one it belongs to holds the bytes of the blocks before it.
TEST(PipelinedBlocks, DamageSurfacesAtItsOwnBlock) {
    const std::vector<File> contents = files();
    TempDir dir;
    const std::string good = writeArchive(dir, contents, WriterOptions());
    const std::vector<uint8_t> bytes = readBytes(good);
    const std::vector<size_t> offsets = recordOffsets(bytes);
    ASSERT_EQ(offsets.size(), 3u);
    struct Damage {
        const char* label;
        size_t record;
        int kind;  // 0 unknown tag, 1 cut inside the record, 2 symbol stream garbled, 3 N beyond limit
    } damages[] = {
        {"unknown tag of the last record", 2, 0},
        {"archive cut inside the second record", 1, 1},
        {"garbled symbol stream of the second record", 1, 2},
        {"transform length beyond its buffer in the last record", 2, 3},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        std::vector<uint8_t> damaged = bytes;
        const size_t at = offsets[damage.record];
        switch (damage.kind) {
        case 0: damaged[at + 3] = 'X'; break;
        case 1: damaged.resize(at + 40); break;
        case 2:
            for (size_t i = at + 40; i < at + 4000; ++i) damaged[i] = uint8_t(i * 131);
            break;
        default: storeLE32(damaged.data() + at + 8, 0x100001); break;
        }
        const std::string path = dir.system("d.qza");
        writeBytes(path, damaged);
        expectSameRuns(dir, path, contents);
        // The damage is noticed: a failed run, or a garbled file reported by its CRC.
        const Outcome ahead = run(dir, path, contents, 2, "pw");
        EXPECT_TRUE(ahead.result == 0 || std::count(ahead.codes.begin(), ahead.codes.end(), notifyFileCrcError) != 0);
    }
}

// A solid stream whose entries are not all enciphered alike is read block after block: records of a
// later entry must be deciphered, or not, by that entry's own setting.
TEST(PipelinedBlocks, MixedEncipheringReadsInTurn) {
    const std::vector<File> contents = files();
    TempDir dir;
    const std::string archive = writeArchive(dir, contents, WriterOptions());
    std::vector<uint8_t> bytes = readBytes(archive);
    // Flag the fourth entry enciphered; the header CRC then fails, and that event is answered 0.
    const size_t flags = qza::kHeadBytes + 3 * qza::kEntryBytes;
    storeLE32(bytes.data() + flags, loadLE32(bytes.data() + flags) | qza::kEntryEnciphered);
    writeBytes(archive, bytes);
    expectSameRuns(dir, archive, contents);
    const Outcome ahead = run(dir, archive, contents, 2, "pw");
    EXPECT_EQ(ahead.outputs[1], contents[1].bytes);
    EXPECT_NE(ahead.outputs[3], contents[3].bytes);
}

// Entries enciphered and plain in turns, their stored records crossing entry boundaries, each record
// enciphered exactly when the entry restored at its turn is: read in turn, or ahead on one thread or
// on workers, every entry comes back whole.
TEST(PipelinedBlocks, MixedEncipheredEntriesRestoreWhateverReadsAhead) {
    const std::vector<File> contents = {{"a", generatedBytes(3000, 21)},
                                        {"b", generatedBytes(5000, 22)},
                                        {"empty", {}},
                                        {"c", generatedBytes(2000, 23)},
                                        {"d", generatedBytes(3000, 24)}};
    const std::vector<bool> enciphered = {false, true, true, false, true};
    std::vector<uint8_t> stream;
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < contents.size(); ++i) {
        append(stream, contents[i].bytes);
        ArchiveEntry entry;
        entry.flags = qza::kEntryHasCrc | (enciphered[i] ? qza::kEntryEnciphered : 0);
        entry.crc = Crc32().update(contents[i].bytes.data(), contents[i].bytes.size(), 0);
        entry.size = uint32_t(contents[i].bytes.size());
        entries.push_back(entry);
        names.push_back(contents[i].name);
    }
    // Records start at 0 and 2000 (in a), 4500 (in b), 8500 (in c) and 10000 (in d, after the end of c).
    const size_t cuts[] = {0, 2000, 4500, 8500, 10000, stream.size()};
    const size_t entryEnds[] = {3000, 8000, 8000, 10000, 13000};
    std::vector<uint8_t> archive = encodeHeader('1', 0, entries, names, "");
    KeystreamCipher cipher;
    cipher.setKey(qza::passPhrase("pw"));
    for (size_t r = 0; r + 1 < sizeof cuts / sizeof cuts[0]; ++r) {
        std::vector<uint8_t> record = storedRecord(slice(stream, cuts[r], cuts[r + 1] - cuts[r]));
        const size_t owner = size_t(std::upper_bound(std::begin(entryEnds), std::end(entryEnds), cuts[r]) -
                                    std::begin(entryEnds));
        if (enciphered[owner]) cipher.apply(record.data(), record.size());
        append(archive, record);
    }
    TempDir dir;
    writeBytes(dir.system("mixed.qza"), archive);
    for (uint32_t workers : {0u, 2u}) {
        const Outcome outcome = run(dir, dir.system("mixed.qza"), contents, workers, "pw");
        EXPECT_EQ(outcome.result, 1) << "workers " << workers;
        for (size_t i = 0; i < contents.size(); ++i) {
            EXPECT_TRUE(outcome.outputs[i] == contents[i].bytes) << contents[i].name << ", workers " << workers;
        }
    }
    // Read ahead on the one thread, as the self-extractor does.
    ArchiveReader reader;
    const std::string destination = dir.system("interleaved");
    prepareReader(reader, dir.system("mixed.qza"), destination);
    reader.passwordGiven = 1;
    reader.password = "pw";
    InterleavedBlocks interleaved(reader.workBuffers());
    ASSERT_TRUE(interleaved.ready());
    reader.blockAhead = &interleaved;
    const Outcome outcome = extractAndCollect(reader, destination, contents);
    EXPECT_EQ(outcome.result, 1);
    for (size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(outcome.outputs[i] == contents[i].bytes) << contents[i].name;
}

}  // namespace
