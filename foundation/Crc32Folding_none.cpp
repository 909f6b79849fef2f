// Processors without carry-less multiplication known to this build: the table alone.
#include "Crc32Folding.h"

bool carrylessMultiplyAvailable() { return false; }

uint32_t crc32Fold(const uint32_t*, const uint8_t*, size_t, uint32_t reg) { return reg; }
