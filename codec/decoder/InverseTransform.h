// Stage 2 of a compressed block: the inverse Burrows-Wheeler transform.
#pragma once
#include <cstdint>

#include "BlockError.h"

// Rebuilds the n-byte text whose sorted rotations have last column source[0..n) and whose own
// rotation is row primaryIndex (0-based). successor is a work vector of n entries. Returns tooLarge
// for n > kMaxTransformBytes and corrupt for primaryIndex >= n (n > 0), before touching any buffer.
// destination may be source itself: source is read in full before the first byte is written.
BlockError inverseTransform(uint8_t* destination, const uint8_t* source, uint32_t* successor,
                            uint32_t n, uint32_t primaryIndex);

// Stage 2 in two halves, for callers that interleave the gather with other work. distributeTransform
// checks as inverseTransform does and fills successor from source; a TransformWalk then writes the
// text into destination by following successor from the primary row, a bounded number of steps at a
// time, reading nothing else (source may be reused once distributeTransform returns).
BlockError distributeTransform(const uint8_t* source, uint32_t* successor, uint32_t n, uint32_t primaryIndex);

class TransformWalk {
public:
    TransformWalk() = default;
    TransformWalk(uint8_t* destination, const uint32_t* successor, uint32_t n, uint32_t primaryIndex)
        : destination_(destination), successor_(successor), n_(n), row_(primaryIndex) {}

    // Writes up to steps more bytes of the text.
    void advance(uint32_t steps) {
        const uint32_t stop = n_ - done_ < steps ? n_ : done_ + steps;
        uint32_t row = row_;
        for (uint32_t i = done_; i < stop; ++i) {
            const uint32_t entry = successor_[row];
            row = entry >> 8;  // a permutation of 0..n-1, so row stays inside the vector
            destination_[i] = uint8_t(entry);
        }
        row_ = row;
        done_ = stop;
    }
    void finish() { advance(n_ - done_); }

private:
    uint8_t* destination_ = nullptr;
    const uint32_t* successor_ = nullptr;
    uint32_t n_ = 0;
    uint32_t done_ = 0;
    uint32_t row_ = 0;
};
