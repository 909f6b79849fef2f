// sortSuffixes over the system's libdivsufsort.
#include <divsufsort.h>

#include "SuffixSort.h"

void sortSuffixes(const uint8_t* text, int32_t* sa, uint32_t n) {
    if (n == 0) {
        return;
    }
    // Fails only on invalid arguments, which the callers never pass.
    divsufsort(text, sa, saidx_t(n));
}
