// Forward transform by suffix sorting. Suffix order and rotation order differ in general, but not
// for a Lyndon word (a text strictly smaller than each of its other rotations): there a suffix that
// is a prefix of another also has the smaller rotation. The least rotation of any text is a power
// u^k of a Lyndon word u, and the sorted rotations of u^k are those of u with every row repeated k
// times. So the text is turned to its least rotation, the suffixes of u are sorted, and each last
// byte is written k times.
#include "ForwardTransform.h"

#include <cstring>

#include "SuffixSort.h"

namespace {

// Start of the least rotation, by Lyndon factorisation of the text read twice over.
uint32_t leastRotation(const uint8_t* text, uint32_t n) {
    // Positions run up to 2n; at(p) reads the text twice over without a division.
    auto at = [text, n](uint32_t p) { return text[p < n ? p : p - n]; };
    uint32_t i = 0;
    uint32_t start = 0;
    while (i < n) {
        start = i;
        uint32_t j = i + 1;
        uint32_t k = i;
        while (j < 2 * n) {
            const uint8_t a = at(k);
            const uint8_t b = at(j);
            if (a > b) {
                break;
            }
            k = a < b ? i : k + 1;
            ++j;
        }
        while (i <= k) {
            i += j - k;
        }
    }
    return start;
}

// Length of u for a text u^k that is a power of a Lyndon word.
uint32_t lyndonRootLength(const uint8_t* text, uint32_t n) {
    uint32_t j = 1;
    uint32_t k = 0;
    while (j < n && text[k] <= text[j]) {
        k = text[k] < text[j] ? 0 : k + 1;
        ++j;
    }
    return j - k;
}

}  // namespace

uint32_t forwardTransform(const uint8_t* text, uint32_t n, uint8_t* lastColumn,
                          TransformScratch& scratch) {
    if (n == 0) {
        return 0;
    }
    const uint32_t shift = leastRotation(text, n);
    scratch.rotated.resize(n);
    uint8_t* rotated = scratch.rotated.data();
    std::memcpy(rotated, text + shift, n - shift);
    std::memcpy(rotated + (n - shift), text, shift);

    const uint32_t m = lyndonRootLength(rotated, n);
    const uint32_t repeats = n / m;
    scratch.suffixes.resize(m);
    int32_t* sa = scratch.suffixes.data();
    sortSuffixes(rotated, sa, m);

    // The text itself is the rotation of u^k that starts at n - shift, i.e. at that offset in u.
    const uint32_t textStart = ((n - shift) % n) % m;
    uint32_t primary = 0;
    for (uint32_t row = 0; row < m; ++row) {
        const uint32_t start = uint32_t(sa[row]);
        if (start == textStart) {
            primary = row * repeats;
        }
        std::memset(lastColumn + size_t(row) * repeats, rotated[start == 0 ? m - 1 : start - 1],
                    repeats);
    }
    return primary;
}
