// Stage 2 of a compressed block: the inverse Burrows-Wheeler transform.
#pragma once
#include <cstdint>

#include "BlockDecoder.h"

// Rebuilds the n-byte text whose sorted rotations have last column source[0..n) and whose own
// rotation is row primaryIndex (0-based). successor is a work vector of n entries. Returns tooLarge
// for n > kMaxTransformBytes and corrupt for primaryIndex >= n (n > 0), before touching any buffer.
// destination may be source itself: source is read in full before the first byte is written.
BlockError inverseTransform(uint8_t* destination, const uint8_t* source, uint32_t* successor,
                            uint32_t n, uint32_t primaryIndex);

