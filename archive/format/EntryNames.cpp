/*
 * Indexes a block of length-prefixed names: load walks count names in turn and notes each length
 * byte's offset; a name running past end leaves the object empty.
 */
#include "EntryNames.h"

bool EntryNames::load(std::string& block, size_t count, size_t end) {
    clear();
    if (end > block.size() || end > UINT32_MAX) {
        return false;
    }
    starts_.resize(count);
    size_t p = 0;
    for (size_t i = 0; i < count; ++i) {
        // Every name, length byte included, must end within the first end bytes.
        if (p >= end || size_t(static_cast<uint8_t>(block[p])) > end - p - 1) {
            clear();
            return false;
        }
        starts_[i] = static_cast<uint32_t>(p);
        p += size_t(static_cast<uint8_t>(block[p])) + 1;
    }
    // clear emptied block_ first, so the swap leaves the caller's string empty.
    block_.swap(block);
    return true;
}

void EntryNames::clear() {
    std::string().swap(block_);
    std::vector<uint32_t>().swap(starts_);
}
