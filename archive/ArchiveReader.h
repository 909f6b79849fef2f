// ArchiveReader: the one object through which an archive is read and restored. The caller fills in
// paths, offset, options and callbacks; the reader owns the archive file, the header lists, the work
// buffers, its CRC table and its cipher. Operations return 1 for success and 0 for failure; questions
// for the user go out as events through notifyCallback. Single-threaded; not safe for concurrent use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFormat.h"
#include "BlockAhead.h"
#include "BlockDecoder.h"
#include "Crc32.h"
#include "KeystreamCipher.h"
#include "KolFile.h"

using ProgressCallback = int32_t (*)(uint32_t done, uint32_t total);
// The text of an event is empty or an output path (a system path, UTF-8; see platform_fs.h).
using NotifyCallback = int32_t (*)(int32_t code, std::string text);

enum : int32_t {
    notifyEntryStart = 18,
    notifyFileCrcError = 20,
    notifyCatalogCrcError = 21,
    notifyUnknownVersion = 22,
    notifyOutputExists = 24,
    notifyWriteFailed = 25,
    notifyPasswordNeeded = 26,
    notifyWrongPassword = 27,
    notifyEntryPasswordMissing = 28,
};

// Answers to notifyOutputExists.
enum : int32_t { answerOverwrite = 0, answerSkip = 1, answerStop = 2 };

// Why the last failed operation failed, for callers that explain failures to a user. The system's
// own results stay 1/0 and events; this only adds the cause.
enum class ReaderFailure {
    none,
    openFailed,        // the archive file cannot be opened
    notAnArchive,      // no "QZA" at archiveOffset (or a short head)
    headerTruncated,   // the header runs past the end of the file
    headerMalformed,   // sizes in the header do not fit together
    headerRefused,     // an event (21, 22, 26, 27) was answered with stop, or could not be asked
    unsafeName,        // an entry name could put a file outside the destination
    dataDamaged,       // a block record is corrupt, unknown or truncated; a short read of the data
    passwordMissing,   // an enciphered entry and no password (event 28)
    writeFailed,       // an output file could not be created or written (event 25)
    stopped,           // answer 2 to event 24
    noBuffers,         // allocateBuffers was not called or failed
};

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    int32_t allocateBuffers();
    void releaseBuffers();
    void setArchivePath(std::string path);
    int32_t loadCatalog();
    int32_t anyOutputExists();
    int32_t extractAll();

    // Options and state, set directly by the caller (flags hold 0 or 1).
    int32_t buffersReady = 0;
    int32_t verifyFileCrc = 1;
    int32_t passwordGiven = 0;
    int32_t decipherData = 0;
    int32_t verifyCatalogCrc = 1;
    int32_t headerPasswordGiven = 0;
    int32_t formatVersion = 0;
    std::string password;
    // System paths (UTF-8, '\' separators; see platform_fs.h).
    std::string archivePath;
    std::string destinationPath;
    std::unique_ptr<KolFile> file;
    int32_t headerLoaded = 0;
    int32_t passwordError = 0;
    int32_t crcError = 0;
    int32_t entryCount = 0;
    int32_t headerLength = 0;
    int32_t archiveOffset = 0;
    uint32_t totalSize = 0;
    std::vector<std::string> names;
    std::vector<ArchiveEntry> entries;

    // Work buffers (see BlockFormat.h for their sizes).
    std::unique_ptr<uint8_t[]> blockRecord;
    std::unique_ptr<uint8_t[]> blockOutput;
    std::unique_ptr<uint8_t[]> symbolBuffer;
    std::unique_ptr<uint8_t[]> transformBuffer;
    std::unique_ptr<uint32_t[]> successorVector;
    std::unique_ptr<uint32_t[]> positionTable;
    std::unique_ptr<SymbolModels> symbolModels;  // stage-1 tables, owned here rather than process-wide

    ProgressCallback progressCallback = nullptr;
    NotifyCallback notifyCallback = nullptr;
    Crc32 crcTable;
    uint32_t runningCrc = 0;
    KeystreamCipher cipher;
    int32_t blockPosition = 0;
    int32_t blockRemaining = 0;
    uint32_t progressTotal = 0;
    uint32_t progressDone = 0;

    // Additions of this implementation.
    int32_t testOnly = 0;                 // extractAll decodes and checks every entry, writes nothing
    ReaderFailure failure = ReaderFailure::none;
    // What failed: the entry name (CP932) for unsafeName, else the output path (system path) or a
    // short note.
    std::string failureDetail;
    // Not owned; when set, blocks are decoded ahead through it wherever reading ahead cannot change
    // what is read (see Extraction.cpp). Null: every block is read and decoded in turn (the
    // self-extractor).
    BlockAhead* blockAhead = nullptr;
    // The work buffers as the block decoder takes them (null before allocateBuffers).
    BlockBuffers workBuffers() const;

private:
    // The codec reads block records through readData.
    class DataPump : public DataStream {
    public:
        explicit DataPump(ArchiveReader& reader) : reader_(reader) {}
        uint32_t read(uint8_t* buffer, uint32_t count) override { return reader_.readData(buffer, count); }

    private:
        ArchiveReader& reader_;
    };

    int32_t openArchive();
    int32_t closeArchive();
    int32_t failLoad(ReaderFailure cause);
    // 1: go on; 0: the event was answered with stop or could not be asked.
    int32_t askToGoOn(int32_t code);

    std::string destinationPrefix() const;
    bool outputPathOf(size_t index, const std::string& prefix, std::string* path) const;
    int32_t checkEntryNames();
    int32_t extractEntry(size_t index, const std::string& prefix, int64_t& dataConsumed);
    int32_t fail(ReaderFailure cause, std::string detail = std::string());

    // Data pumps. Each returns 1, or 0 with failure set when the data stream is damaged; writeOutput
    // throws KolException(KOLERR_SHORT_WRITE) on a short write. A null output file drops the bytes
    // (a skipped entry, or a test run).
    uint32_t readData(uint8_t* buffer, uint32_t count);
    void writeOutput(KolFile* output, const uint8_t* bytes, uint32_t count);
    int32_t copyStored(KolFile* output, uint32_t size);
    int32_t copyBlocks(KolFile* output, uint32_t size);
    int32_t copySolid(KolFile* output, uint32_t size);
    BlockResult nextBlock();
    bool solidRunMayReadAhead() const;

    class AheadRun;
    BlockAhead* activeAhead_ = nullptr;  // blockAhead while a run of blocks goes through it
    void reportProgress(uint32_t count);

    DataPump dataPump_{*this};
};
