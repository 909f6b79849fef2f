// Finding an archive inside a self-extractor, and reading a stub for "qza sfx".
#include "ArchiveLocator.h"

#include <cstring>

#include "ArchiveFormat.h"
#include "SystemFile.h"
#include "Paths.h"
#include "StubRecordLayout.h"
#include "platform_fs.h"

namespace {

// Stubs are small; a self-extractor's record lies within its first few megabytes. Searching further
// would only read archive data.
constexpr uint32_t kSearchLimit = 64u * 1024 * 1024;
// Each read covers at most this many bytes plus the record overlap, so the buffer below holds
// kChunk plus one whole record.
constexpr uint32_t kChunk = 1024 * 1024;
// Cap on the size of a stub file read whole, and on the number of bytes read before an archive
// when looking for its configuration record.
constexpr uint32_t kLargestStub = 64u * 1024 * 1024;

// True only if the magic bytes of a QZA archive stand at position; a short read or a failed seek
// counts as no match.
bool startsWithQza(SystemFile& file, int64_t position) {
    // SystemFile::seek takes an int32_t, so a position that is negative or above 0x7FFFFFFF is
    // refused here rather than truncated in the cast.
    if (position < 0 || position > 0x7FFFFFFF || !file.seek(static_cast<int32_t>(position))) return false;
    char magic[qza::kMagicBytes];
    return file.read(magic, qza::kMagicBytes) == qza::kMagicBytes &&
           std::memcmp(magic, qza::kMagic, qza::kMagicBytes) == 0;
}

}  // namespace

bool describeUnreadable(const std::string& systemPath, std::string* error) {
    const std::string shown = quotedPath(systemPath);
    platform::PathFacts facts;
    if (!platform::examinePath(systemPath, &facts)) {
        *error = "cannot open " + shown + ": no such file";
        return true;
    }
    // Each non-file kind yields its own message; only a regular file falls through to the size
    // check.
    switch (facts.kind) {
    case platform::PathKind::folder: *error = shown + " is a folder, not an archive"; return true;
    case platform::PathKind::special: *error = shown + " is a device, FIFO or socket, not an archive"; return true;
    case platform::PathKind::dangling: *error = shown + " is a link to nothing"; return true;
    case platform::PathKind::loop: *error = shown + " is a link that leads back to itself"; return true;
    case platform::PathKind::file: break;
    }
    // A file with bytes in it gives false and leaves *error as it was, so the caller goes on to
    // open it.
    if (facts.info.size == 0) {
        *error = shown + " is empty";
        return true;
    }
    return false;
}

bool locateArchive(const std::string& systemPath, int32_t* offset, std::string* error) {
    const std::string shown = quotedPath(systemPath);
    SystemFile file;
    if (!file.open(systemPath, SystemFile::OpenMode::read)) {
        *error = "cannot open " + shown;
        return false;
    }
    // A plain archive is taken at once, without scanning for a stub record.
    if (startsWithQza(file, 0)) {
        *offset = 0;
        return true;
    }
    const uint32_t size = file.fileSize();
    // The scan stops at 64 MiB or at the end of the file, whichever comes first.
    const uint32_t limit = size < kSearchLimit ? size : kSearchLimit;
    std::vector<uint8_t> chunk(kChunk + qza::kStubRecordBytes);
    // Chunks overlap by a record's length less one: a record is seen whole in exactly one chunk.
    const uint32_t overlap = qza::kStubRecordBytes - 1;
    for (uint32_t position = 0; position < limit; position += kChunk) {
        // Each read asks for kChunk plus the overlap, cut short by the limit; a failed seek or
        // short read ends the scan with the not-found message.
        uint32_t want = limit - position < kChunk + overlap ? limit - position : kChunk + overlap;
        if (!file.seek(static_cast<int32_t>(position)) || file.read(chunk.data(), want) != want) break;
        // The hits carry file offsets because position is passed as the chunk's base.
        for (const qza::StubRecordHit& hit : qza::findStubRecords(chunk.data(), want, position)) {
            // An archiveStart before the end of its own record cannot be where a self-extractor's
            // archive begins, so such a hit is skipped.
            if (hit.archiveStart < hit.markerPosition + qza::kStubRecordBytes) continue;
            // A marker that merely happens to appear in stub code or data is rejected here, since
            // no magic stands at its archiveStart; the scan then goes on.
            if (startsWithQza(file, hit.archiveStart)) {
                *offset = static_cast<int32_t>(hit.archiveStart);
                return true;
            }
        }
    }
    *error = shown + " is neither a QZA archive nor a self-extractor made by qza "
             "(give --offset N if the archive starts elsewhere)";
    return false;
}

bool loadStub(const std::string& systemPath, std::vector<uint8_t>* stub, uint32_t* archiveStart,
              std::string* error) {
    const std::string shown = quotedPath(systemPath);
    SystemFile file;
    if (!file.open(systemPath, SystemFile::OpenMode::read)) {
        *error = "cannot open the stub " + shown;
        return false;
    }
    const uint32_t size = file.fileSize();
    if (size > kLargestStub) {
        *error = "the stub " + shown + " is larger than 64 MiB";
        return false;
    }
    stub->assign(size, 0);
    // An empty stub skips the read; it then yields no record and is refused as no qza stub.
    if (size != 0 && file.read(stub->data(), size) != size) {
        *error = "cannot read the stub " + shown;
        return false;
    }
    // Base 0: hit positions are offsets within the stub.
    std::vector<qza::StubRecordHit> hits = qza::findStubRecords(stub->data(), stub->size(), 0);
    if (hits.size() != 1) {
        *error = shown + (hits.empty() ? " carries no archiveStart record: not a qza stub"
                                       : " carries more than one archiveStart record");
        return false;
    }
    if (hits[0].archiveStart == 0) {
        *error = "the stub " + shown + " has archiveStart 0: its build did not finish it";
        return false;
    }
    // archiveStart equal to the size puts the archive right after the last stub byte; a smaller
    // value would lay the archive over the stub's own bytes.
    if (hits[0].archiveStart < size) {
        *error = "the stub " + shown + " is " + std::to_string(size) + " bytes long but its archive would start at " +
                 std::to_string(hits[0].archiveStart);
        return false;
    }
    *archiveStart = hits[0].archiveStart;
    return true;
}

StubConfigStatus readSelfExtractorConfig(const std::string& systemPath, int32_t archiveOffset, StubConfig* config,
                                         bool* windows) {
    *config = StubConfig();
    *windows = false;
    SystemFile file;
    // An offset of 0 or less means no stub in front of the archive, so there is nothing to read.
    if (archiveOffset <= 0 || uint32_t(archiveOffset) > kLargestStub || !file.open(systemPath, SystemFile::OpenMode::read)) {
        return StubConfigStatus::empty;
    }
    std::vector<uint8_t> stub(static_cast<size_t>(archiveOffset));
    // A short read also yields empty rather than an error.
    if (file.read(stub.data(), uint32_t(stub.size())) != stub.size()) return StubConfigStatus::empty;
    *windows = stub.size() >= 2 && stub[0] == 'M' && stub[1] == 'Z';
    // The bound requires the whole record to fit before the archive; a marker too near the end is
    // not matched.
    for (size_t i = 0; i + qza::kStubConfigRecordBytes <= stub.size(); ++i) {
        if (std::memcmp(stub.data() + i, qza::stubConfigMarker(), qza::kStubConfigMarkerBytes) == 0) {
            // The first marker found decides; readStubConfig's status is returned as it stands.
            return readStubConfig(stub.data() + i, qza::kStubConfigRecordBytes, config);
        }
    }
    return StubConfigStatus::empty;
}
