// Formatting of entries for "qza list".
#include "EntryFormat.h"

#include <cinttypes>
#include <cstdio>


namespace {

// FILETIME counts 100 ns steps, so one second is 10,000,000 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;

}  // namespace

// Only bits 0x01, 0x02, 0x04 and 0x20 are shown, and the others are ignored. For example, 0x21
// gives "R..A".
std::string attributeLetters(uint32_t attributes) {
    std::string letters = "....";
    if (attributes & 0x01) letters[0] = 'R';
    if (attributes & 0x02) letters[1] = 'H';
    if (attributes & 0x04) letters[2] = 'S';
    if (attributes & 0x20) letters[3] = 'A';
    return letters;
}

// Unsigned division drops any part of a second, so 116444736000000000 gives 0, which is
// 1970-01-01.
int64_t unixSecondsFromFileTime(uint64_t fileTime) {
    // fileTime / ticks fits in int64 for every 64-bit FILETIME.
    return static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDifference;
}

// Nanoseconds below 100 are dropped. For example, seconds 0 with nanoseconds 150 gives
// 116444736000000001.
bool fileTimeFromUnixSeconds(int64_t seconds, uint32_t nanoseconds, uint64_t* fileTime) {
    if (nanoseconds >= 1000000000u) return false;
    if (seconds < -kEpochDifference) return false;
    uint64_t since1601 = static_cast<uint64_t>(seconds + kEpochDifference);
    // The multiplication and the added ticks must both fit in 64 bits. Times past that limit are
    // refused rather than wrapped.
    if (since1601 > (UINT64_MAX - nanoseconds / 100) / kTicksPerSecond) return false;
    *fileTime = since1601 * kTicksPerSecond + nanoseconds / 100;
    return true;
}

std::string formatFileTime(uint64_t fileTime, bool localTime) {
    const std::string unknown = "---------- --:--:--";
    int64_t seconds = unixSecondsFromFileTime(fileTime);
    std::time_t when = static_cast<std::time_t>(seconds);
    // Where time_t is narrower than 64 bits, a time it cannot hold is shown as unknown.
    if (static_cast<int64_t>(when) != seconds) return unknown;
    // Single-threaded tool: the static result of localtime/gmtime is used at once.
    std::tm* parts = localTime ? std::localtime(&when) : std::gmtime(&when);
    // The C library returns null for a time it cannot convert.
    if (parts == nullptr) return unknown;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts->tm_year + 1900,
                  parts->tm_mon + 1, parts->tm_mday, parts->tm_hour, parts->tm_min, parts->tm_sec);
    return text;
}

std::string listLine(uint64_t size, uint64_t fileTime, uint32_t attributes, const std::string& utf8Name,
                     bool localTime) {
    std::string line;
    // The list line's layout is written in one place, appendListLine. Its line end is taken off
    // here.
    appendListLine(&line, size, formatFileTime(fileTime, localTime), attributes, utf8Name);
    line.pop_back();
    return line;
}

void appendListLine(std::string* text, uint64_t size, const std::string& shownTime, uint32_t attributes,
                    const std::string& utf8Name) {
    // Digits by hand, right-aligned in 12 columns: this runs once per entry of headers of millions.
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);
    // Sizes longer than 12 digits get no padding and widen their line. The largest 64-bit size has
    // 20 digits, which fits the buffer.
    if (count < 12) text->append(12 - count, ' ');
    while (count > 0) text->push_back(digits[--count]);
    text->append("  ");
    text->append(shownTime);
    text->append("  ");
    text->append(attributeLetters(attributes));
    text->append("  ");
    text->append(visibleText(utf8Name));
    text->push_back('\n');
}

std::string listTotalLine(uint64_t totalSize, uint64_t fileCount) {
    char text[96];
    std::snprintf(text, sizeof text, "%12" PRIu64 "  %" PRIu64 " file%s", totalSize, fileCount,
                  fileCount == 1 ? "" : "s");
    return text;
}

std::string isoFileTime(uint64_t fileTime) {
    std::string shown = formatFileTime(fileTime, false);
    // Only the unknown placeholder starts with '-'. Every time gmtime can show here lies in year
    // 1601 or later.
    if (shown[0] == '-') return std::string();
    // Position 10 is the space between the date and the time.
    shown[10] = 'T';
    char fraction[16];
    // The ticks left below one second give seven digits. For example, a remainder of 1234567 gives
    // ".1234567".
    std::snprintf(fraction, sizeof fraction, ".%07u", static_cast<unsigned>(fileTime % kTicksPerSecond));
    return shown + fraction + "Z";
}

std::string jsonString(const std::string& utf8) {
    std::string quoted = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Only the object itself is appended, with no comma or line end after it. The CRC is written as
// eight lowercase hex digits in a JSON string, or as null when there is none.
void appendJsonEntry(std::string* text, const std::string& utf8Name, uint64_t size, const std::string& isoTime,
                     uint32_t attributes, bool hasCrc, uint32_t crc) {
    char crcText[16];
    std::snprintf(crcText, sizeof crcText, "%08x", static_cast<unsigned>(crc));
    text->append("{\"name\": ").append(jsonString(utf8Name));
    text->append(", \"size\": ").append(std::to_string(size));
    text->append(", \"time\": ").append(isoTime.empty() ? "null" : jsonString(isoTime));
    text->append(", \"attributes\": \"").append(attributeLetters(attributes));
    text->append("\", \"crc\": ").append(hasCrc ? jsonString(crcText) : "null").append("}");
}
