// Stage-1 encoder: codes the transformed text as symbols (move-to-front ranks or bytes), each
// optionally followed by a run length, against the order-0 / order-1 models that the parameter word
// selects. The twin of decodeSymbols.
#pragma once
#include <cstdint>
#include <vector>

#include "SymbolModel.h"

// Appends the symbol stream that restores source[0 .. n) under parameter word paramWord to out.
// models is scratch owned by the caller (reset here). n = 0 appends nothing. Returns false, appending
// nothing, for a word that the coder cannot follow: a mixing weight above 4 or a shift of 0 on a
// model the word uses (such models reach probability 0 or 1).
bool encodeSymbols(const uint8_t* source, uint32_t n, uint32_t paramWord, SymbolModels& models,
                   std::vector<uint8_t>& out);
