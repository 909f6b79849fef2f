// The archive reader object: work buffers, the archive file, and the header load with its events.
#include "ArchiveReader.h"

#include <cstring>
#include <new>
#include <utility>

#include "LittleEndian.h"
#include "platform_fs.h"

namespace {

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
    if (!blockRecord || !blockOutput || !symbolBuffer || !transformBuffer || !successorVector ||
        !positionTable || !symbolModels) {
        return 0;
    }
    buffersReady = 1;
    return 1;
}

void ArchiveReader::releaseBuffers() {
    closeArchive();
    blockRecord.reset();
    blockOutput.reset();
    symbolBuffer.reset();
    transformBuffer.reset();
    successorVector.reset();
    positionTable.reset();
    symbolModels.reset();
    buffersReady = 0;
}

void ArchiveReader::setArchivePath(std::string path) {
    headerLoaded = 0;
    archivePath = std::move(path);
}

void ArchiveReader::setArchiveStream(platform::FileHandle stream) {
    headerLoaded = 0;
    platform::closeFile(stream_);
    stream_ = stream;
    streamed_ = true;
}

int32_t ArchiveReader::openArchive() {
    if (file) {
        closeArchive();
    }
    file.reset(new (std::nothrow) SystemFile());
    if (!file) {
        return 0;
    }
    if (streamed_) {
        // A stream is read once: a second load finds nothing to open.
        if (stream_ == platform::kInvalidHandle) {
            return 0;
        }
        file->adopt(stream_, archivePath);
        stream_ = platform::kInvalidHandle;
        return 1;
    }
    return file->open(archivePath, SystemFile::OpenMode::read);
}

int32_t ArchiveReader::closeArchive() {
    if (file) {
        file->close();
        file.reset();
    }
    headerLoaded = 0;
    names.clear();
    entries.clear();
    return 1;
}

bool EntryNames::load(std::string& block, size_t count, size_t end) {
    clear();
    if (end > block.size() || end > UINT32_MAX) {
        return false;
    }
    starts_.resize(count);
    size_t p = 0;
    for (size_t i = 0; i < count; ++i) {
        // Every name, length byte included, must end within the first end bytes.
        if (p >= end || size_t(static_cast<uint8_t>(block[p])) > end - p - 1) {
            clear();
            return false;
        }
        starts_[i] = static_cast<uint32_t>(p);
        p += size_t(static_cast<uint8_t>(block[p])) + 1;
    }
    block_.swap(block);
    return true;
}

void EntryNames::clear() {
    std::string().swap(block_);
    std::vector<uint32_t>().swap(starts_);
}

int32_t ArchiveReader::failLoad(ReaderFailure cause) {
    failure = cause;
    // A failed load leaves no entries behind, so nobody walks names by a stale count.
    entryCount = 0;
    names.clear();
    std::vector<ArchiveEntry>().swap(entries);
    return 0;
}

int32_t ArchiveReader::askToGoOn(CatalogQuestion question) {
    return eventsOrDefaults().catalogGoOn(question) ? 1 : 0;
}

int32_t ArchiveReader::loadCatalog() {
    // The header's lists are as large as the header says (within the file's size); memory running
    // out for them is a failed load, not an exception for the caller.
    try {
        return loadCatalogBody();
    } catch (const std::bad_alloc&) {
        return failLoad(ReaderFailure::noMemory);
    }
}

