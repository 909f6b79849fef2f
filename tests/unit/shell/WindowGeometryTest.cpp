// Outer size and position of the progress window from its frame and the screen area.
#include <gtest/gtest.h>

#include "WindowGeometry.h"

namespace {

struct PlacementCase {
    const char* what;
    WindowRect window;
    WindowRect client;
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t centred;
    WindowPlacement expected;
};

TEST(WindowGeometry, ClientAreaComesOutAtTheRequestedSizeAndCentred) {
    const PlacementCase cases[] = {
        // A frame of 8 each side and a caption of 23: outer 336 x 63.
        {"typical frame", {100, 50, 436, 113}, {0, 0, 320, 32}, 1024, 768, 1, {344, 352, 336, 63}},
        // The window starts at the wrong size (CW_USEDEFAULT with 320 x 32 outer): the frame is
        // measured from the difference, so the client area still comes out 320 x 32.
        {"created too small", {10, 10, 330, 42}, {0, 0, 304, 0}, 1024, 768, 1, {344, 352, 336, 64}},
        {"no frame at all", {0, 0, 320, 32}, {0, 0, 320, 32}, 640, 480, 1, {160, 224, 320, 32}},
        {"odd leftover halves toward zero", {0, 0, 322, 34}, {0, 0, 320, 32}, 1023, 767, 1, {350, 366, 322, 34}},
        {"screen smaller than the window", {0, 0, 336, 63}, {0, 0, 320, 32}, 200, 40, 1, {0, 0, 336, 63}},
        {"screen narrower only", {0, 0, 336, 63}, {0, 0, 320, 32}, 300, 600, 1, {0, 268, 336, 63}},
        {"not centred keeps the corner", {37, 41, 373, 104}, {0, 0, 320, 32}, 1024, 768, 0, {37, 41, 336, 63}},
        {"not centred, corner off screen", {-20, -5, 316, 58}, {0, 0, 320, 32}, 1024, 768, 0, {0, 0, 336, 63}},
    };
    for (const PlacementCase& c : cases) {
        const WindowPlacement p = placeWindow(c.window, c.client, 320, 32, c.screenWidth, c.screenHeight, c.centred);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
        EXPECT_EQ(p.width, c.expected.width) << c.what;
        EXPECT_EQ(p.height, c.expected.height) << c.what;
    }
}

}  // namespace
