// Table-driven CRC-32 (reflected 0xEDB88320), eight bytes per step: table k gives the remainder of
// a byte followed by k zero bytes, so eight lookups fold a whole word at once; or, where the
// processor multiplies without carries, folding (Crc32Folding.h), about four times as fast.
#include "Crc32.h"

#include "Crc32Folding.h"

Crc32::Crc32() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        }
        table_[0][i] = v;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t k = 1; k < kSlices; ++k) {
            const uint32_t previous = table_[k - 1][i];
            table_[k][i] = table_[0][previous & 0xFF] ^ (previous >> 8);
        }
    }
    folding_ = carrylessMultiplyAvailable();
}

uint32_t Crc32::update(const uint8_t* data, size_t length, uint32_t previous) const {
    return folding_ ? updateByFolding(data, length, previous) : updateByTable(data, length, previous);
}

uint32_t Crc32::updateByFolding(const uint8_t* data, size_t length, uint32_t previous) const {
    if (length < kCrc32FoldMinimum) return updateByTable(data, length, previous);
    return ~crc32Fold(table_[0], data, length, ~previous);
}

uint32_t Crc32::updateByTable(const uint8_t* data, size_t length, uint32_t previous) const {
    uint32_t c = ~previous;
    size_t i = 0;
    for (; i + kSlices <= length; i += kSlices) {
        const uint32_t low = c ^ (uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                                  uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24);
        c = table_[7][low & 0xFF] ^ table_[6][(low >> 8) & 0xFF] ^ table_[5][(low >> 16) & 0xFF] ^
            table_[4][low >> 24] ^ table_[3][data[i + 4]] ^ table_[2][data[i + 5]] ^
            table_[1][data[i + 6]] ^ table_[0][data[i + 7]];
    }
    for (; i < length; ++i) {
        c = table_[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}
