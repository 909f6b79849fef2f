// Stage 3 of a compressed block: order-2 context-predicted match expansion (LZP).
#pragma once
#include <cstdint>

#include "BlockError.h"
#include "RangeDecoder.h"

// Restores l bytes into output (a kOutputBufferBytes buffer that keeps the bytes of earlier blocks)
// from literals[0..n) and the match stream. positionTable (kPositionTableEntries) maps each 16-bit
// context to the output position that followed it last; it carries over from block to block and is
// updated here. Returns corrupt for a literal run or match that carries the output past l, more than
// n literals, a match source running beyond the output buffer or an interval width of 0; tooLarge
// for l > kOutputBufferBytes or n > kMaxTransformBytes.
BlockError expandMatches(uint8_t* output, const uint8_t* literals, uint32_t n,
                         const ByteSource& matchStream, uint32_t l, uint32_t* positionTable);
