// Table-driven CRC-32 (reflected 0xEDB88320), one byte per step.
#include "Crc32.h"

Crc32::Crc32() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        }
        table_[i] = v;
    }
}

uint32_t Crc32::update(const uint8_t* data, size_t length, uint32_t previous) const {
    uint32_t c = ~previous;
    for (size_t i = 0; i < length; ++i) {
        c = table_[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}
