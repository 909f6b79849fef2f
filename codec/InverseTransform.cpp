// Inverse Burrows-Wheeler transform in linear time: one counting pass, one distribution pass into the
// successor vector, one gather pass following it from the primary row.
#include "InverseTransform.h"

BlockError inverseTransform(uint8_t* destination, const uint8_t* source, uint32_t* successor,
                            uint32_t n, uint32_t primaryIndex) {
    if (n > qzf::kMaxTransformBytes) return BlockError::tooLarge;
    if (n == 0) return BlockError::none;
    if (primaryIndex >= n) return BlockError::corrupt;

    uint32_t base[256] = {};
    for (uint32_t i = 0; i < n; ++i) ++base[source[i]];
    uint32_t sum = 0;
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t count = base[v];
        base[v] = sum;
        sum += count;
    }
    for (uint32_t i = 0; i < n; ++i) successor[base[source[i]]++] = i;

    // successor is a permutation of 0..n-1, so p stays inside both buffers.
    uint32_t p = primaryIndex;
    for (uint32_t i = 0; i < n; ++i) {
        p = successor[p];
        destination[i] = source[p];
    }
    return BlockError::none;
}
