// Seeded data shapes for the encoder round trips: each generator is deterministic in its seed, so a
// failure message that names the seed reproduces the input.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace encodertest {

// The standard engine with 32-bit results, so that the tests need no casts.
class Rng {
public:
    explicit Rng(uint32_t seed) : engine_(seed) {}
    uint32_t operator()() { return uint32_t(engine_()); }

private:
    std::mt19937 engine_;
};

enum class Shape { empty, oneByte, sameByte, random, text, repeats, records, periodic };

inline const char* nameOf(Shape s) {
    switch (s) {
    case Shape::empty: return "empty";
    case Shape::oneByte: return "oneByte";
    case Shape::sameByte: return "sameByte";
    case Shape::random: return "random";
    case Shape::text: return "text";
    case Shape::repeats: return "repeats";
    case Shape::records: return "records";
    case Shape::periodic: return "periodic";
    }
    return "?";
}

// size is ignored by empty and oneByte.
inline std::vector<uint8_t> makeData(Shape shape, uint32_t size, uint32_t seed) {
    Rng rng(seed);
    std::vector<uint8_t> d;
    switch (shape) {
    case Shape::empty:
        break;
    case Shape::oneByte:
        d.push_back(uint8_t(rng()));
        break;
    case Shape::sameByte:
        d.assign(size, uint8_t(rng()));
        break;
    case Shape::random:
        for (uint32_t i = 0; i < size; ++i) d.push_back(uint8_t(rng()));
        break;
    case Shape::text: {
        static const char* const words[] = {"the ", "block ", "of ", "data ", "is ", "coded ",
                                            "with ", "a ", "range ", "coder\n", "and ", "runs, "};
        while (d.size() < size) {
            const char* w = words[rng() % 12];
            d.insert(d.end(), w, w + std::strlen(w));
        }
        d.resize(size);
        break;
    }
    case Shape::repeats: {
        // Random chunks, many of them copies (some altered) of earlier stretches: long matches.
        while (d.size() < size) {
            const uint32_t len = 16 + rng() % 600;
            if (d.size() > 1000 && rng() % 3 != 0) {
                const size_t from = rng() % (d.size() - 500);
                for (uint32_t i = 0; i < len && from + i < d.size(); ++i) d.push_back(d[from + i]);
                if (rng() % 2) d.back() ^= 0x5A;
            } else {
                for (uint32_t i = 0; i < len; ++i) d.push_back(uint8_t('a' + rng() % 4));
            }
        }
        d.resize(size);
        break;
    }
    case Shape::records: {
        // Fixed-width binary records with a counter and a few random fields.
        uint32_t counter = rng();
        while (d.size() < size) {
            uint8_t rec[16] = {0x7F, 'R', 0, 0};
            std::memcpy(rec + 4, &counter, 4);
            ++counter;
            rec[8] = uint8_t(rng() % 3);
            rec[12] = uint8_t(rng());
            d.insert(d.end(), rec, rec + 16);
        }
        d.resize(size);
        break;
    }
    case Shape::periodic: {
        std::vector<uint8_t> unit(1 + rng() % 7);
        for (auto& b : unit) b = uint8_t('a' + rng() % 3);
        for (uint32_t i = 0; i < size; ++i) d.push_back(unit[i % unit.size()]);
        break;
    }
    }
    return d;
}

}  // namespace encodertest
