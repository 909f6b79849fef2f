// The adaptive bit model shared by the range encoder and decoder: the probability that the next bit
// is 0, scaled to 4096, its start value and its one adaptation rule. Defined once, used by both.
//
// ModelEntry is 16 bits wide: adaptation keeps every entry within 0..4096 for any shift 0..15, so the
// narrow type decodes exactly as 32-bit words would and halves the order-1 tables (cache).
#pragma once
#include <cstdint>

namespace rc {

using ModelEntry = uint16_t;

constexpr uint32_t kProbabilityBits = 12;
constexpr uint32_t kProbabilityOne = 1u << kProbabilityBits;     // 4096
constexpr ModelEntry kModelStart = ModelEntry(kProbabilityOne / 2);  // 2048
constexpr uint32_t kTopValue = 0x800000;                         // normalise while range <= this
constexpr uint32_t kGammaLimit = 32;

// Both outcomes computed and one kept, as the decoder's decision does.
inline void adapt(ModelEntry& entry, uint32_t bit, uint32_t shift) {
    const uint32_t towardZero = entry + ((kProbabilityOne - entry) >> shift);
    const uint32_t towardOne = entry - (uint32_t(entry) >> shift);
    entry = ModelEntry(bit == 0 ? towardZero : towardOne);
}

// Probability of a mixed decision: weight 0 is A alone, 4 is B alone; weights above 4 are legal in
// the format and computed with the same unsigned 32-bit arithmetic.
inline uint32_t mix(ModelEntry a, ModelEntry b, uint32_t weight) {
    return (uint32_t(a) * (4u - weight) + uint32_t(b) * weight) >> 2;
}
inline uint32_t average(ModelEntry a, ModelEntry b) { return (uint32_t(a) + uint32_t(b)) >> 1; }

}  // namespace rc
