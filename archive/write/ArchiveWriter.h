// Writes QZA archives. The header is written first with placeholders, the data streamed behind it,
// then the header rewritten with the final packed sizes and CRCs, so memory does not grow with the
// input: one 1 MiB read buffer, one 1 MiB block accumulator, the encoder's own state and, with
// several threads, one block per thread (plus one) in flight with each thread's work space.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveFormat.h"

class SystemFile;

struct WriterOptions {
    int32_t formatVersion = 1;      // 0: each entry by itself; 1: one solid stream
    bool compress = true;           // false: stored ("QZF0" blocks in version 1, plain bytes in 0)
    bool headerCrc = true;
    bool fileCrc = true;
    bool encipherHeader = false;
    bool encipherData = false;      // every entry is enciphered
    std::string password;           // empty: the format's default pass phrase
    int32_t threads = 1;            // blocks coded at once; 1 codes them on the calling thread
    int32_t level = 6;              // 1 (fastest to decode) to 9 (smallest); the block encoder's levels
    uint32_t extraHeaderFlags = 0;  // further headerFlags bits, written as given (the reader ignores them)
    // Tests only: runs on a worker just before it allocates its work space; a std::bad_alloc thrown
    // from it stands for memory running out there.
    std::function<void()> workerAllocationProbe;
};

// One file to store: its name in the archive ('\' separators; CP932, or UTF-8 with utf8Name, for a
// name CP932 cannot write) and where to read it.
struct WriterInput {
    std::string name;
    bool utf8Name = false;
    std::string sourcePath;         // system path (UTF-8) of the file
    uint64_t size = 0;
    uint32_t attributes = 0x20;
    uint64_t lastWriteTime = 0;
    uint32_t permissions = 0;       // POSIX permission bits to restore (0777 at most); 0: none stored
    // Version 1: the block being gathered ends before this file, which begins data of another kind
    // (a block of two kinds codes worse than two blocks).
    bool startsBlock = false;
};

// The input's name as text (UTF-8), for messages; bytes that are no text shown as U+FFFD.
std::string inputNameText(const WriterInput& input);

// Called after each piece of input read: bytes of input done so far and the sum of all input sizes.
using WriterProgress = std::function<void(uint64_t done, uint64_t total)>;

class ArchiveWriter {
public:
    explicit ArchiveWriter(WriterOptions options);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void setProgress(WriterProgress progress) { progress_ = std::move(progress); }

    // Writes an archive holding the inputs, in their order, to path (a system path). The file is
    // made afresh under a temporary name in the same folder and renamed over path at the end (see
    // StagedOutputs.h): a file or link at path is replaced, never written through, and on failure
    // nothing is left behind and what was at path stays as it was. Returns 1, or 0 with
    // errorMessage() set.
    int32_t writeToPath(const std::string& path, const std::vector<WriterInput>& inputs);
    // The same for a self-extractor: stub's bytes first, zeros up to startOffset (the stub's
    // archiveStart, at least stub.size()), then the archive.
    int32_t writeToPath(const std::string& path, const std::vector<uint8_t>& stub, uint32_t startOffset,
                        const std::vector<WriterInput>& inputs);
    // The same into a new, empty file opened for writing: stub's bytes, zeros up to startOffset, then
    // the archive. On failure the file's contents are undefined and removing it is the caller's task.
    int32_t writeToFile(SystemFile& output, const std::vector<uint8_t>& stub, uint32_t startOffset,
                        const std::vector<WriterInput>& inputs);
    // Writes the archive into a file opened for writing (mode 2 or 3), its first byte at startOffset;
    // the bytes before it are the caller's. On failure the file's contents from startOffset on are
    // undefined and removing it is the caller's task. Returns 1, or 0 with errorMessage() set; memory
    // running out, on the calling thread or a worker, and threads that cannot start are failures too.
    int32_t writeToFile(SystemFile& output, uint32_t startOffset, const std::vector<WriterInput>& inputs);

    // Why the last write failed, in UTF-8 (entry names converted from CP932), for the user.
    const std::string& errorMessage() const { return error_; }

private:
    struct Session;
    int32_t failWith(std::string message);
    int32_t checkInputs(const std::vector<WriterInput>& inputs);
    int32_t writeArchive(SystemFile& output, uint32_t startOffset, const std::vector<WriterInput>& inputs);
    int32_t streamEntry(Session& session, const WriterInput& input, ArchiveEntry& entry);
    // Version 1: one block from the front of the gathered bytes, as long as the encoder finds right.
    int32_t emitGathered(Session& session);
    int32_t emitBlock(Session& session, const uint8_t* data, uint32_t length, ArchiveEntry* entry);
    std::function<int32_t(std::vector<uint8_t>&, ArchiveEntry*)> sinkFor(Session& session);
    int32_t emitBytes(Session& session, uint8_t* bytes, uint32_t length, ArchiveEntry* entry);

    WriterOptions options_;
    WriterProgress progress_;
    std::string error_;
};

// Builds the header bytes of an archive: the head with the version digit ('0', '1', or any other for
// tests), the entry table, the names packed from the first byte of the name block, gapBytes zero
// bytes, and the trailer (checkWord 0 and the header CRC, when headerFlags has kHeaderHasCrc). With
// kHeaderEnciphered the table and name block are enciphered with the header key of password.
// Names must be at most 255 bytes each; headerFlags is written as given.
std::vector<uint8_t> encodeHeader(char versionDigit, uint32_t headerFlags, const std::vector<ArchiveEntry>& entries,
                                  const std::vector<std::string>& names, const std::string& password,
                                  uint32_t gapBytes = 8);
