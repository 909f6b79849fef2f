// Stage 1 of a compressed block: range-decoded symbols (move-to-front ranks, run lengths) into the
// N bytes of the transformed text.
#pragma once
#include <cstdint>

#include "BlockError.h"
#include "InverseTransform.h"
#include "RangeDecoder.h"
#include "SymbolModel.h"

// A negative run writes nothing, so a stream could decode them for ever. Each one costs the range
// decoder 31 direct bits, hence at least two fresh stream bytes; refusing negative runs once the
// decoder has read this far past its stream's own end bounds their number by (S + slack) / 2.
constexpr uint32_t kNegativeRunSlack = 16;

// Writes exactly n bytes (n <= kMaxTransformBytes) to destination, decoding the stream with the
// parameter word paramWord and the caller's model tables (reset here). Returns BlockError::none, or corrupt
// for a run past n, endless negative runs or an interval width of 0; destination[0..n) is the only
// memory written besides models.
BlockError decodeSymbols(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t paramWord,
                         SymbolModels& models);

// Steps of the interleaved walk per decoded symbol. One: each step's miss then hides behind a whole
// symbol's decoding, whereas two steps in a row wait on each other (measured slower on text and code).
// What the next block's symbols leave undone is finished afterwards, and is a small share.
constexpr uint32_t kWalkStepsPerSymbol = 1;

// decodeSymbols that also advances walk (whose buffers must not overlap destination or models) by up
// to kWalkStepsPerSymbol steps per decoded symbol. The walk may be left unfinished; it is advanced
// alike whatever the result.
BlockError decodeSymbolsWalking(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t paramWord,
                                SymbolModels& models, TransformWalk& walk);
