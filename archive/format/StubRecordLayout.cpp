// The search for the stub record's marker in a stub or a self-extractor's bytes.
#include "StubRecordLayout.h"

#include <cstring>

#include "LittleEndian.h"

namespace qza {

std::vector<StubRecordHit> findStubRecords(const uint8_t* bytes, size_t length, uint64_t basePosition) {
    std::vector<StubRecordHit> hits;
    if (length < kStubRecordBytes) return hits;
    for (size_t i = 0; i + kStubRecordBytes <= length; ++i) {
        if (std::memcmp(bytes + i, stubMarker(), kStubMarkerBytes) == 0) {
            StubRecordHit hit;
            hit.markerPosition = basePosition + i;
            hit.archiveStart = loadLE32(bytes + i + kStubMarkerBytes);
            hits.push_back(hit);
        }
    }
    return hits;
}

}  // namespace qza
