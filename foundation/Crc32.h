// CRC-32 (polynomial 0xEDB88320 reflected, initial and final value all ones), chainable:
// update(b, update(a, 0)) == update(a ++ b, 0).
#pragma once
#include <cstddef>
#include <cstdint>

class Crc32 {
public:
    // Chooses the method once: carry-less multiplication where the processor has it
    // (Crc32Folding.h), the table otherwise.
    Crc32();
    // previous: the value returned for the preceding bytes, or 0 to start.
    uint32_t update(const uint8_t* data, size_t length, uint32_t previous) const;

    // The two methods themselves, which give the same values; byFolding only where folding() is true.
    uint32_t updateByTable(const uint8_t* data, size_t length, uint32_t previous) const;
    uint32_t updateByFolding(const uint8_t* data, size_t length, uint32_t previous) const;
    bool folding() const { return folding_; }

private:
    static constexpr uint32_t kSlices = 8;
    uint32_t table_[kSlices][256];
    bool folding_ = false;
};
