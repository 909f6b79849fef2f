// Where the progress window goes: the outer size that gives the requested client area, centred on
// the screen area available to a full-screen window and kept off negative coordinates.
#pragma once
#include <cstdint>

struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct WindowPlacement {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// window: the outer rectangle as it is now; client: the client rectangle (origin 0,0); width and
// height: the client size wanted; screenWidth/screenHeight: the full-screen area; centred 0 keeps
// the current top-left corner. The frame is whatever the outer size exceeds the client size by.
WindowPlacement placeWindow(const WindowRect& window, const WindowRect& client, uint32_t width, uint32_t height,
                            int32_t screenWidth, int32_t screenHeight, int32_t centred);
