// Range encoder producing the streams that RangeDecoder reads: 31-bit precision, carries resolved
// here on the encoding side, and a leading byte that the decoder skips. Each value shape is the
// mirror of the decoder shape of the same name, deciding the same bits against the same models.
#pragma once
#include <cstdint>
#include <vector>

#include "RangeModel.h"

class RangeEncoder {
public:
    // Appends the coded bytes to out (not owned; must outlive the encoder until flush).
    explicit RangeEncoder(std::vector<uint8_t>& out);

    // Decision with probability q (of a 0 bit, out of 4096); the caller adapts the entries.
    void encodeWithProbability(uint32_t q, uint32_t bit);
    void encodeBit(rc::ModelEntry* entry, uint32_t bit, uint32_t shift);
    void encodeDirectBit(uint32_t bit);
    // MSB-first tree of bitCount bits over entries[1 .. 2^bitCount - 1].
    void encodeTree(rc::ModelEntry* entries, uint32_t bitCount, uint32_t shift, uint32_t value);
    void encodeTreeMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bitCount, uint32_t shiftA,
                         uint32_t shiftB, uint32_t weight, uint32_t value);
    void encodeTreeAveraged(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bitCount, uint32_t shiftA,
                            uint32_t shiftB, uint32_t value);
    // Unary prefix over entries[0 .. limit - 1], then direct bits; any 32-bit value when limit is 32
    // (a smaller limit must still cover the value's bit length).
    void encodeGamma(rc::ModelEntry* entries, uint32_t limit, uint32_t shift, uint32_t value);
    void encodeGammaMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t limit, uint32_t shiftA,
                          uint32_t shiftB, uint32_t weight, uint32_t value);

    // Writes the pending bytes; the stream is complete afterwards. A stream with no decision at all
    // stays empty, since the decoder then never looks at its bytes.
    void flush();

private:
    void normalize();
    void shiftLow();
    // Narrows the interval to the part of the bit, with bound = the width of the 0 part.
    void encodeWithBound(uint32_t bound, uint32_t bit);

    std::vector<uint8_t>& out_;
    uint32_t low_ = 0;              // bits 0..30 the interval bottom, bit 31 a carry not yet written
    uint32_t range_ = 0x80000000;   // the decoder reaches this width after its three start-up shifts
    uint8_t cache_ = 0;             // last byte shifted out, still open to a carry (starts as the
    uint32_t cacheSize_ = 1;        // skipped byte); cacheSize_ - 1 bytes of 0xFF follow it
    bool used_ = false;
};
