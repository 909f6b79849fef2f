// The archive reader object: the work buffers, the archive file and the catalogue read from it.
#include "ArchiveReader.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform_fs.h"

namespace {

// The nothrow form yields null instead of throwing, so callers test the pointer.
template <typename T>
std::unique_ptr<T[]> allocateArray(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

ArchiveReader::ArchiveReader() = default;

ArchiveReader::~ArchiveReader() {
    releaseBuffers();
    platform::closeFile(stream_);
}

// Only missing buffers are allocated, so a call after a partial failure retries just those;
// blockOutput and positionTable are zeroed when first made, not on later calls.
int32_t ArchiveReader::allocateBuffers() {
    if (!blockRecord) blockRecord = allocateArray<uint8_t>(qzf::kRecordBufferBytes);
    if (!blockOutput) {
        blockOutput = allocateArray<uint8_t>(qzf::kOutputBufferBytes);
        if (blockOutput) std::memset(blockOutput.get(), 0, qzf::kOutputBufferBytes);
    }
    if (!symbolBuffer) symbolBuffer = allocateArray<uint8_t>(qzf::kMaxTransformBytes);
    if (!transformBuffer) transformBuffer = allocateArray<uint8_t>(qzf::kMaxTransformBytes);
    if (!successorVector) successorVector = allocateArray<uint32_t>(qzf::kMaxTransformBytes);
    if (!positionTable) {
        const size_t tableEntries = qzf::kPositionTableAllocBytes / sizeof(uint32_t);
        positionTable = allocateArray<uint32_t>(tableEntries);
        if (positionTable) std::memset(positionTable.get(), 0, tableEntries * sizeof(uint32_t));
    }
    if (!symbolModels) symbolModels.reset(new (std::nothrow) SymbolModels());
    return buffersReady() ? 1 : 0;
}

bool ArchiveReader::buffersReady() const {
    return blockRecord && blockOutput && symbolBuffer && transformBuffer && successorVector && positionTable &&
           symbolModels;
}

void ArchiveReader::releaseBuffers() {
    // Closing first also drops the catalogue, since closeArchive resets it.
    closeArchive();
    blockRecord.reset();
    blockOutput.reset();
    symbolBuffer.reset();
    transformBuffer.reset();
    successorVector.reset();
    positionTable.reset();
    symbolModels.reset();
}

void ArchiveReader::setArchivePath(std::string path) {
    // Only the flag is cleared; catalog_ keeps its contents until the next open or close.
    catalogLoaded_ = false;
    archivePath_ = std::move(path);
}

void ArchiveReader::setArchiveStream(platform::FileHandle stream) {
    catalogLoaded_ = false;
    // A stream set earlier and never opened is closed here, since the reader owns it.
    platform::closeFile(stream_);
    stream_ = stream;
    streamed_ = true;
}

int32_t ArchiveReader::openArchive() {
    closeArchive();
    file.reset(new (std::nothrow) SystemFile());
    if (!file) {
        return 0;
    }
    if (streamed_) {
        // A stream is read once: a second load finds nothing to open.
        if (stream_ == platform::kInvalidHandle) {
            return 0;
        }
        // The handle passes to file; clearing stream_ keeps the destructor from closing it again
        // and makes a second open fail.
        file->adopt(stream_, archivePath_);
        stream_ = platform::kInvalidHandle;
        return 1;
    }
    return file->open(archivePath_, SystemFile::OpenMode::read);
}

void ArchiveReader::closeArchive() {
    if (file) {
        file->close();
        file.reset();
    }
    catalogLoaded_ = false;
    catalog_ = Catalog();
}

int32_t ArchiveReader::loadCatalog() {
    // Cleared first, so a failed open or read leaves it false; readCatalog reports through
    // outcome_.
    catalogLoaded_ = false;
    if (!openArchive()) {
        // Opening closed whatever was open before, and its catalogue with it.
        outcome_ = ReadOutcome();
        outcome_.failure = ReaderFailure::openFailed;
        return 0;
    }
    catalogLoaded_ = readCatalog(*file, streamed_, options, eventsOrDefaults(), crcTable, &formatVersion_, &catalog_,
                                 &outcome_);
    return catalogLoaded_ ? 1 : 0;
}
