// The one line qza prints when a run went well: what was done, to how many files and bytes, in
// how long ("restored 5,985 files, 169.2 MB in 10.5 s").
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// "5,985": thousands set apart by commas.
std::string groupedCount(uint64_t count);
// "512 B", "1.5 kB", "169.2 MB", "3.0 GB": decimal units, one decimal past bytes.
std::string shownSize(uint64_t bytes);
// "<done> 1 file, 12 B in 0.0 s", "<done> 5,985 files, 169.2 MB in 10.5 s".
std::string summaryLine(const std::string& done, uint64_t files, uint64_t bytes, double seconds);

// Seconds since it was made.
class Stopwatch {
public:
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
