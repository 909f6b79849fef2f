// Stage 3's model, used alike by encodeMatches and expandMatches: the two-byte context that
// predicts where a match comes from, and the adaptive gamma models of literal-run and match lengths.
#pragma once
#include <cstdint>

#include "RangeModel.h"

namespace lzp {

// Adaptation shift of both length models.
constexpr uint32_t kLengthModelShift = 6;

// The context after byte: the last two bytes restored, as an index into the position table.
inline uint32_t nextContext(uint32_t context, uint8_t byte) {
    return ((context << 8) | byte) & 0xFFFF;
}

// The length models of one block, each starting at the model's start value.
struct LengthModels {
    rc::ModelEntry literalRun[rc::kGammaLimit];
    rc::ModelEntry matchLength[rc::kGammaLimit];

    LengthModels() {
        for (uint32_t i = 0; i < rc::kGammaLimit; ++i) literalRun[i] = matchLength[i] = rc::kModelStart;
    }
};

}  // namespace lzp
