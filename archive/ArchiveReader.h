// ArchiveReader: the one object through which an archive is read and restored. The call order:
//   1. options filled in (ExtractionOptions.h), and setArchivePath or setArchiveStream;
//   2. loadCatalog: the head, the entry table and the names, header questions asked through
//      options.events (extractAll and anyOutputExists load it themselves when this was skipped);
//   3. allocateBuffers, before the first extractAll;
//   4. anyOutputExists and selectedBytes as the caller needs them, then extractAll, which runs the
//      read-ahead that options ask for and stops it before it returns.
// releaseBuffers (or the end of the reader) comes between runs. The reader owns the archive file,
// the header lists, the work buffers, its CRC table, its cipher and, during extractAll, its
// read-ahead. Operations return 1 for success and 0 for failure. Outputs are always staged
// (StagedOutputs.h). Single-threaded; not safe for concurrent use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFormat.h"
#include "BlockAhead.h"
#include "BlockDecoder.h"
#include "Crc32.h"
#include "EntryNames.h"
#include "ExtractionOptions.h"
#include "KeystreamCipher.h"
#include "SystemFile.h"

// Why the last failed operation failed, for callers that explain failures to a user. The system's
// own results stay 1/0 and events; this only adds the cause.
enum class ReaderFailure {
    none,
    openFailed,        // the archive file cannot be opened
    notAnArchive,      // no "QZA" at archiveOffset (or a short head)
    headerTruncated,   // the header runs past the end of the file
    headerMalformed,   // sizes in the header do not fit together
    headerRefused,     // a header question (CatalogQuestion) was answered no, or could not be asked
    unsafeName,        // an entry name that cannot be restored safely (nameFault says why)
    dataDamaged,       // a block record failed (blockError, failedBlock); a short read of the data
    passwordMissing,   // an enciphered entry and no password (entryPasswordMissing)
    writeFailed,       // an output file could not be created or written (writeFailed; systemError)
    stopped,           // ExistingAnswer::stop to outputExists
    interrupted,       // keepGoing answered false
    wrongPassword,     // the first enciphered data does not decode before anything is written
    noBuffers,         // allocateBuffers was not called or failed
    noMemory,          // memory for the header or a path ran out
};

class OutputFolders;

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    int32_t allocateBuffers();
    void releaseBuffers();
    void setArchivePath(std::string path);
    // The archive read from an open stream (a pipe, standard input) rather than a path; the reader
    // owns the handle from here on. A stream is read once, in order: the header from its first byte,
    // then the data behind it, which suits "QZA1" (a "QZA0" archive is read by seeking to each entry,
    // which a stream refuses as data cut short). Its size is unknown, so the header's lists grow with
    // what arrives rather than as the header announces.
    void setArchiveStream(platform::FileHandle stream);
    int32_t loadCatalog();
    int32_t anyOutputExists();
    int32_t extractAll();

    // What the caller chose, set before loadCatalog and extractAll. The archive path goes through
    // setArchivePath.
    ExtractionOptions options;
    std::string archivePath;  // a system path (UTF-8, '\' separators; see platform_fs.h)

    // The bytes that extractAll restores: the sizes of the selected entries added up.
    uint64_t selectedBytes() const;
    // Entry index's name as text (UTF-8, '\\' separators), whichever way it is stored, for showing
    // and selecting it (qza::readableEntryName).
    std::string nameText(size_t index) const;

    // Outputs: what loadCatalog found (valid while headerLoaded is 1) and why the last operation failed.
    int32_t buffersReady = 0;
    int32_t headerLoaded = 0;
    int32_t passwordError = 0;
    int32_t crcError = 0;
    int32_t formatVersion = 0;
    int32_t entryCount = 0;
    int32_t headerLength = 0;
    uint32_t totalSize = 0;             // the entries' sizes added up modulo 2^32, for the progress
    uint64_t declaredBytes = 0;         // the entries' sizes added up
    EntryNames names;                   // as stored: CP932, or UTF-8 (kEntryUtf8Name); '\' separators
    std::vector<ArchiveEntry> entries;
    ReaderFailure failure = ReaderFailure::none;
    // What failed: the entry's name as text (UTF-8) for unsafeName, else the output path (system
    // path) or a short note.
    std::string failureDetail;
    qza::NameFault nameFault = qza::NameFault::none;  // for unsafeName: what is wrong with the name
    uint32_t systemError = 0;  // for writeFailed: the system's own code (platform::lastSystemError), or 0
    uint32_t crcFailures = 0;  // files of the last extractAll whose contents failed their CRC check
    bool ranAhead = false;     // the last extractAll decoded its blocks ahead (options.readAhead, and ready)
    // For dataDamaged: the block's cause and its number among the records of the data area read by
    // the run, counting from 1 (0: the data failed outside a record, such as a stored entry cut short).
    BlockError blockError = BlockError::none;
    uint64_t failedBlock = 0;

    // The work buffers as the block decoder takes them (null before allocateBuffers).
    BlockBuffers workBuffers() const;

private:
    // Reads the data area for the codec and the stored copies, deciphering each record as reading it
    // in turn would: a record belongs to the entry that is being restored when its turn comes, so a
    // record read ahead is deciphered by that entry's flag, not by the one current when it is read.
    class DataPump : public RecordStream {
    public:
        explicit DataPump(ArchiveReader& reader) : reader_(reader) {}
        void startRecord(uint64_t restoredBefore) override;
        uint32_t read(uint8_t* buffer, uint32_t count) override;
        // Reads outside records (stored entry data of "QZA0") follow this flag.
        bool deciphering = false;

    private:
        ArchiveReader& reader_;
    };

    int32_t openArchive();
    int32_t closeArchive();
    int32_t failLoad(ReaderFailure cause);
    int32_t loadCatalogBody();
    // 1: go on; 0: the question was answered no, or could not be asked.
    int32_t askToGoOn(CatalogQuestion question);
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

    // Data pumps. Each returns 1, or 0 with failure set when the data stream is damaged; writeOutput
    // throws ShortWrite on a short write, which unwinds to the run's end. A null output file drops
    // the bytes (a skipped entry, or a test run).
    struct ShortWrite {};
    void writeOutput(SystemFile* output, const uint8_t* bytes, uint32_t count);
    int32_t copyStored(SystemFile* output, uint32_t size);
    int32_t copyBlocks(SystemFile* output, uint32_t size);
    int32_t copySolid(SystemFile* output, uint32_t size);
    BlockResult nextBlock();
    bool recordEnciphered(uint64_t restoredBefore) const;

    class AheadRun;
    void reportProgress(uint32_t count);

    // The archive file, the work buffers (see BlockFormat.h for their sizes), the CRC and the cipher.
    std::unique_ptr<SystemFile> file;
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
    // "QZA1": where each entry's data ends in the stream, and whether it is enciphered.
    std::vector<uint64_t> solidEnds_;
    BlockAhead* blockAhead_ = nullptr;   // the run's read-ahead, while extractAll runs with one
    BlockAhead* activeAhead_ = nullptr;  // blockAhead_ while a run of blocks goes through it
    OutputFolders* outputs_ = nullptr;   // the folders of the run that is writing
    StagedOutputs defaultStaging_;
    ExtractionEvents noEvents_;

    DataPump dataPump_{*this};
};
