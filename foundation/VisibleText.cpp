// Control bytes made visible (see VisibleText.h).
#include "VisibleText.h"

#include <cstdint>

#include "Utf8.h"

std::string visibleText(const std::string& utf8) {
    static const char kHexDigits[] = "0123456789abcdef";
    std::string shown;
    // The output is never shorter than the input, so its length is a lower bound.
    shown.reserve(utf8.size());
    size_t position = 0;
    while (position < utf8.size()) {
        const size_t start = position;
        const uint8_t c = static_cast<uint8_t>(utf8[position]);
        uint32_t codePoint = 0;
        bool plain;
        // ASCII is kept only from space to '~'; other control bytes and DEL are escaped.
        if (c < 0x80) {
            plain = c >= 0x20 && c != 0x7F;
            ++position;
        } else {
            // A decoded C1 character such as C2 9B is escaped byte by byte, both bytes.
            plain = utf8::decode(utf8, &position, &codePoint) && (codePoint < 0x80 || codePoint > 0x9F);
            // decode leaves position at start when it fails, so one byte is escaped alone and
            // decoding resumes right after it.
            if (position == start) ++position;  // a byte that is no UTF-8
        }
        if (plain) {
            shown.append(utf8, start, position - start);
            continue;
        }
        for (size_t i = start; i < position; ++i) {
            const uint8_t byte = static_cast<uint8_t>(utf8[i]);
            shown += "\\x";
            shown += kHexDigits[byte >> 4];
            shown += kHexDigits[byte & 15];
        }
    }
    return shown;
}
