// Formatting of the summary line.
#include "RunSummary.h"

#include <cstdio>

std::string groupedCount(uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right end in steps of three, so each comma lands before digits already
    // grouped: "5985" gets one at 1, giving "5,985"; "1234567" gets one at 4, then at 1.
    for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

std::string shownSize(uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " B";
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000.0;
    // The loop stops at TB, the last of the units, so a larger size stays in TB with more digits
    // before the point.
    size_t unit = 0;
    // Rounded to one decimal, 999.95 kB reads as 1.0 MB rather than 1000.0 kB.
    while (value >= 999.95 && unit + 1 < sizeof units / sizeof units[0]) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string summaryLine(const std::string& done, uint64_t files, uint64_t bytes, double seconds) {
    char time[32];
    // A negative duration is shown as 0.0 s.
    std::snprintf(time, sizeof time, "%.1f s", seconds < 0 ? 0.0 : seconds);
    return done + " " + groupedCount(files) + (files == 1 ? " file, " : " files, ") + shownSize(bytes) + " in " + time;
}
