// The catalogue read in three steps, each over what the one before found: the head (magic, version,
// sizes, whether it is enciphered), the entry table, then the name block with the trailer that
// proves the password and the CRC.
#include "Catalog.h"

#include <cstring>
#include <new>

#include "Crc32.h"
#include "KeystreamCipher.h"
#include "LittleEndian.h"
#include "SystemFile.h"
#include "platform_fs.h"

std::string Catalog::nameText(size_t index) const {
    return qza::readableEntryName(names.text(index), entries[index].flags);
}

namespace {

class CatalogLoad {
public:
    CatalogLoad(SystemFile& file, bool streamed, const ExtractionOptions& options, ExtractionEvents& events,
                const Crc32& crc, int32_t& formatVersion, Catalog& catalog, ReadOutcome& outcome)
        : file_(file), streamed_(streamed), options_(options), events_(events), crcTable_(crc),
          formatVersion_(formatVersion), catalog_(catalog), outcome_(outcome) {}

    ReaderFailure readHead();
    ReaderFailure readEntryTable();
    ReaderFailure readNames();

private:
    SystemFile& file_;
    const bool streamed_;
    const ExtractionOptions& options_;
    ExtractionEvents& events_;
    const Crc32& crcTable_;
    int32_t& formatVersion_;
    Catalog& catalog_;
    ReadOutcome& outcome_;
    KeystreamCipher cipher_;
    bool enciphered_ = false;
    bool checkCrc_ = false;
    uint32_t crc_ = 0;
    uint32_t entryCount_ = 0;
    uint32_t nameBytes_ = 0;
};

ReaderFailure CatalogLoad::readHead() {
    if (options_.archiveOffset < 0 || !file_.seek(options_.archiveOffset)) {
        return ReaderFailure::notAnArchive;
    }
    uint8_t head[qza::kHeadBytes];
    if (file_.read(head, qza::kHeadBytes) != qza::kHeadBytes || std::memcmp(head, qza::kMagic, qza::kMagicBytes) != 0) {
        return ReaderFailure::notAnArchive;
    }
    if (head[3] == '0') {
        formatVersion_ = 0;
    } else if (head[3] == '1') {
        formatVersion_ = 1;
    } else if (!events_.catalogGoOn(CatalogQuestion::unknownVersion)) {
        return ReaderFailure::headerRefused;
    }

    const uint32_t headerFlags = loadLE32(head + 4);
    const int32_t count = static_cast<int32_t>(loadLE32(head + 8));
    const int32_t length = static_cast<int32_t>(loadLE32(head + 12));
    // The stored sizes are trusted by nothing below: both must be non-negative, and the name block
    // must at least hold the trailer, so checkWord and headerCrc lie inside what is read.
    if (count < 0 || length < 0) {
        return ReaderFailure::headerMalformed;
    }
    const int64_t tableBytes = int64_t{qza::kEntryBytes} * count;
    const int64_t nameBytes = int64_t{length} - qza::kHeadBytes - tableBytes;
    if (nameBytes < qza::kTrailerBytes) {
        return ReaderFailure::headerMalformed;
    }
    // Allocate nothing that the file cannot fill; a stream's lists grow as its bytes arrive instead.
    uint64_t fileBytes = 0;
    if (!streamed_ && !platform::fileSize(file_.handle(), &fileBytes)) {
        return ReaderFailure::headerTruncated;
    }
    if (!streamed_ && uint64_t(options_.archiveOffset) + uint64_t(length) > fileBytes) {
        return ReaderFailure::headerTruncated;
    }
    entryCount_ = static_cast<uint32_t>(count);
    nameBytes_ = static_cast<uint32_t>(nameBytes);
    catalog_.formatVersion = formatVersion_;
    catalog_.headerLength = length;

    enciphered_ = (headerFlags & qza::kHeaderEnciphered) != 0;
    if (enciphered_) {
        if (!options_.headerPasswordGiven) {
            outcome_.passwordDoubted = true;
            if (!events_.catalogGoOn(CatalogQuestion::passwordNeeded)) {
                return ReaderFailure::headerRefused;
            }
        }
        cipher_.setKey(qza::headerKeyText(options_.password));
    }
    checkCrc_ = options_.verifyCatalogCrc && (headerFlags & qza::kHeaderHasCrc);
    crc_ = checkCrc_ ? crcTable_.update(head, qza::kHeadBytes, 0) : 0;
    return ReaderFailure::none;
}

// The entry table goes straight into the entries a slice at a time, so the catalogue never holds
// the table twice.
ReaderFailure CatalogLoad::readEntryTable() {
    std::vector<ArchiveEntry>& entries = catalog_.entries;
    entries.assign(streamed_ ? 0 : size_t{entryCount_}, ArchiveEntry());
    uint8_t slice[qza::kEntryBytes * 256];
    size_t index = 0;
    for (uint32_t left = entryCount_; left != 0;) {
        const uint32_t n = left < 256 ? left : 256;
        const uint32_t bytes = n * qza::kEntryBytes;
        if (file_.read(slice, bytes) != bytes) {
            return ReaderFailure::headerTruncated;
        }
        if (enciphered_) cipher_.apply(slice, bytes);
        if (checkCrc_) crc_ = crcTable_.update(slice, bytes, crc_);
        if (streamed_) entries.resize(index + n);
        for (uint32_t i = 0; i < n; ++i, ++index) {
            entries[index] = loadEntry(slice + qza::kEntryBytes * i);
            catalog_.totalSize += entries[index].size;
            catalog_.declaredBytes += entries[index].size;
        }
        left -= n;
    }
    return ReaderFailure::none;
}

ReaderFailure CatalogLoad::readNames() {
    std::string nameBlock;
    // From a file in one read; from a stream a slice at a time, so that what is held is what came.
    const uint32_t nameSlice = streamed_ ? uint32_t(1) << 20 : nameBytes_;
    for (uint32_t got = 0; got < nameBytes_;) {
        const uint32_t n = nameBytes_ - got < nameSlice ? nameBytes_ - got : nameSlice;
        nameBlock.resize(size_t(got) + n);
        if (file_.read(&nameBlock[got], n) != n) {
            return ReaderFailure::headerTruncated;
        }
        got += n;
    }
    uint8_t* const nameData = reinterpret_cast<uint8_t*>(&nameBlock[0]);
    if (enciphered_) {
        cipher_.apply(nameData, nameBytes_);
        if (loadLE32(nameData + nameBytes_ - 8) != 0) {
            outcome_.passwordDoubted = true;
            if (!events_.catalogGoOn(CatalogQuestion::wrongPassword)) {
                return ReaderFailure::headerRefused;
            }
        }
    }
    if (checkCrc_) {
        crc_ = crcTable_.update(nameData, nameBytes_ - 4, crc_);
        if (crc_ != loadLE32(nameData + nameBytes_ - 4)) {
            outcome_.catalogCrcFailed = true;
            if (!events_.catalogGoOn(CatalogQuestion::crcFailed)) {
                return ReaderFailure::headerRefused;
            }
        }
    }
    if (!catalog_.names.load(nameBlock, size_t{entryCount_}, nameBytes_ - qza::kTrailerBytes)) {
        return ReaderFailure::headerMalformed;
    }
    return ReaderFailure::none;
}

ReaderFailure readSteps(CatalogLoad& load) {
    ReaderFailure failure = load.readHead();
    if (failure == ReaderFailure::none) failure = load.readEntryTable();
    if (failure == ReaderFailure::none) failure = load.readNames();
    return failure;
}

}  // namespace

bool readCatalog(SystemFile& file, bool streamed, const ExtractionOptions& options, ExtractionEvents& events,
                 const Crc32& crc, int32_t* formatVersion, Catalog* catalog, ReadOutcome* outcome) {
    *catalog = Catalog();
    *outcome = ReadOutcome();
    CatalogLoad load(file, streamed, options, events, crc, *formatVersion, *catalog, *outcome);
    // The header's lists are as large as the header says (within the file's size); memory running
    // out for them is a failed load, not an exception for the caller.
    ReaderFailure failure;
    try {
        failure = readSteps(load);
    } catch (const std::bad_alloc&) {
        failure = ReaderFailure::noMemory;
    }
    // A failed load leaves no entries behind, so nobody walks names by a stale count.
    outcome->failure = failure;
    if (failure != ReaderFailure::none) {
        *catalog = Catalog();
        return false;
    }
    return true;
}
