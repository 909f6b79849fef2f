// Forward Burrows-Wheeler transform over cyclic rotations: the last column of the sorted rotation
// matrix and the row of the unrotated text, as inverseTransform expects them.
#pragma once
#include <cstdint>
#include <vector>

// Work space of one transform, reused from block to block (grows to n bytes + n suffix entries).
struct TransformScratch {
    std::vector<uint8_t> rotated;
    std::vector<int32_t> suffixes;
};

// Writes the last column of text[0 .. n) to lastColumn[0 .. n) and returns the primary index: the
// row, among the sorted cyclic rotations, of the text itself (0 for n = 0). When several rotations
// equal the text (a periodic text) any of their rows restores it; the first is returned.
uint32_t forwardTransform(const uint8_t* text, uint32_t n, uint8_t* lastColumn,
                          TransformScratch& scratch);
