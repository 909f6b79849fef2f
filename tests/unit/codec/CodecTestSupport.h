// Helpers for the codec tests: the reader's buffers at their exact sizes (so the sanitizer sees any
// step outside them), an in-memory data stream that logs its reads, and a small bit-exact writer
// of range-coded decisions built from the decoder's interval rules, used to craft streams (also
// malformed ones) independently of the project's encoder.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BlockDecoder.h"
#include "LittleEndian.h"
#include "RangeModel.h"

namespace codectest {

struct Buffers {
    std::unique_ptr<uint8_t[]> record{new uint8_t[qzf::kRecordBufferBytes]()};
    std::unique_ptr<uint8_t[]> output{new uint8_t[qzf::kOutputBufferBytes]()};
    std::unique_ptr<uint8_t[]> symbols{new uint8_t[qzf::kMaxTransformBytes]()};
    std::unique_ptr<uint8_t[]> transform{new uint8_t[qzf::kMaxTransformBytes]()};
    std::unique_ptr<uint32_t[]> successor{new uint32_t[qzf::kMaxTransformBytes]()};
    std::unique_ptr<uint32_t[]> positions{new uint32_t[qzf::kPositionTableEntries]()};
    std::unique_ptr<SymbolModels> models{new SymbolModels()};

    BlockBuffers view() const {
        BlockBuffers v;
        v.record = record.get();
        v.output = output.get();
        v.symbols = symbols.get();
        v.transform = transform.get();
        v.successor = successor.get();
        v.positionTable = positions.get();
        v.models = models.get();
        return v;
    }
};

class MemoryStream : public DataStream {
public:
    explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        reads.push_back(count);
        const size_t left = data_.size() - position_;
        const size_t n = left < count ? left : count;
        if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return uint32_t(n);
    }
    size_t consumed() const { return position_; }
    std::vector<uint32_t> reads;  // the count asked for by each call, in order

private:
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};

// Keeps the interval bottom as an exact big number (shifted left one bit so that it is byte
// aligned, as the decoder's code window is), with the same range as the decoder. The result is a
// zero carry byte followed by that number: decoding it retraces every decision.
class DecisionWriter {
public:
    DecisionWriter() : low_(1, 0) {}

    void bitWithProbability(uint32_t q, uint32_t bit) {
        normalize();
        const uint32_t bound = (range_ >> rc::kProbabilityBits) * q;
        if (bit == 0) {
            range_ = bound;
        } else {
            add(bound);
            range_ -= bound;
        }
    }
    void bit(rc::ModelEntry& entry, uint32_t shift, uint32_t b) {
        bitWithProbability(entry, b);
        rc::adapt(entry, b, shift);
    }
    void directBit(uint32_t b) {
        normalize();
        const uint32_t half = range_ >> 1;
        if (b == 0) {
            range_ = half;
        } else {
            add(half);
            range_ -= half;
        }
    }
    void tree(rc::ModelEntry* entries, uint32_t bits, uint32_t shift, uint32_t value) {
        uint32_t node = 1;
        for (uint32_t i = bits; i-- > 0;) {
            const uint32_t b = (value >> i) & 1;
            bit(entries[node], shift, b);
            node = 2 * node + b;
        }
    }
    void treeMixed(rc::ModelEntry* a, rc::ModelEntry* b, uint32_t bits, uint32_t shiftA,
                   uint32_t shiftB, uint32_t weight, uint32_t value) {
        uint32_t node = 1;
        for (uint32_t i = bits; i-- > 0;) {
            const uint32_t x = (value >> i) & 1;
            bitWithProbability(rc::mix(a[node], b[node], weight), x);
            rc::adapt(a[node], x, shiftA);
            rc::adapt(b[node], x, shiftB);
            node = 2 * node + x;
        }
    }
    // The gamma-like length: i zero decisions (ended by a one below the limit), then i - 1 bits.
    void gamma(rc::ModelEntry* entries, uint32_t limit, uint32_t shift, uint32_t value) {
        uint32_t i = 0;
        while (i < 32 && (uint64_t(1) << i) <= value) ++i;
        for (uint32_t p = 0; p < i && p < limit; ++p) bit(entries[p], shift, 0);
        if (i < limit) bit(entries[i], shift, 1);
        for (uint32_t p = i - 1; i >= 2 && p-- > 0;) directBit((value >> p) & 1);
    }

    std::vector<uint8_t> finish() const {
        std::vector<uint8_t> out(low_.size() + 1, 0);
        for (size_t i = 0; i < low_.size(); ++i) out[i + 1] = low_[i];
        return out;
    }

private:
    void normalize() {
        while (range_ <= rc::kTopValue) {
            low_.push_back(0);
            range_ <<= 8;
        }
    }
    void add(uint32_t value) {
        uint64_t carry = uint64_t(value) << 1;
        for (size_t i = low_.size(); i-- > 0 && carry != 0;) {
            carry += low_[i];
            low_[i] = uint8_t(carry);
            carry >>= 8;
        }
    }

    std::vector<uint8_t> low_;
    uint32_t range_ = 0x80;
};

inline void appendLE32(std::vector<uint8_t>& out, uint32_t v) {
    // Grown in place rather than inserted from a small array: GCC 12 at -O3 misreads the latter as
    // an out-of-bounds copy.
    out.resize(out.size() + 4);
    storeLE32(out.data() + out.size() - 4, v);
}

// A compressed record; params is written only for the parameterised tag.
inline std::vector<uint8_t> makeRecord(uint32_t tag, uint32_t l, uint32_t n, uint32_t i,
                                       const std::vector<uint8_t>& symbolStream,
                                       const std::vector<uint8_t>& matchStream, uint32_t params = 0) {
    std::vector<uint8_t> r;
    appendLE32(r, tag);
    appendLE32(r, l);
    appendLE32(r, n);
    appendLE32(r, i);
    appendLE32(r, uint32_t(symbolStream.size()));
    appendLE32(r, uint32_t(matchStream.size()));
    if (tag == qzf::kTagParamModel) appendLE32(r, params);
    r.insert(r.end(), symbolStream.begin(), symbolStream.end());
    r.insert(r.end(), matchStream.begin(), matchStream.end());
    return r;
}

inline std::vector<uint8_t> bytesOf(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

}  // namespace codectest
