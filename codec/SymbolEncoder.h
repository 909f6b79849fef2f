// Stage-1 encoder: codes the transformed text as symbols (move-to-front ranks or bytes), each
// optionally followed by a run length, against the order-0 / order-1 models that the parameter word
// selects. The twin of decodeSymbols.
#pragma once
#include <cstdint>
#include <vector>

#include "SymbolModel.h"

// Appends the symbol stream that restores source[0 .. n) under parameter word params to out.
// models is scratch owned by the caller (reset here); params may be any word whose mixing weights
// are 0 to 4 and whose shifts are 1 to 15. n = 0 appends nothing.
void encodeSymbols(const uint8_t* source, uint32_t n, uint32_t params, SymbolModels& models,
                   std::vector<uint8_t>& out);
