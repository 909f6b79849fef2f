// Stage-1 encoder: the same loop as the symbol decoder with every decode turned into an encode.
#include "SymbolEncoder.h"

#include <cstring>

#include "RangeEncoder.h"

namespace {

// Model A counts as used unless the weight is 4, model B unless it is 0, and the run models count
// only when runs are coded; only a used model needs a non-zero shift.
bool codable(const SymbolParams& params) {
    const bool symbolA = params.symbolMixing != 4;
    const bool symbolB = params.symbolMixing != 0;
    const bool runA = params.runs && params.runMixing != 4;
    const bool runB = params.runs && params.runMixing != 0;
    return params.symbolMixing <= 4 && params.runMixing <= 4 && (!symbolA || params.symbolShiftA != 0) &&
           (!symbolB || params.symbolShiftB != 0) && (!runA || params.runShiftA != 0) &&
           (!runB || params.runShiftB != 0);
}

}  // namespace

bool encodeSymbols(const uint8_t* source, uint32_t n, uint32_t paramWord, SymbolModels& models,
                   std::vector<uint8_t>& out) {
    const SymbolParams params = SymbolParams::fromWord(paramWord);
    if (!codable(params)) {
        return false;
    }
    // The reset comes after the check, so a rejected word leaves both models and out untouched.
    models.reset(params);
    RangeEncoder encoder(out);

    // The move-to-front list starts as the identity on every call, so each stream is coded from
    // the same start state.
    uint8_t list[256];
    for (uint32_t i = 0; i < 256; ++i) {
        list[i] = uint8_t(i);
    }
    uint32_t context = 0;
    uint32_t position = 0;
    while (position < n) {
        const uint8_t v = source[position];
        uint32_t count = 1;
        // With runs, a whole run of equal bytes becomes one symbol plus a length: "aaab" codes a
        // with count 3 (sent as 2), then b with count 1.
        if (params.runs) {
            while (position + count < n && source[position + count] == v) {
                ++count;
            }
        }

        uint32_t symbol = v;
        if (params.moveToFront) {
            uint32_t rank = 0;
            while (list[rank] != v) {
                ++rank;
            }
            // Shifting the first rank entries down one slot moves v to the front. With runs, rank
            // 1 is then coded as 0 and rank 0 as 255.
            std::memmove(list + 1, list, rank);
            list[0] = v;
            // With runs the same byte never follows itself, so rank 0 is rare and goes last.
            symbol = params.runs ? ((rank + 255) & 255) : rank;
        }

        // Weight 0 codes with the order-0 tree alone, 2 averages the two models, and any other
        // weight mixes them by that weight.
        if (params.symbolMixing == 0) {
            encoder.encodeTree(models.symbol0, 8, params.symbolShiftA, symbol);
        } else if (params.symbolMixing == 2) {
            encoder.encodeTreeAveraged(models.symbol0, models.symbol1[context], 8, params.symbolShiftA,
                                       params.symbolShiftB, symbol);
        } else {
            encoder.encodeTreeMixed(models.symbol0, models.symbol1[context], 8, params.symbolShiftA,
                                    params.symbolShiftB, params.symbolMixing, symbol);
        }
        if (params.runs) {
            if (params.runMixing == 0) {
                encoder.encodeGamma(models.run0, rc::kGammaLimit, params.runShiftA, count - 1);
            } else {
                encoder.encodeGammaMixed(models.run0, models.run1[context], rc::kGammaLimit,
                                         params.runShiftA, params.runShiftB, params.runMixing, count - 1);
            }
        }
        position += count;
        // The context is the raw byte, never its rank, so the order-1 models are indexed by the
        // previous run's byte value.
        context = v;
    }
    encoder.flush();
    return true;
}
