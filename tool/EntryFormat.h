// How qza shows an entry: attribute letters, last-write time, the list line and the total line.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "VisibleText.h"

// "RHSA" with '.' for each bit not set (read-only, hidden, system, archive).
std::string attributeLetters(uint32_t attributes);

// FILETIME (100 ns since 1601-01-01 UTC) to seconds since 1970-01-01 UTC, rounding down.
int64_t unixSecondsFromFileTime(uint64_t fileTime);
// Seconds since 1970 to FILETIME; false when the time lies before 1601 or past the FILETIME range.
bool fileTimeFromUnixSeconds(int64_t seconds, uint32_t nanoseconds, uint64_t* fileTime);

// "YYYY-MM-DD hh:mm:ss" of a FILETIME, in local time or UTC; "---------- --:--:--" when the time
// cannot be shown (before 1970 on some C libraries, or past what time_t holds).
std::string formatFileTime(uint64_t fileTime, bool localTime);

// "2020-10-20T10:20:30.1234567Z": a FILETIME in ISO 8601, UTC, with its 100 ns steps; empty when
// the time cannot be shown.
std::string isoFileTime(uint64_t fileTime);
// The text as a JSON string, quotes included (UTF-8 kept; quote, backslash, control characters escaped).
std::string jsonString(const std::string& utf8);
// One entry of "qza list --json" appended to *text: {"name": ..., "size": ..., "time": ...,
// "attributes": ..., "crc": ...}, its time already formatted by isoFileTime (empty: none).
void appendJsonEntry(std::string* text, const std::string& utf8Name, uint64_t size, const std::string& isoTime,
                     uint32_t attributes, bool hasCrc, uint32_t crc);

// One line of "qza list" (UTF-8 name, no line end) and the closing total line.
std::string listLine(uint64_t size, uint64_t fileTime, uint32_t attributes, const std::string& utf8Name,
                     bool localTime);
// The same line, its time already formatted, appended to *text with its line end.
void appendListLine(std::string* text, uint64_t size, const std::string& shownTime, uint32_t attributes,
                    const std::string& utf8Name);
std::string listTotalLine(uint64_t totalSize, uint64_t fileCount);
