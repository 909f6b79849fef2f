// UTF-8, the form in which the system holds every path the operating system gives it, and its
// conversion to and from the 16-bit units of the Windows API. Windows lets a name hold a surrogate
// without its partner; such a unit travels as its own three-byte sequence (generalised UTF-8), so
// every name the system is given comes back to the system unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace utf8 {

// Reads the character that starts at text[*position] and moves *position past it. False, with
// *position unchanged, where the bytes are no UTF-8: a stray continuation byte, a sequence cut short,
// an overlong form, a value past U+10FFFF. Surrogates (U+D800 to U+DFFF) are read like any value.
bool decode(const std::string& text, size_t* position, uint32_t* codePoint);

// True when the whole text reads as characters, decode by decode.
bool isText(const std::string& text);

// Appends the UTF-8 form of one value up to U+10FFFF.
void append(uint32_t codePoint, std::string* text);

// Appends the UTF-8 form of count 16-bit units. A surrogate pair becomes one character; a surrogate
// alone becomes its own three-byte sequence. Never fails.
template <typename Unit>
void appendFromUtf16(const Unit* units, size_t count, std::string* text) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = uint16_t(units[i]);
        if (value >= 0xD800 && value <= 0xDBFF && i + 1 < count) {
            const uint32_t low = uint16_t(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        append(value, text);
    }
}

// Appends the 16-bit units of UTF-8 text. False on bytes that are no UTF-8 (then *units holds what
// came before them).
template <typename Unit>
bool appendUtf16(const std::string& text, std::vector<Unit>* units) {
    size_t position = 0;
    while (position < text.size()) {
        uint32_t value = 0;
        if (!decode(text, &position, &value)) {
            return false;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            units->push_back(Unit(0xD800 + (value >> 10)));
            units->push_back(Unit(0xDC00 + (value & 0x3FF)));
        } else {
            units->push_back(Unit(value));
        }
    }
    return true;
}

}  // namespace utf8
