// CP932 to UTF-8 through a table compiled into the program. The table (kCp932Single and the rest)
// is generated at build time from the C library's converter (generate/generate_cp932_table.cpp),
// so the result is the converter's, byte for byte, without its modules at run time.
#pragma once
#include <cstdint>
#include <string>

namespace qza {

constexpr uint16_t kCp932None = 0xFFFF;  // no character: U+FFFF is never a CP932 character
constexpr uint32_t kCp932TrailFirst = 0x40;
constexpr uint32_t kCp932TrailCount = 0xFC - 0x40 + 1;

// The character of each byte alone, or kCp932None (the lead bytes among them).
extern const uint16_t kCp932Single[256];
// For a lead byte, its row of kCp932Double counting from 1; 0 for any other byte.
extern const uint8_t kCp932LeadRow[256];
// The character of a lead byte's row and a trail byte (0x40-0xFC), or kCp932None.
extern const uint16_t kCp932Double[][kCp932TrailCount];

// The whole text as UTF-8 into *utf8. A byte that starts no character (a lead byte without a fitting
// trail byte, an undefined byte) makes it fail, or, with replaceInvalid, becomes U+FFFD by itself
// and decoding goes on with the next byte. Never fails with replaceInvalid.
bool decodeCp932(const std::string& cp932, std::string* utf8, bool replaceInvalid);

}  // namespace qza
