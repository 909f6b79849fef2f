// Placeholder: the stage-1 model tables, shared by the symbol encoder and decoder.
// (Owned by the codec; its final layout is defined there.)
#pragma once
#include <cstdint>

struct SymbolModels {
    uint32_t symbol0[256];
    uint32_t symbol1[256][256];
    uint32_t run0[32];
    uint32_t run1[256][32];
};
