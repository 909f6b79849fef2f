// CRC-32 folding with PCLMULQDQ. A 128-bit block of the message, multiplied by x^(D+32) mod P for its
// first half and x^(D-32) mod P for its second (bit-reflected, shifted by one as reflected products
// are), leaves the same remainder as the block moved D bits further on, where it is added to the
// message; with D = 512 four blocks are in flight, with D = 128 they join. The last 128 bits and the
// tail go through the table.
#include "Crc32Folding.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

namespace {

// Constants for the reflected polynomial 0xEDB88320 (x^e mod P, reflected, times x).
constexpr long long kFold512First = 0x154442bd4;   // e = 544
constexpr long long kFold512Second = 0x1c6e41596;  // e = 480
constexpr long long kFold128First = 0x1751997d0;   // e = 160
constexpr long long kFold128Second = 0x0ccaa009e;  // e = 96

__attribute__((target("pclmul"))) inline __m128i fold(__m128i block, __m128i constants, __m128i next) {
    const __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
    const __m128i second = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

uint32_t byTable(const uint32_t table[256], const uint8_t* data, size_t length, uint32_t reg) {
    for (size_t i = 0; i < length; ++i) reg = table[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

}  // namespace

bool carrylessMultiplyAvailable() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_PCLMUL) != 0;
}

__attribute__((target("pclmul"))) uint32_t crc32Fold(const uint32_t table[256], const uint8_t* data, size_t length,
                                                     uint32_t reg) {
    __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(int(reg)));
    __m128i x1 = load(data + 16);
    __m128i x2 = load(data + 32);
    __m128i x3 = load(data + 48);
    size_t i = 64;
    const __m128i by512 = _mm_set_epi64x(kFold512Second, kFold512First);
    for (; i + 64 <= length; i += 64) {
        x0 = fold(x0, by512, load(data + i));
        x1 = fold(x1, by512, load(data + i + 16));
        x2 = fold(x2, by512, load(data + i + 32));
        x3 = fold(x3, by512, load(data + i + 48));
    }
    const __m128i by128 = _mm_set_epi64x(kFold128Second, kFold128First);
    x1 = fold(x0, by128, x1);
    x2 = fold(x1, by128, x2);
    x3 = fold(x2, by128, x3);
    for (; i + 16 <= length; i += 16) x3 = fold(x3, by128, load(data + i));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x3);
    return byTable(table, data + i, length - i, byTable(table, last, 16, 0));
}
