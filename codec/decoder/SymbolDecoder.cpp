// Stage-1 decoding loop, specialised at compile time on how the symbol and run models mix so that
// the per-symbol path holds no dispatch.
#include "SymbolDecoder.h"

#include <cstring>

#include "BlockFormat.h"

namespace {

enum class SymbolMix { order0, averaged, mixed };

// Work done once per decoded symbol besides decoding: advances another block's stage-2 walk: its loads miss the cache, and with the walk's few
// instructions sitting among the range decoder's arithmetic the misses are waited out in parallel.
struct WalkSideWork {
    TransformWalk walk;
    void operator()() { walk.advance(kWalkStepsPerSymbol); }
};

template <SymbolMix symbolMix, class SideWork>
BlockError decodeLoop(uint8_t* destination, const ByteSource& source, uint32_t n,
                      const SymbolParams& params, SymbolModels& models, SideWork& sideWork) {
    RangeDecoder decoder(source);
    decoder.start();

    uint8_t list[256];
    for (uint32_t i = 0; i < 256; ++i) list[i] = uint8_t(i);

    const bool moveToFront = params.moveToFront;
    const bool runs = params.runs;
    const uint32_t rankBias = runs ? 1 : 0;  // with runs on, symbol s stands for rank s + 1
    const uint32_t symbolShiftA = params.symbolShiftA;
    const uint32_t symbolShiftB = params.symbolShiftB;
    const uint32_t runShiftA = params.runShiftA;
    const uint32_t runShiftB = params.runShiftB;
    const uint32_t symbolWeight = params.symbolMixing;
    const uint32_t runWeight = params.runMixing;
    const size_t negativeRunLimit = size_t(source.size()) + kNegativeRunSlack;
    // Tested per symbol rather than compiled twice: the branch always goes one way within a block,
    // and a second copy of every loop would cost the self-extractor more than it saves.
    const bool runMixed = params.runMixing != 0;

    uint32_t context = 0;
    uint32_t position = 0;
    while (position < n) {
        sideWork();
        uint32_t symbol;
        if constexpr (symbolMix == SymbolMix::order0) {
            symbol = decoder.decodeTree(models.symbol0, 8, symbolShiftA);
        } else if constexpr (symbolMix == SymbolMix::averaged) {
            symbol = decoder.decodeTreeAveraged(models.symbol0, models.symbol1[context], 8,
                                                symbolShiftA, symbolShiftB);
        } else {
            symbol = decoder.decodeTreeMixed(models.symbol0, models.symbol1[context], 8, symbolShiftA,
                                             symbolShiftB, symbolWeight);
        }

        uint32_t run = 0;
        if (runs) {
            if (runMixed) {
                run = decoder.decodeGammaMixed(models.run0, models.run1[context], rc::kGammaLimit,
                                               runShiftA, runShiftB, runWeight);
            } else {
                run = decoder.decodeGamma(models.run0, rc::kGammaLimit, runShiftA);
            }
        }

        uint8_t value;
        if (moveToFront) {
            const uint32_t rank = (symbol + rankBias) & 255;
            value = list[rank];
            // Each entry passed over moves up by one, carried in a register: ranks are mostly small,
            // where a call into the C library costs more than the moves (and some C libraries copy
            // overlapping bytes upwards slowly).
            uint8_t carried = list[0];
            list[0] = value;
            for (uint32_t i = 1; i <= rank; ++i) {
                const uint8_t next = list[i];
                list[i] = carried;
                carried = next;
            }
        } else {
            value = uint8_t(symbol);
        }

        if (!runs) {
            destination[position++] = value;
        } else if (run < 0x80000000u) {
            const uint64_t count = uint64_t(run) + 1;
            if (count > n - position) return BlockError::corrupt;
            if (count == 1) {
                destination[position] = value;
            } else {
                std::memset(destination + position, value, size_t(count));
            }
            position += uint32_t(count);
        } else if (decoder.source().position() > negativeRunLimit) {
            return BlockError::corrupt;
        }
        context = value;
    }
    return decoder.failed() ? BlockError::corrupt : BlockError::none;
}

template <class SideWork>
BlockError decodeWith(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t paramWord,
                      SymbolModels& models, SideWork& sideWork) {
    if (n > qzf::kMaxTransformBytes) return BlockError::tooLarge;
    const SymbolParams params = SymbolParams::fromWord(paramWord);
    models.reset(params);
    switch (params.symbolMixing) {
        case 0:
            return decodeLoop<SymbolMix::order0>(destination, source, n, params, models, sideWork);
        case 2:
            return decodeLoop<SymbolMix::averaged>(destination, source, n, params, models, sideWork);
        default:
            return decodeLoop<SymbolMix::mixed>(destination, source, n, params, models, sideWork);
    }
}

}  // namespace

BlockError decodeSymbols(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t paramWord,
                         SymbolModels& models) {
    // The same loop with a walk that has nothing to do: a second copy of the loop without it would
    // cost the self-extractor 3 KB for the path it takes only when nothing is read ahead.
    TransformWalk nothing;
    return decodeSymbolsWalking(destination, source, n, paramWord, models, nothing);
}

BlockError decodeSymbolsWalking(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t paramWord,
                                SymbolModels& models, TransformWalk& walk) {
    WalkSideWork side{walk};
    const BlockError error = decodeWith(destination, source, n, paramWord, models, side);
    walk = side.walk;
    return error;
}
