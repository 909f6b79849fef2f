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

int32_t ArchiveReader::openArchive() {
    if (file) {
        closeArchive();
    }
    file.reset(new (std::nothrow) KolFile());
    if (!file) {
        return 0;
    }
    return file->open(archivePath, 0);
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

int32_t ArchiveReader::failLoad(ReaderFailure cause) {
    failure = cause;
    // A failed load leaves no entries behind, so nobody walks names by a stale count.
    entryCount = 0;
    names.clear();
    entries.clear();
    return 0;
}

int32_t ArchiveReader::askToGoOn(int32_t code) {
    if (!notifyCallback) {
        return 0;
    }
    return notifyCallback(code, std::string()) == 0 ? 1 : 0;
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
    if (archiveOffset < 0 || !file->seek(archiveOffset)) {
        return failLoad(ReaderFailure::notAnArchive);
    }
    uint8_t head[qza::kHeadBytes];
    if (file->read(head, qza::kHeadBytes) != qza::kHeadBytes || std::memcmp(head, "QZA", 3) != 0) {
        return failLoad(ReaderFailure::notAnArchive);
    }
    if (head[3] == '0') {
        formatVersion = 0;
    } else if (head[3] == '1') {
        formatVersion = 1;
    } else if (!askToGoOn(notifyUnknownVersion)) {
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
    // Allocate nothing that the file cannot fill.
    uint64_t fileBytes = 0;
    if (!platform::fileSize(file->handle(), &fileBytes)) {
        return failLoad(ReaderFailure::headerTruncated);
    }
    if (uint64_t(archiveOffset) + uint64_t(length) > fileBytes) {
        return failLoad(ReaderFailure::headerTruncated);
    }
    entryCount = count;
    headerLength = length;

    std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
    std::vector<uint8_t> nameBlock(static_cast<size_t>(nameBytes));
    const uint32_t tableSize = static_cast<uint32_t>(tableBytes);
    const uint32_t nameSize = static_cast<uint32_t>(nameBytes);
    if (file->read(table.data(), tableSize) != tableSize || file->read(nameBlock.data(), nameSize) != nameSize) {
        return failLoad(ReaderFailure::headerTruncated);
    }

    if (headerFlags & qza::kHeaderEnciphered) {
        if (!headerPasswordGiven) {
            passwordError = 1;
            if (!askToGoOn(notifyPasswordNeeded)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
        cipher.setKey(qza::headerKeyText(password));
        cipher.apply(table.data(), table.size());
        cipher.apply(nameBlock.data(), nameBlock.size());
        if (loadLE32(nameBlock.data() + nameSize - 8) != 0) {
            passwordError = 1;
            if (!askToGoOn(notifyWrongPassword)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
    }

    if (verifyCatalogCrc && (headerFlags & qza::kHeaderHasCrc)) {
        runningCrc = crcTable.update(head, qza::kHeadBytes, 0);
        runningCrc = crcTable.update(table.data(), table.size(), runningCrc);
        runningCrc = crcTable.update(nameBlock.data(), nameSize - 4, runningCrc);
        if (runningCrc != loadLE32(nameBlock.data() + nameSize - 4)) {
            crcError = 1;
            if (!askToGoOn(notifyCatalogCrcError)) {
                return failLoad(ReaderFailure::headerRefused);
            }
        }
    }

    names.assign(static_cast<size_t>(count), std::string());
    entries.assign(static_cast<size_t>(count), ArchiveEntry());
    totalSize = 0;
    // Every name, length byte included, must end before the trailer.
    const size_t namesEnd = nameSize - qza::kTrailerBytes;
    size_t p = 0;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (p >= namesEnd) {
            return failLoad(ReaderFailure::headerMalformed);
        }
        const size_t n = nameBlock[p];
        if (n > namesEnd - p - 1) {
            return failLoad(ReaderFailure::headerMalformed);
        }
        names[i].assign(reinterpret_cast<const char*>(nameBlock.data() + p + 1), n);
        entries[i] = loadEntry(table.data() + qza::kEntryBytes * i);
        totalSize += entries[i].size;
        p += n + 1;
    }
    headerLoaded = 1;
    return 1;
}
