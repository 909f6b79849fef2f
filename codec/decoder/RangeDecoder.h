// Binary range decoder under both coded streams of a compressed block: adaptive decisions against
// 12-bit probabilities, direct bits, MSB-first trees and gamma-like lengths. Everything is inline so
// that a stage's loop keeps the decoder state in registers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "RangeModel.h"

// Read-only view of one coded stream inside the record buffer. Reads may run past the stream's own
// size into the bytes that follow it in the buffer (a coder's final bytes can lie there); beyond the
// end of the buffer every byte reads as 0 and nothing is touched.
class ByteSource {
public:
    ByteSource() = default;
    // region..region+size is the stream; bufferEnd is one past the last byte that may be read.
    ByteSource(const uint8_t* region, uint32_t size, const uint8_t* bufferEnd)
        : start_(region), size_(size), readable_(size_t(bufferEnd - region)) {
        if (readable_ < size_) size_ = uint32_t(readable_);
    }

    bool withinSize() const { return position_ < size_; }
    void skip() { ++position_; }
    uint8_t peek() const { return position_ < readable_ ? start_[position_] : 0; }
    uint8_t next() {
        uint8_t b = position_ < readable_ ? start_[position_] : 0;
        ++position_;
        return b;
    }
    // Bytes taken from the start of the stream, counting those beyond the buffer (read as 0).
    size_t position() const { return position_; }
    uint32_t size() const { return size_; }

private:
    const uint8_t* start_ = nullptr;
    uint32_t size_ = 0;
    size_t readable_ = 0;
    size_t position_ = 0;
};

class RangeDecoder {
public:
    RangeDecoder() = default;
    explicit RangeDecoder(const ByteSource& source) : source_(source) {}
    void attach(const ByteSource& source) { source_ = source; }

    // Skips the first byte (the encoder's carry slot) and takes the second, within the stream's size.
    void start() {
        if (source_.withinSize()) source_.skip();
        uint32_t b = 0;
        if (source_.withinSize()) b = source_.next();
        range_ = 0x80;
        buffer_ = b;
        low_ = b >> 1;
        failed_ = false;
    }

    // Decision with probability q (of a 0 bit, out of 4096); the caller adapts the entries.
    uint32_t decodeWithProbability(uint32_t q) {
        normalize();
        const uint32_t bound = (range_ >> rc::kProbabilityBits) * q;
        // Both outcomes are computed and one is kept; the compiler is left to branch or select.
        // Most decisions lean far to one side, so branches are mostly guessed right and let the
        // next decision start early: forcing selects (with masks) put every decision's table load
        // and multiply on one chain and made stage 1 twice as slow; reading both children's
        // probabilities ahead of each bit made it a third slower.
        const uint32_t bit = low_ >= bound ? 1u : 0u;
        const uint32_t lowIfOne = low_ - bound;
        const uint32_t rangeIfOne = range_ - bound;
        low_ = bit != 0 ? lowIfOne : low_;
        range_ = bit != 0 ? rangeIfOne : bound;
        return bit;
    }

    uint32_t decodeBit(rc::ModelEntry* entry, uint32_t shift) {
        const uint32_t bit = decodeWithProbability(*entry);
        rc::adapt(*entry, bit, shift);
        return bit;
    }

    uint32_t decodeDirectBit() {
        normalize();
        const uint32_t half = range_ >> 1;
        if (low_ < half) {
            range_ = half;
            return 0;
        }
        low_ -= half;
        range_ -= half;
        return 1;
    }

    uint32_t decodeTree(rc::ModelEntry* entries, uint32_t bits, uint32_t shift) {
        uint32_t node = 1;
        for (uint32_t i = 0; i < bits; ++i) node = 2 * node + decodeBit(&entries[node], shift);
        return node - (1u << bits);
    }

    uint32_t decodeTreeMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bits, uint32_t shiftA,
                             uint32_t shiftB, uint32_t weight) {
        uint32_t node = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            const uint32_t bit = decodeWithProbability(rc::mix(a[node], b[node], weight));
            rc::adapt(a[node], bit, shiftA);
            rc::adapt(b[node], bit, shiftB);
            node = 2 * node + bit;
        }
        return node - (1u << bits);
    }

    uint32_t decodeTreeAveraged(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bits, uint32_t shiftA,
                                uint32_t shiftB) {
        uint32_t node = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            const uint32_t bit = decodeWithProbability(rc::average(a[node], b[node]));
            rc::adapt(a[node], bit, shiftA);
            rc::adapt(b[node], bit, shiftB);
            node = 2 * node + bit;
        }
        return node - (1u << bits);
    }

    // limit <= 32, so the largest value, 2^31 + (2^31 - 1), fits 32 bits.
    uint32_t decodeGamma(rc::ModelEntry* entries, uint32_t limit, uint32_t shift) {
        uint32_t i = 0;
        while (i < limit && decodeBit(&entries[i], shift) == 0) ++i;
        return gammaTail(i);
    }

    uint32_t decodeGammaMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t limit, uint32_t shiftA,
                              uint32_t shiftB, uint32_t weight) {
        uint32_t i = 0;
        while (i < limit) {
            const uint32_t bit = decodeWithProbability(rc::mix(a[i], b[i], weight));
            rc::adapt(a[i], bit, shiftA);
            rc::adapt(b[i], bit, shiftB);
            if (bit != 0) break;
            ++i;
        }
        return gammaTail(i);
    }

    // True once the interval width has reached 0: the stream cannot come from a working encoder, and
    // decoding on would spin, so normalisation restarts the width and the stage rejects the block.
    bool failed() const { return failed_ || range_ == 0; }

    const ByteSource& source() const { return source_; }
    uint32_t low() const { return low_; }
    uint32_t range() const { return range_; }

private:
    void normalize() {
        while (range_ <= rc::kTopValue) {
            if (range_ == 0) {
                failed_ = true;
                range_ = 1;
            }
            low_ = (low_ << 8) | ((buffer_ & 1) << 7);
            buffer_ = source_.next();
            low_ |= buffer_ >> 1;
            range_ <<= 8;
        }
    }

    uint32_t gammaTail(uint32_t i) {
        if (i < 2) return i;
        uint32_t value = 0;
        for (uint32_t n = 1; n < i; ++n) value = 2 * value + decodeDirectBit();
        return (1u << (i - 1)) + value;
    }

    ByteSource source_;
    uint32_t low_ = 0;
    uint32_t range_ = 0;
    uint32_t buffer_ = 0;
    bool failed_ = false;
};
