// The CRC-32 of Crc32.h by carry-less multiplication, for processors that have it: 64 bytes folded
// per step into four 128-bit remainders, which then fold into one. Whether the processor has it is
// asked once, at run time; the build picks the x86-64 implementation or one that never offers it.
#pragma once
#include <cstddef>
#include <cstdint>

// True when crc32Fold may run on this processor.
bool carrylessMultiplyAvailable();

// Fewest bytes crc32Fold takes.
constexpr size_t kCrc32FoldMinimum = 64;

// The CRC register after data[0..length) (length >= kCrc32FoldMinimum), starting from register
// (no inversion before or after: Crc32 does those). table is Crc32's byte table, for the remainder.
uint32_t crc32Fold(const uint32_t table[256], const uint8_t* data, size_t length, uint32_t reg);
