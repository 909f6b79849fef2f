// Progress values and bar width arithmetic.
#include "ProgressBar.h"

int32_t barWidth(uint32_t done, uint32_t total) {
    const double fraction = total == 0 ? double(done) : double(done) / double(total);
    const double width = fraction * double(kBarWidth);
    if (!(width > 0.0)) {
        return 0;
    }
    // An overshoot, such as 5 of 4 or 1 of 0, clamps to the full 320.
    if (width >= double(kBarWidth)) {
        return int32_t(kBarWidth);
    }
    // This truncates: 1 of 3 gives 106.67, so 106 columns.
    return int32_t(width);
}
