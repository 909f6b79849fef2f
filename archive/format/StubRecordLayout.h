// The record through which a stub carries archiveStart, the file offset of the archive appended to
// it: part of a self-extractor's layout, known to the stub that carries it and to the tool that
// builds and reads self-extractors. The linked stub holds 0 there; the build pads the image and
// writes its final length into the record, so that a self-extractor is simply the stub followed by
// the archive. Tools find the record by its marker.
//
// Layout, 12 bytes in the stub's initialised data, occurring once in a finished stub:
//   offset 0, 8 bytes: the ASCII marker "QZASTART" (no terminator)
//   offset 8, 4 bytes: archiveStart, little-endian; equal to the stub's file length
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qza {

// A function rather than a named array, so that no copy of the marker lands in the stub's image
// or debug information besides the record itself.
constexpr const char* stubMarker() { return "QZASTART"; }
constexpr uint32_t kStubMarkerBytes = 8;
constexpr uint32_t kStubRecordBytes = 12;

// Positions of the record's marker in bytes, each with the archiveStart stored behind it, in file
// order; a marker too near the end to hold a whole record is passed by. basePosition is the file
// position of bytes[0].
struct StubRecordHit {
    uint64_t markerPosition = 0;
    uint32_t archiveStart = 0;
};
std::vector<StubRecordHit> findStubRecords(const uint8_t* bytes, size_t length, uint64_t basePosition);

}  // namespace qza
