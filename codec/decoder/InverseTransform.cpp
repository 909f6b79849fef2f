// Inverse Burrows-Wheeler transform in linear time: one counting pass, one distribution pass into the
// successor vector, one gather pass following it from the primary row.
//
// Each vector entry holds a row index shifted left by 8 with the byte that row contributes in the
// low 8 bits (n <= 2^20, so 28 bits suffice): the gather then reads one array per step, and the
// pointer chase, which is bound by memory latency, has one load on its critical path.
#include "InverseTransform.h"

#include "BlockFormat.h"

namespace {

constexpr uint32_t kByteBits = 8;
static_assert((uint64_t(qzf::kMaxTransformBytes) << kByteBits) <= 0xFFFFFFFFu, "index and byte share a word");

BlockError checkArguments(uint32_t n, uint32_t primaryIndex) {
    if (n > qzf::kMaxTransformBytes) return BlockError::tooLarge;
    if (n != 0 && primaryIndex >= n) return BlockError::corrupt;
    return BlockError::none;
}

// base[v] = number of source bytes below v. Four interleaved tables keep consecutive equal bytes
// (long runs are the norm here) from waiting on each other's increments. (Distributing four quarters
// of the source side by side, each with its own next slots, to do the same for the distribution
// pass, gained nothing measurable here.)
void countBases(const uint8_t* source, uint32_t n, uint32_t base[256]) {
    uint32_t counts[4][256] = {};
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][source[i]];
        ++counts[1][source[i + 1]];
        ++counts[2][source[i + 2]];
        ++counts[3][source[i + 3]];
    }
    for (; i < n; ++i) ++counts[0][source[i]];
    uint32_t sum = 0;
    for (uint32_t v = 0; v < 256; ++v) {
        base[v] = sum;
        sum += counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
    }
}

}  // namespace

BlockError distributeTransform(const uint8_t* source, uint32_t* successor, uint32_t n, uint32_t primaryIndex) {
    const BlockError error = checkArguments(n, primaryIndex);
    if (error != BlockError::none || n == 0) return error;

    uint32_t base[256];
    countBases(source, n, base);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = source[i];
        successor[base[v]++] = (i << kByteBits) | v;
    }
    return BlockError::none;
}

BlockError inverseTransform(uint8_t* destination, const uint8_t* source, uint32_t* successor,
                            uint32_t n, uint32_t primaryIndex) {
    const BlockError error = distributeTransform(source, successor, n, primaryIndex);
    if (error != BlockError::none || n == 0) return error;
    // (Walking back from the primary row as a second chain was tried: the second vector doubles
    // the working set beyond the cache and the walk got no faster.)
    TransformWalk walk(destination, successor, n, primaryIndex);
    walk.finish();
    return BlockError::none;
}
