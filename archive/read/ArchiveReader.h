// ArchiveReader: the one object through which an archive is read and restored. The call order:
//   1. options filled in (ExtractionOptions.h), and setArchivePath or setArchiveStream;
//   2. loadCatalog: the head, the entry table and the names (Catalog.h), header questions asked
//      through options.events; catalog() is the result, unchanged until the next load (extractAll
//      and anyOutputExists load it themselves when this was skipped);
//   3. allocateBuffers, before the first extractAll;
//   4. anyOutputExists and selectedBytes as the caller needs them, then extractAll, which runs the
//      read-ahead that options ask for and stops it before it returns.
// releaseBuffers (or the end of the reader) comes between runs. After each call outcome() tells what
// it came to. The reader owns the archive file, the catalogue, the work buffers, its CRC table, its
// cipher and, during extractAll, its read-ahead. Operations return 1 for success and 0 for failure.
// Outputs are always staged (StagedOutputs.h). Single-threaded; not safe for concurrent use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ArchiveFormat.h"
#include "BlockAhead.h"
#include "BlockDecoder.h"
#include "Catalog.h"
#include "Crc32.h"
#include "DataPump.h"
#include "ExtractionOptions.h"
#include "KeystreamCipher.h"
#include "ReadOutcome.h"
#include "SystemFile.h"

class OutputFolders;

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    int32_t allocateBuffers();
    void releaseBuffers();
    bool buffersReady() const;  // every work buffer allocated
    // A system path (UTF-8, '\' separators; see platform_fs.h).
    void setArchivePath(std::string path);
    const std::string& archivePath() const { return archivePath_; }
    // The archive read from an open stream (a pipe, standard input) rather than a path; the reader
    // owns the handle from here on. A stream is read once, in order: the header from its first byte,
    // then the data behind it, which suits "QZA1" (a "QZA0" archive is read by seeking to each entry,
    // which a stream refuses as data cut short). Its size is unknown, so the header's lists grow with
    // what arrives rather than as the header announces.
    void setArchiveStream(platform::FileHandle stream);
    int32_t loadCatalog();
    bool catalogLoaded() const { return catalogLoaded_; }
    // What the last successful load found; empty before it, and after a failed load.
    const Catalog& catalog() const { return catalog_; }
    int32_t anyOutputExists();
    int32_t extractAll();
    // What the last operation came to: why it failed, and the last run's figures.
    const ReadOutcome& outcome() const { return outcome_; }

    // What the caller chose, set before loadCatalog and extractAll. The archive path goes through
    // setArchivePath.
    ExtractionOptions options;

    // The bytes that extractAll restores: the sizes of the selected entries added up.
    uint64_t selectedBytes() const;

    // The work buffers as the block decoder takes them (null before allocateBuffers).
    BlockBuffers workBuffers() const;

private:
    int32_t openArchive();
    void closeArchive();
    bool beginCall();
    ExtractionEvents& eventsOrDefaults() { return options.events != nullptr ? *options.events : noEvents_; }

    // Extraction, step by step (Extraction.cpp).
    std::string destinationPrefix() const;
    struct OutputPlace {
        std::string path;    // the full output path (system path), for events and messages
        std::string levels;  // below the destination (UTF-8, '\\' separators)
        std::string leaf;
    };
    bool outputPathOf(size_t index, const std::string& prefix, OutputPlace* place) const;
    int32_t checkEntryNames();
    int32_t extractEntries(const std::string& prefix);
    int32_t proveBeforeWriting(const std::string& prefix, uint64_t solidBytes);
    int32_t decodeFirstRecord(const std::string& prefix);
    int32_t checkFirstEnciphered(const std::string& prefix);
    bool stopAsked();
    int32_t extractEntry(size_t index, const std::string& prefix, int64_t& dataConsumed);
    bool isSelected(size_t index) const {
        return options.selected.empty() || (index < options.selected.size() && options.selected[index]);
    }
    ExistingAnswer settleExisting(size_t index, const std::string& outputPath, platform::NodeKind existing);
    bool crcMatches(const ArchiveEntry& entry) const;
    void noteCrc(size_t index, const std::string& outputPath);
    int32_t skipEntry(size_t index, int64_t& dataConsumed);
    int32_t deliverEntry(size_t index, SystemFile* output, int64_t dataConsumed);
    int32_t deliverStart(size_t index, int64_t dataConsumed);
    int32_t failWrite(const std::string& outputPath, uint32_t cause);
    int32_t fail(ReaderFailure cause, std::string detail = std::string());
    int32_t failData(BlockError cause);

    // Copies from the data area. Each returns 1, or 0 with the failure set when the data stream is
    // damaged; writeOutput throws ShortWrite on a short write, which unwinds to the run's end. A null
    // output file drops the bytes (a skipped entry, or a test run).
    struct ShortWrite {};
    void writeOutput(SystemFile* output, const uint8_t* bytes, uint32_t count);
    int32_t copyStored(SystemFile* output, uint32_t size);
    int32_t copyBlocks(SystemFile* output, uint32_t size);
    int32_t copySolid(SystemFile* output, uint32_t size);
    BlockResult nextBlock();

    class AheadRun;
    void reportProgress(uint32_t count);

    // The archive file and its catalogue, the work buffers (see BlockFormat.h for their sizes), the
    // CRC and the cipher.
    std::string archivePath_;
    std::unique_ptr<SystemFile> file;
    Catalog catalog_;
    bool catalogLoaded_ = false;
    // The version the last head read said; a head of an unrecognised version leaves it as it was.
    int32_t formatVersion_ = 0;
    ReadOutcome outcome_;
    platform::FileHandle stream_ = platform::kInvalidHandle;  // set, not yet opened
    bool streamed_ = false;                                   // the archive is read from a stream
    std::unique_ptr<uint8_t[]> blockRecord;
    std::unique_ptr<uint8_t[]> blockOutput;
    std::unique_ptr<uint8_t[]> symbolBuffer;
    std::unique_ptr<uint8_t[]> transformBuffer;
    std::unique_ptr<uint32_t[]> successorVector;
    std::unique_ptr<uint32_t[]> positionTable;
    std::unique_ptr<SymbolModels> symbolModels;  // stage-1 tables, owned here rather than process-wide
    Crc32 crcTable;
    KeystreamCipher cipher;

    // Cursors of one run.
    uint32_t runningCrc = 0;     // of the file being written
    int32_t blockPosition = 0;   // "QZA1": next byte of blockOutput to hand out
    int32_t blockRemaining = 0;  // "QZA1": bytes of the current block not yet handed out
    uint32_t progressTotal = 0;
    uint32_t progressDone = 0;
    uint64_t runRestored_ = 0;    // bytes restored by the records of the current run read in turn
    uint64_t blocksHandedOut_ = 0;
    size_t currentEntry_ = 0;
    bool encipheredChecked_ = false;  // staged "QZA0": the first enciphered entry has been checked
    // "QZA0": entries before this index are decoded even when skipped (see skipEntry).
    size_t stateNeededBefore_ = 0;
    BlockAhead* blockAhead_ = nullptr;   // the run's read-ahead, while extractAll runs with one
    BlockAhead* activeAhead_ = nullptr;  // blockAhead_ while a run of blocks goes through it
    OutputFolders* outputs_ = nullptr;   // the folders of the run that is writing
    StagedOutputs defaultStaging_;
    ExtractionEvents noEvents_;

    DataPump dataPump_;
};
