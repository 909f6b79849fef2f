// The summary line's numbers: grouping, units and their rounding edges.
#include <gtest/gtest.h>

#include "RunSummary.h"

namespace {

// Counts gain a comma at 1000; sizes step by 1000, not 1024, and round to one decimal, so 999949
// stays 999.9 kB while 999950 would round to 1000.0 kB and moves up to 1.0 MB.
TEST(RunSummary, CountsSizesAndTheLine) {
    const struct {
        uint64_t count;
        const char* shown;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {5985, "5,985"}, {1234567, "1,234,567"}};
    for (const auto& c : counts) EXPECT_EQ(groupedCount(c.count), c.shown);

    const struct {
        uint64_t bytes;
        const char* shown;
    } sizes[] = {{0, "0 B"},           {999, "999 B"},         {1000, "1.0 kB"},
                 {1500, "1.5 kB"},      {999949, "999.9 kB"},   {999950, "1.0 MB"},
                 {169200000, "169.2 MB"}, {3000000000ull, "3.0 GB"}};
    for (const auto& s : sizes) EXPECT_EQ(shownSize(s.bytes), s.shown) << s.bytes;

    // Seconds keep one decimal (10.54 shows 10.5), and a count of 1 takes the singular "file".
    EXPECT_EQ(summaryLine("restored", 5985, 169200000, 10.54), "restored 5,985 files, 169.2 MB in 10.5 s");
    EXPECT_EQ(summaryLine("tested", 1, 12, 0.01), "tested 1 file, 12 B in 0.0 s");
}

}  // namespace
