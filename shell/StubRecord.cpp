// The stub's own copies of the archiveStart and configuration records (see StubRecord.h).
#include "StubRecord.h"

#include "LittleEndian.h"

// Volatile and writable: the values are patched into the file after linking, so the compiler must
// neither fold the zeros it sees here nor move the records into a section that the build cannot
// find. The markers are spelled out byte by byte so that each occurs nowhere else in the image.
volatile uint8_t stubRecord[qza::kStubRecordBytes] = {'Q', 'Z', 'A', 'S', 'T', 'A', 'R', 'T', 0, 0, 0, 0};
// The layout's version is the one this stub reads; the payload is empty until the tool fills it in.
volatile uint8_t stubConfigRecord[qza::kStubConfigRecordBytes] = {
    'Q', 'Z', 'A', 'C', 'O', 'N', 'F', 'G', uint8_t(qza::kStubConfigVersion), uint8_t(qza::kStubConfigVersion >> 8)};

uint32_t archiveStart() {
    uint8_t bytes[4];
    for (uint32_t i = 0; i < 4; ++i) {
        bytes[i] = stubRecord[qza::kStubMarkerBytes + i];
    }
    return loadLE32(bytes);
}

StubConfigStatus ownStubConfig(StubConfig* config) {
    uint8_t copy[qza::kStubConfigRecordBytes];
    for (uint32_t i = 0; i < qza::kStubConfigRecordBytes; ++i) {
        copy[i] = stubConfigRecord[i];
    }
    return readStubConfig(copy, qza::kStubConfigRecordBytes, config);
}
