// Stage-1 encoder: the same loop as the symbol decoder with every decode turned into an encode.
#include "SymbolEncoder.h"

#include <cstring>

#include "RangeEncoder.h"

namespace {

// Accepts a word only if both mixing weights are 0 to 4 and every model the weight leaves in use
// has a nonzero shift. Weight 4 frees shift A, weight 0 frees shift B, and the run shifts count
// only when runs are on.
bool codable(const SymbolParams& p) {
    const bool symbolA = p.symbolMixing != 4;
    const bool symbolB = p.symbolMixing != 0;
    const bool runA = p.runs && p.runMixing != 4;
    const bool runB = p.runs && p.runMixing != 0;
    return p.symbolMixing <= 4 && p.runMixing <= 4 && (!symbolA || p.symbolShiftA != 0) &&
           (!symbolB || p.symbolShiftB != 0) && (!runA || p.runShiftA != 0) &&
           (!runB || p.runShiftB != 0);
}

}  // namespace

bool encodeSymbols(const uint8_t* source, uint32_t n, uint32_t params, SymbolModels& models,
                   std::vector<uint8_t>& out) {
    // An uncodable word returns false before models or out are touched.
    const SymbolParams p = SymbolParams::fromWord(params);
    if (!codable(p)) {
        return false;
    }
    // Reset on every call, so each block starts from the model state that the decoder's reset
    // gives.
    models.reset(p);
    RangeEncoder encoder(out);

    uint8_t list[256];
    for (uint32_t i = 0; i < 256; ++i) {
        list[i] = uint8_t(i);
    }
    uint32_t context = 0;
    uint32_t position = 0;
    // One symbol per step, followed (with runs) by the length of the equal-byte run. For "aaab"
    // that is a with gamma 2, then b with gamma 0.
    while (position < n) {
        const uint8_t v = source[position];
        uint32_t count = 1;
        if (p.runs) {
            while (position + count < n && source[position + count] == v) {
                ++count;
            }
        }

        uint32_t symbol = v;
        // With runs, rank 1 codes as 0 and rank 0 codes as 255.
        if (p.moveToFront) {
            uint32_t rank = 0;
            while (list[rank] != v) {
                ++rank;
            }
            // Moves the rank entries ahead of v one slot back, then puts v in front.
            std::memmove(list + 1, list, rank);
            list[0] = v;
            // With runs the same byte never follows itself, so rank 0 is rare and goes last.
            symbol = p.runs ? ((rank + 255) & 255) : rank;
        }

        // Weight 0 codes with the order-0 tree alone, and weight 2 averages it with the order-1
        // tree of the previous byte. The other weights mix the two with that weight.
        if (p.symbolMixing == 0) {
            encoder.encodeTree(models.symbol0, 8, p.symbolShiftA, symbol);
        } else if (p.symbolMixing == 2) {
            encoder.encodeTreeAveraged(models.symbol0, models.symbol1[context], 8, p.symbolShiftA,
                                       p.symbolShiftB, symbol);
        } else {
            encoder.encodeTreeMixed(models.symbol0, models.symbol1[context], 8, p.symbolShiftA,
                                    p.symbolShiftB, p.symbolMixing, symbol);
        }
        if (p.runs) {
            if (p.runMixing == 0) {
                // A run of 1 is coded as 0.
                encoder.encodeGamma(models.run0, rc::kGammaLimit, p.runShiftA, count - 1);
            } else {
                encoder.encodeGammaMixed(models.run0, models.run1[context], rc::kGammaLimit,
                                         p.runShiftA, p.runShiftB, p.runMixing, count - 1);
            }
        }
        position += count;
        // The next order-1 context is the byte itself, not its rank.
        context = v;
    }
    // Ends the range coder's output after the last symbol.
    encoder.flush();
    return true;
}
