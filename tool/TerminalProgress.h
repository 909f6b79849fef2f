// The progress bar that qza draws on standard error while it works, only when that is a terminal.
#pragma once
#include <cstdint>
#include <string>

class TerminalProgress {
public:
    explicit TerminalProgress(bool enabled) : enabled_(enabled) {}
    ~TerminalProgress() { finish(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Redraws the bar when the shown tenth of a percent changed.
    void update(uint64_t done, uint64_t total);
    // Clears the bar's line, so that messages after it start on a clean line.
    void finish();

    // The bar's text for done of total in a bar of the given width: "[####------]  40%". done beyond
    // total (or total 0 with something done) shows as full; total 0 and nothing done as empty.
    static std::string render(uint64_t done, uint64_t total, uint32_t width);

private:
    bool enabled_;
    bool drawn_ = false;
    int64_t lastPermille_ = -1;
};
