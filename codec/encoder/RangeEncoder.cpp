// Range encoder: the exact inverse of RangeDecoder, shape by shape.
#include "RangeEncoder.h"

RangeEncoder::RangeEncoder(std::vector<uint8_t>& out) : out_(out) {}

void RangeEncoder::shiftLow() {
    // The top byte of the 31-bit window leaves; if it is 0xFF a later carry may still change it,
    // so it joins the pending run instead of being written.
    if (low_ < 0x7F800000u || low_ >= 0x80000000u) {
        const uint8_t carry = uint8_t(low_ >> 31);
        uint8_t pending = cache_;
        do {
            out_.push_back(uint8_t(pending + carry));
            pending = 0xFF;
        } while (--cacheSize_ != 0);
        cache_ = uint8_t(low_ >> 23);
    }
    ++cacheSize_;
    low_ = (low_ & 0x7FFFFFu) << 8;
}

// The decoder normalises at the start of every decision, so the encoder does the same there.
void RangeEncoder::normalize() {
    used_ = true;
    while (range_ <= rc::kTopValue) {
        range_ <<= 8;
        shiftLow();
    }
}

void RangeEncoder::encodeWithBound(uint32_t bound, uint32_t bit) {
    if (bit == 0) {
        range_ = bound;
    } else {
        low_ += bound;
        range_ -= bound;
    }
}

void RangeEncoder::encodeWithProbability(uint32_t q, uint32_t bit) {
    normalize();
    encodeWithBound((range_ >> rc::kProbabilityBits) * q, bit);
}

void RangeEncoder::encodeBit(rc::ModelEntry* entry, uint32_t bit, uint32_t shift) {
    encodeWithProbability(*entry, bit);
    rc::adapt(*entry, bit, shift);
}

void RangeEncoder::encodeDirectBit(uint32_t bit) {
    normalize();
    encodeWithBound(range_ >> 1, bit);
}

void RangeEncoder::encodeTree(rc::ModelEntry* entries, uint32_t bitCount, uint32_t shift,
                              uint32_t value) {
    uint32_t node = 1;
    for (uint32_t i = bitCount; i-- > 0;) {
        const uint32_t bit = (value >> i) & 1u;
        encodeBit(&entries[node], bit, shift);
        node = 2 * node + bit;
    }
}

void RangeEncoder::encodeTreeMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bitCount,
                                   uint32_t shiftA, uint32_t shiftB, uint32_t weight,
                                   uint32_t value) {
    uint32_t node = 1;
    for (uint32_t i = bitCount; i-- > 0;) {
        const uint32_t bit = (value >> i) & 1u;
        encodeWithProbability(rc::mix(a[node], b[node], weight), bit);
        rc::adapt(a[node], bit, shiftA);
        rc::adapt(b[node], bit, shiftB);
        node = 2 * node + bit;
    }
}

void RangeEncoder::encodeTreeAveraged(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bitCount,
                                      uint32_t shiftA, uint32_t shiftB, uint32_t value) {
    uint32_t node = 1;
    for (uint32_t i = bitCount; i-- > 0;) {
        const uint32_t bit = (value >> i) & 1u;
        encodeWithProbability(rc::average(a[node], b[node]), bit);
        rc::adapt(a[node], bit, shiftA);
        rc::adapt(b[node], bit, shiftB);
        node = 2 * node + bit;
    }
}

namespace {

// Length of the unary prefix that selects value: 0 and 1 code themselves, larger values their
// bit length, so that the prefix names the range 2^(i-1) .. 2^i - 1.
uint32_t gammaPrefix(uint32_t value) {
    if (value < 2) {
        return value;
    }
    uint32_t bits = 0;
    while (bits < 32 && (value >> bits) != 0) {
        ++bits;
    }
    return bits;
}

}  // namespace

void RangeEncoder::encodeGamma(rc::ModelEntry* entries, uint32_t limit, uint32_t shift,
                               uint32_t value) {
    const uint32_t prefix = gammaPrefix(value);
    for (uint32_t i = 0; i < prefix; ++i) {
        encodeBit(&entries[i], 0, shift);
    }
    if (prefix < limit) {
        encodeBit(&entries[prefix], 1, shift);
    }
    for (uint32_t i = prefix; i-- > 1;) {
        encodeDirectBit((value >> (i - 1)) & 1u);
    }
}

void RangeEncoder::encodeGammaMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t limit,
                                    uint32_t shiftA, uint32_t shiftB, uint32_t weight,
                                    uint32_t value) {
    const uint32_t prefix = gammaPrefix(value);
    for (uint32_t i = 0; i <= prefix && i < limit; ++i) {
        const uint32_t bit = i == prefix ? 1u : 0u;
        encodeWithProbability(rc::mix(a[i], b[i], weight), bit);
        rc::adapt(a[i], bit, shiftA);
        rc::adapt(b[i], bit, shiftB);
    }
    for (uint32_t i = prefix; i-- > 1;) {
        encodeDirectBit((value >> (i - 1)) & 1u);
    }
}

void RangeEncoder::flush() {
    if (!used_) {
        return;
    }
    // Four shifts move all 31 bits of low out, the fifth writes the byte still held for a carry.
    for (int i = 0; i < 5; ++i) {
        shiftLow();
    }
}
