// Drawing of the terminal progress bar.
#include "TerminalProgress.h"

#include <cstdio>

#include "platform_console.h"

namespace {

constexpr uint32_t kBarWidth = 40;

uint64_t permilleOf(uint64_t done, uint64_t total) {
    if (total == 0) return done == 0 ? 0 : 1000;
    if (done >= total) return 1000;
    // Scale both down until done * 1000 cannot overflow (done < total here).
    while (total > UINT64_MAX / 1000) {
        total >>= 10;
        done >>= 10;
    }
    // Scaling may round done up to total; unfinished work never shows as finished.
    const uint64_t permille = done * 1000 / total;
    return permille < 999 ? permille : 999;
}

}  // namespace

std::string TerminalProgress::render(uint64_t done, uint64_t total, uint32_t width) {
    uint64_t permille = permilleOf(done, total);
    uint64_t filled = permille * width / 1000;
    std::string bar = "[";
    bar.append(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '-');
    char percent[16];
    std::snprintf(percent, sizeof percent, "] %3u%%", static_cast<unsigned>(permille / 10));
    return bar + percent;
}

void TerminalProgress::update(uint64_t done, uint64_t total) {
    if (!enabled_) return;
    int64_t permille = static_cast<int64_t>(permilleOf(done, total));
    if (permille == lastPermille_) return;
    lastPermille_ = permille;
    console::write(console::Stream::error, "\r" + render(done, total, kBarWidth));
    drawn_ = true;
}

void TerminalProgress::finish() {
    if (!drawn_) return;
    console::write(console::Stream::error, "\r" + std::string(kBarWidth + 7, ' ') + "\r");
    drawn_ = false;
    lastPermille_ = -1;
}
