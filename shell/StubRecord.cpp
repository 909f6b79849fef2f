// The stub's own copy of the archiveStart record (see StubRecord.h).
#include "StubRecord.h"

#include "LittleEndian.h"

// Volatile and writable: the value is patched into the file after linking, so the compiler must
// neither fold the 0 it sees here nor move the record into a section that the build cannot find.
// The marker is spelled out byte by byte so that it occurs nowhere else in the image.
volatile uint8_t stubRecord[qza::kStubRecordBytes] = {'Q', 'Z', 'A', 'S', 'T', 'A', 'R', 'T', 0, 0, 0, 0};

uint32_t archiveStart() {
    uint8_t bytes[4];
    for (uint32_t i = 0; i < 4; ++i) {
        bytes[i] = stubRecord[qza::kStubMarkerBytes + i];
    }
    return loadLE32(bytes);
}
