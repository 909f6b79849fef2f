// Walking the data area's record heads for its extent.
#include "DataExtent.h"

#include "BlockFormat.h"
#include "KolFile.h"
#include "LittleEndian.h"

DataExtent measureDataExtent(const std::string& systemPath, const ArchiveReader& reader) {
    DataExtent extent;
    KolFile file;
    if (!file.open(systemPath, 0)) return extent;
    extent.fileSize = file.fileSize();
    uint64_t position = uint64_t(reader.archiveOffset) + uint64_t(reader.headerLength);
    uint64_t restoredNeeded = 0;
    for (const ArchiveEntry& entry : reader.entries) {
        if (reader.formatVersion != 1) position += entry.packedSize;
        restoredNeeded += entry.size;
        if (reader.formatVersion == 1 && (entry.flags & qza::kEntryEnciphered) != 0) return extent;
    }
    if (reader.formatVersion != 1) {
        extent.status = position > extent.fileSize ? DataExtent::Status::truncated : DataExtent::Status::complete;
        return extent;
    }
    uint64_t restored = 0;
    while (restored < restoredNeeded) {
        ++extent.block;
        uint8_t head[qzf::kParamModelHeadBytes];
        if (position + qzf::kFrameBytes > extent.fileSize || !file.seek(static_cast<int32_t>(position)) ||
            file.read(head, qzf::kFrameBytes) != qzf::kFrameBytes) {
            extent.status = DataExtent::Status::truncated;
            return extent;
        }
        const uint32_t tag = loadLE32(head);
        uint64_t recordBytes = 0;
        if (tag == qzf::kTagStored) {
            recordBytes = qzf::kFrameBytes + uint64_t(loadLE32(head + 4));
        } else if (tag == qzf::kTagFixedModel || tag == qzf::kTagParamModel) {
            const uint32_t headBytes = tag == qzf::kTagFixedModel ? qzf::kFixedModelHeadBytes : qzf::kParamModelHeadBytes;
            if (position + headBytes > extent.fileSize ||
                file.read(head + qzf::kFrameBytes, headBytes - qzf::kFrameBytes) != headBytes - qzf::kFrameBytes) {
                extent.status = DataExtent::Status::truncated;
                return extent;
            }
            recordBytes = headBytes + uint64_t(loadLE32(head + 16)) + uint64_t(loadLE32(head + 20));
        } else {
            extent.status = DataExtent::Status::damaged;
            return extent;
        }
        const uint32_t length = loadLE32(head + 4);
        if (length == 0) {  // a record that restores nothing would never end the walk
            extent.status = DataExtent::Status::damaged;
            return extent;
        }
        restored += length;
        position += recordBytes;
        if (position > extent.fileSize) {
            extent.status = DataExtent::Status::truncated;
            return extent;
        }
    }
    extent.status = DataExtent::Status::complete;
    return extent;
}
