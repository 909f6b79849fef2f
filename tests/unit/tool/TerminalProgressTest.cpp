// The progress bar's text: proportions, clamping and sizes beyond 32 bits.
#include <gtest/gtest.h>

#include "TerminalProgress.h"

namespace {

TEST(TerminalProgress, Render) {
    const struct {
        uint64_t done;
        uint64_t total;
        const char* text;
    } cases[] = {
        {0, 100, "[----------]   0%"},
        {50, 100, "[#####-----]  50%"},
        {99, 100, "[#########-]  99%"},
        {100, 100, "[##########] 100%"},
        {150, 100, "[##########] 100%"},   // the reader's total wraps at 2^32; never past full
        {0, 0, "[----------]   0%"},
        {7, 0, "[##########] 100%"},
        {UINT64_MAX / 2, UINT64_MAX, "[####------]  49%"},  // no overflow with huge sizes
        {UINT64_MAX - 1, UINT64_MAX, "[#########-]  99%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalProgress::render(c.done, c.total, 10), c.text) << c.done << "/" << c.total;
    }
}

}  // namespace
