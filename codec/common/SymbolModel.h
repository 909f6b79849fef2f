// Stage-1 model tables and the parameter word that selects how a block uses them. Shared by the
// symbol encoder and decoder, so both start every block from the same tables.
#pragma once
#include <cstdint>

#include "RangeModel.h"

// The fields of a block's model parameter word. Bits 25-27 and 29-31 are ignored.
struct SymbolParams {
    bool moveToFront = false;   // bit 28: a symbol is a rank in the move-to-front list
    bool runs = false;          // bit 24: every symbol is followed by a run length
    uint32_t symbolMixing = 0;  // bits 20-23: 0 order-0 alone, 2 averaged, other w mixed with weight w
    uint32_t runMixing = 0;     // bits 16-19: 0 order-0 alone, other w mixed with weight w
    uint32_t symbolShiftA = 0;  // bits 12-15: order-0 symbol model
    uint32_t runShiftA = 0;     // bits 8-11: order-0 run model
    uint32_t symbolShiftB = 0;  // bits 4-7: order-1 symbol model
    uint32_t runShiftB = 0;     // bits 0-3: order-1 run model

    static SymbolParams fromWord(uint32_t word) {
        SymbolParams p;
        p.moveToFront = ((word >> 28) & 1) != 0;
        p.runs = ((word >> 24) & 1) != 0;
        p.symbolMixing = (word >> 20) & 15;
        p.runMixing = (word >> 16) & 15;
        p.symbolShiftA = (word >> 12) & 15;
        p.runShiftA = (word >> 8) & 15;
        p.symbolShiftB = (word >> 4) & 15;
        p.runShiftB = word & 15;
        return p;
    }
    // The word with the ignored bits clear; fields are taken modulo 16.
    uint32_t toWord() const {
        return (uint32_t(moveToFront) << 28) | (uint32_t(runs) << 24) | ((symbolMixing & 15) << 20) |
               ((runMixing & 15) << 16) | ((symbolShiftA & 15) << 12) | ((runShiftA & 15) << 8) |
               ((symbolShiftB & 15) << 4) | (runShiftB & 15);
    }
    bool usesOrder1() const { return symbolMixing != 0 || runMixing != 0; }
};

constexpr uint32_t kSymbolTreeEntries = 256;  // nodes 1..255 of the 8-bit tree; entry 0 unused
constexpr uint32_t kRunModelEntries = 32;     // one per unary prefix position (gamma limit)

// The four tables: order 0, and order 1 with one row per context byte (the last byte produced).
// Owned by whoever decodes or encodes blocks; every block starts them afresh through reset().
struct SymbolModels {
    rc::ModelEntry symbol0[kSymbolTreeEntries];
    rc::ModelEntry symbol1[256][kSymbolTreeEntries];
    rc::ModelEntry run0[kRunModelEntries];
    rc::ModelEntry run1[256][kRunModelEntries];

    // Sets the tables the block uses to the start value; the order-1 tables only when the block mixes
    // them in (they are then the only ones left stale, and nothing reads them).
    void reset(const SymbolParams& params) {
        for (auto& e : symbol0) e = rc::kModelStart;
        for (auto& e : run0) e = rc::kModelStart;
        if (params.usesOrder1()) {
            for (auto& row : symbol1)
                for (auto& e : row) e = rc::kModelStart;
            for (auto& row : run1)
                for (auto& e : row) e = rc::kModelStart;
        }
    }
};
