// Stage 1 of a compressed block: range-decoded symbols (move-to-front ranks, run lengths) into the
// N bytes of the transformed text.
#pragma once
#include <cstdint>

#include "BlockDecoder.h"
#include "RangeDecoder.h"
#include "SymbolModel.h"

// A negative run writes nothing, so a stream could decode them for ever. Each one costs the range
// decoder 31 direct bits, hence at least two fresh stream bytes; refusing negative runs once the
// decoder has read this far past its stream's own end bounds their number by (S + slack) / 2.
constexpr uint32_t kNegativeRunSlack = 16;

// Writes exactly n bytes (n <= kMaxTransformBytes) to destination, decoding the stream with the
// parameter word p and the caller's model tables (reset here). Returns BlockError::none, or corrupt
// for a run past n, endless negative runs or an interval width of 0; destination[0..n) is the only
// memory written besides models.
BlockError decodeSymbols(uint8_t* destination, const ByteSource& source, uint32_t n, uint32_t p,
                         SymbolModels& models);
