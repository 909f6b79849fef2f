// Reading and writing single UTF-8 characters.
#include "Utf8.h"

namespace utf8 {

// Empty text counts as text. decode leaves position unchanged when it fails, so the loop stops at
// the first bad byte instead of spinning.
bool isText(const std::string& text) {
    size_t position = 0;
    uint32_t codePoint = 0;
    while (position < text.size()) {
        if (!decode(text, &position, &codePoint)) {
            return false;
        }
    }
    return true;
}

bool decode(const std::string& text, size_t* position, uint32_t* codePoint) {
    const size_t start = *position;
    if (start >= text.size()) {
        return false;
    }
    const uint8_t lead = uint8_t(text[start]);
    size_t length;
    uint32_t value;
    uint32_t smallest;  // below it the form is overlong
    if (lead < 0x80) {
        *codePoint = lead;
        *position = start + 1;
        return true;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) in lead position, or any byte from 0xF5 to 0xFF,
        // starts no character.
        return false;
    }
    // Here start is below size, so the subtraction cannot wrap; a sequence cut off at the end
    // fails before any byte past the text is read.
    if (text.size() - start < length) {
        return false;
    }
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(text[start + i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong forms such as C0 80 (value 0, below 0x80) and values like F4 90 80 80 (0x110000)
    // fail here; surrogates pass.
    if (value < smallest || value > 0x10FFFF) {
        return false;
    }
    *codePoint = value;
    *position = start + length;
    return true;
}

// Values are encoded as they come, with no range check; U+20AC becomes E2 82 AC, and a lone
// surrogate takes the three-byte branch.
void append(uint32_t codePoint, std::string* text) {
    if (codePoint < 0x80) {
        text->push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        text->push_back(char(0xC0 | (codePoint >> 6)));
        text->push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text->push_back(char(0xE0 | (codePoint >> 12)));
        text->push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        text->push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        text->push_back(char(0xF0 | (codePoint >> 18)));
        text->push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        text->push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        text->push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace utf8