int32_t ArchiveReader::loadCatalogBody() {
    headerLoaded = 0;
    entryCount = 0;
    passwordError = 0;
    crcError = 0;
    failure = ReaderFailure::none;
    failureDetail.clear();

    if (!openArchive()) {
        return failLoad(ReaderFailure::openFailed);
    }
    if (options.archiveOffset < 0 || !file->seek(options.archiveOffset)) {
        return failLoad(ReaderFailure::notAnArchive);
    }
    uint8_t head[qza::kHeadBytes];
    if (file->read(head, qza::kHeadBytes) != qza::kHeadBytes || std::memcmp(head, qza::kMagic, qza::kMagicBytes) != 0) {
        return failLoad(ReaderFailure::notAnArchive);
    }
    if (head[3] == '0') {
        formatVersion = 0;
    } else if (head[3] == '1') {
        formatVersion = 1;
    } else if (!askToGoOn(CatalogQuestion::unknownVersion)) {
        return failLoad(ReaderFailure::headerRefused);
    }

    const uint32_t headerFlags = loadLE32(head + 4);
    const int32_t count = static_cast<int32_t>(loadLE32(head + 8));
    const int32_t length = static_cast<int32_t>(loadLE32(head + 12));
    // The stored sizes are trusted by nothing below: both must be non-negative, and the name block
    // must at least hold the trailer, so checkWord and headerCrc lie inside what is read.
    if (count < 0 || length < 0) {
        return failLoad(ReaderFailure::headerMalformed);
    }
    const int64_t tableBytes = int64_t{qza::kEntryBytes} * count;
    const int64_t nameBytes = int64_t{length} - qza::kHeadBytes - tableBytes;
    if (nameBytes < qza::kTrailerBytes) {
        return failLoad(ReaderFailure::headerMalformed);
    }
    // Allocate nothing that the file cannot fill; a stream's lists grow as its bytes arrive instead.
    uint64_t fileBytes = 0;
    if (!streamed_ && !platform::fileSize(file->handle(), &fileBytes)) {
        return failLoad(ReaderFailure::headerTruncated);
    }
    if (!streamed_ && uint64_t(options.archiveOffset) + uint64_t(length) > fileBytes) {
        return failLoad(ReaderFailure::headerTruncated);
    }
    entryCount = count;
    headerLength = length;

    const bool enciphered = (headerFlags & qza::kHeaderEnciphered) != 0;
    if (enciphered) {
        if (!options.headerPasswordGiven) {
            passwordError = 1;
            if (!askToGoOn(CatalogQuestion::passwordNeeded)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
        cipher.setKey(qza::headerKeyText(options.password));
    }
    const bool checkCrc = options.verifyCatalogCrc && (headerFlags & qza::kHeaderHasCrc);
    uint32_t crc = checkCrc ? crcTable.update(head, qza::kHeadBytes, 0) : 0;

    // The entry table goes straight into the entries a slice at a time, so the catalogue never
    // holds the table twice.
    entries.assign(streamed_ ? 0 : static_cast<size_t>(count), ArchiveEntry());
    totalSize = 0;
    declaredBytes = 0;
    uint8_t slice[qza::kEntryBytes * 256];
    size_t index = 0;
    for (uint32_t left = static_cast<uint32_t>(count); left != 0;) {
        const uint32_t n = left < 256 ? left : 256;
        const uint32_t bytes = n * qza::kEntryBytes;
        if (file->read(slice, bytes) != bytes) {
            return failLoad(ReaderFailure::headerTruncated);
        }
        if (enciphered) cipher.apply(slice, bytes);
        if (checkCrc) crc = crcTable.update(slice, bytes, crc);
        if (streamed_) entries.resize(index + n);
        for (uint32_t i = 0; i < n; ++i, ++index) {
            entries[index] = loadEntry(slice + qza::kEntryBytes * i);
            totalSize += entries[index].size;
            declaredBytes += entries[index].size;
        }
        left -= n;
    }
    const uint32_t nameSize = static_cast<uint32_t>(nameBytes);
    std::string nameBlock;
    // From a file in one read; from a stream a slice at a time, so that what is held is what came.
    const uint32_t nameSlice = streamed_ ? uint32_t(1) << 20 : nameSize;
    for (uint32_t got = 0; got < nameSize;) {
        const uint32_t n = nameSize - got < nameSlice ? nameSize - got : nameSlice;
        nameBlock.resize(size_t(got) + n);
        if (file->read(&nameBlock[got], n) != n) {
            return failLoad(ReaderFailure::headerTruncated);
        }
        got += n;
    }
    uint8_t* const nameData = reinterpret_cast<uint8_t*>(&nameBlock[0]);
    if (enciphered) {
        cipher.apply(nameData, nameSize);
        if (loadLE32(nameData + nameSize - 8) != 0) {
            passwordError = 1;
            if (!askToGoOn(CatalogQuestion::wrongPassword)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
    }
    if (checkCrc) {
        crc = crcTable.update(nameData, nameSize - 4, crc);
        if (crc != loadLE32(nameData + nameSize - 4)) {
            crcError = 1;
            if (!askToGoOn(CatalogQuestion::crcFailed)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
    }
    if (!names.load(nameBlock, static_cast<size_t>(count), nameSize - qza::kTrailerBytes)) {
        return failLoad(ReaderFailure::headerMalformed);
    }
    headerLoaded = 1;
    return 1;
}
