// Black columns of the progress bar for the reported amounts.
#include <gtest/gtest.h>

#include <cstdint>

#include "ProgressBar.h"

namespace {

// One progress case: done and total are unsigned 32-bit amounts, and columns is the expected black
// width out of 320.
struct BarCase {
    const char* what;
    uint32_t done;
    uint32_t total;
    int32_t columns;
};

// Width is done * 320 / total, truncated and capped at 320. For example 1/3 gives 106.67, shown as
// 106, and 2/3 gives 213. With total 0, done counts as the total, so any done above 0 fills the
// bar and 0/0 stays empty. Amounts up to UINT32_MAX must not overflow: UINT32_MAX - 1 of
// UINT32_MAX is 319.
TEST(ProgressBar, WidthFollowsTheFractionDoneTruncatedAndClamped) {
    const BarCase cases[] = {
        {"nothing done", 0, 10, 0},
        {"nothing done of nothing", 0, 0, 0},
        {"nothing done of the most", 0, UINT32_MAX, 0},
        {"all done", 10, 10, 320},
        {"all done of the most", UINT32_MAX, UINT32_MAX, 320},
        {"half done", 5, 10, 160},
        {"a third is truncated, not rounded", 1, 3, 106},
        {"two thirds is truncated, not rounded", 2, 3, 213},
        {"one byte short of a large total", UINT32_MAX - 1, UINT32_MAX, 319},
        {"overshoot is clipped", 11, 10, 320},
        {"far overshoot is clipped", UINT32_MAX, 1, 320},
        {"total 0 takes done itself", 1, 0, 320},
        {"total 0 with a huge done does not overflow", UINT32_MAX, 0, 320},
        {"total 0 with a done beyond int range", 0x80000000u, 0, 320},
        {"tiny fraction", 1, UINT32_MAX, 0},
    };
    for (const BarCase& c : cases) {
        EXPECT_EQ(barWidth(c.done, c.total), c.columns) << c.what << ": " << c.done << "/" << c.total;
    }
}

// Stepping by 997 through a total of 1000003 checks that the width never drops and never passes
// 320.
TEST(ProgressBar, WidthNeverShrinksAsWorkAdvances) {
    const uint32_t total = 1000003;
    int32_t previous = 0;
    for (uint32_t done = 0; done <= total; done += 997) {
        const int32_t columns = barWidth(done, total);
        ASSERT_GE(columns, previous) << done;
        ASSERT_LE(columns, 320) << done;
        previous = columns;
    }
}

}  // namespace
