// Shift-JIS (code page 932) byte classes and the separator search that steps over two-byte
// characters, whose second byte may have the backslash value 0x5C.
#pragma once
#include <cstdint>
#include <string>

int32_t isLeadByte(uint8_t byte);   // 0x81-0x9F, 0xE0-0xFC: the bytes CP932 begins a two-byte character with
int32_t isTrailByte(uint8_t byte);  // 0x40-0x7E, 0x80-0xFC

// Index of the last occurrence of ch at a character start, or -1. Scans up to the first 0 byte.
int32_t findLastChar(const char* text, uint8_t ch);
inline int32_t findLastChar(const std::string& text, uint8_t ch) { return findLastChar(text.c_str(), ch); }
