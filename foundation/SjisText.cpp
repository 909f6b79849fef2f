// Shift-JIS byte classes and the separator search over two-byte characters.
#include "SjisText.h"

int32_t isLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

int32_t isTrailByte(uint8_t byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC) ? 1 : 0;
}

int32_t findLastChar(const char* text, uint8_t ch) {
    int32_t result = -1;
    int32_t i = 0;
    for (;;) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == ch) {
            result = i;
        }
        if (c == 0) {
            return result;
        }
        // A lead byte before a non-trail byte (or the terminator) stands alone, so the scan never skips the 0.
        if (isLeadByte(c) && isTrailByte(static_cast<uint8_t>(text[i + 1]))) {
            i += 2;
        } else {
            i += 1;
        }
    }
}
