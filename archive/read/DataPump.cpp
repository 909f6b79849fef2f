#include "DataPump.h"

#include <algorithm>

#include "Catalog.h"
#include "KeystreamCipher.h"
#include "SystemFile.h"

void DataPump::attach(SystemFile* file, KeystreamCipher* cipher, const Catalog* catalog) {
    file_ = file;
    cipher_ = cipher;
    catalog_ = catalog;
    currentEntry_ = 0;
    solidEnds_.clear();
    deciphering_ = false;
}

void DataPump::startSolid() {
    solidEnds_.clear();
    solidEnds_.reserve(catalog_->entries.size());
    uint64_t end = 0;
    for (const ArchiveEntry& entry : catalog_->entries) {
        end += entry.size;
        solidEnds_.push_back(end);
    }
}

void DataPump::enterEntry(size_t index) {
    currentEntry_ = index;
    deciphering_ = entryEnciphered(index);
}

bool DataPump::entryEnciphered(size_t index) const {
    return index < catalog_->entries.size() && (catalog_->entries[index].flags & qza::kEntryEnciphered) != 0;
}

// In "QZA1" a record is read while the entry that needs its first byte is being restored: the first
// entry whose data ends past the bytes restored before the record (an empty entry reads nothing).
void DataPump::startRecord(uint64_t restoredBefore) {
    size_t index = currentEntry_;
    if (!solidEnds_.empty()) {
        const auto end = std::upper_bound(solidEnds_.begin(), solidEnds_.end(), restoredBefore);
        index = end == solidEnds_.end() ? solidEnds_.size() - 1 : size_t(end - solidEnds_.begin());
    }
    deciphering_ = entryEnciphered(index);
}

uint32_t DataPump::read(uint8_t* buffer, uint32_t count) {
    const uint32_t arrived = file_->read(buffer, count);
    if (deciphering_) {
        cipher_->apply(buffer, arrived);
    }
    return arrived;
}
