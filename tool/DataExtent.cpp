// Walking the data area's record heads for its extent.
#include "DataExtent.h"

#include "BlockDecoder.h"
#include "BlockFormat.h"
#include "SystemFile.h"
#include "LittleEndian.h"

DataExtent measureDataExtent(const std::string& systemPath, int32_t archiveOffset, const Catalog& catalog) {
    DataExtent extent;
    SystemFile file;
    if (!file.open(systemPath, SystemFile::OpenMode::read)) return extent;
    extent.fileSize = file.fileSize();
    // The data area starts right after the catalog's header. For example, archiveOffset 4096 and
    // headerLength 200 put the first record at byte 4296.
    uint64_t position = uint64_t(archiveOffset) + uint64_t(catalog.headerLength);
    uint64_t restoredNeeded = 0;
    for (const ArchiveEntry& entry : catalog.entries) {
        if (catalog.formatVersion != 1) position += entry.packedSize;
        restoredNeeded += entry.size;
        // A single enciphered entry ends the measuring here. The status stays unknown, but
        // fileSize is already set.
        if (catalog.formatVersion == 1 && (entry.flags & qza::kEntryEnciphered) != 0) return extent;
    }
    if (catalog.formatVersion != 1) {
        // The summed packed sizes give the data's end. An end exactly at fileSize counts as
        // complete.
        extent.status = position > extent.fileSize ? DataExtent::Status::truncated : DataExtent::Status::complete;
        return extent;
    }
    uint64_t restored = 0;
    // Records are walked until their restored lengths cover the entries' total size. With no
    // entries, or only empty ones, nothing is read and the result is complete.
    while (restored < restoredNeeded) {
        // The count rises before the record is read, so a failure leaves the failing record's
        // number in block.
        ++extent.block;
        uint8_t head[qzf::kParamModelHeadBytes];
        if (position + qzf::kFrameBytes > extent.fileSize || !file.seek(static_cast<int32_t>(position)) ||
            file.read(head, qzf::kFrameBytes) != qzf::kFrameBytes) {
            extent.status = DataExtent::Status::truncated;
            return extent;
        }
        // The record's own layout is the codec's: how much head to read, and what it says.
        const uint32_t headBytes = recordHeadBytes(loadLE32(head));
        // The first four bytes decide how long the head is. Zero means no known record starts
        // there.
        if (headBytes == 0) {
            extent.status = DataExtent::Status::damaged;
            return extent;
        }
        if (position + headBytes > extent.fileSize ||
            file.read(head + qzf::kFrameBytes, headBytes - qzf::kFrameBytes) != headBytes - qzf::kFrameBytes) {
            extent.status = DataExtent::Status::truncated;
            return extent;
        }
        uint32_t length = 0;
        uint64_t recordBytes = 0;
        // The full head gives the bytes this record restores and the bytes it takes in the file.
        if (measureRecord(head, headBytes, &length, &recordBytes) != BlockError::none) {
            extent.status = DataExtent::Status::damaged;
            return extent;
        }
        if (length == 0) {  // a record that restores nothing would never end the walk
            extent.status = DataExtent::Status::damaged;
            return extent;
        }
        restored += length;
        // A record that ends exactly at fileSize is still within the file.
        position += recordBytes;
        if (position > extent.fileSize) {
            extent.status = DataExtent::Status::truncated;
            return extent;
        }
    }
    extent.status = DataExtent::Status::complete;
    return extent;
}
