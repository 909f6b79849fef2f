// The progress values of the one bar and the arithmetic that turns them into black columns. The
// platform side paints the columns (platform_ui.h); this part is the same on every platform.
#pragma once
#include <cstdint>

constexpr uint32_t kBarWidth = 320;   // client area of the progress window, in pixels
constexpr uint32_t kBarHeight = 32;

// Black columns from the left, 0 to kBarWidth: done/total of the width, truncated toward zero.
// With total 0 the fraction is done itself (no division), so any done above 0 fills the bar. The
// width is clamped before it becomes an integer: an overshoot such as 2^32-1 of 0 would not fit.
int32_t barWidth(uint32_t done, uint32_t total);
