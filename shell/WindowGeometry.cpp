// Outer size and position of the progress window.
#include "WindowGeometry.h"

WindowPlacement placeWindow(const WindowRect& window, const WindowRect& client, uint32_t width, uint32_t height,
                            int32_t screenWidth, int32_t screenHeight, int32_t centred) {
    WindowPlacement placement;
    const int32_t frameWidth = (window.right - window.left) - (client.right - client.left);
    const int32_t frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
    placement.width = int32_t(width) + frameWidth;
    placement.height = int32_t(height) + frameHeight;
    if (centred != 0) {
        // Signed halving truncates toward zero; a window larger than the screen goes negative here
        // and is then pinned to the corner below.
        placement.x = (screenWidth - placement.width) / 2;
        placement.y = (screenHeight - placement.height) / 2;
    } else {
        placement.x = window.left;
        placement.y = window.top;
    }
    if (placement.x < 0) {
        placement.x = 0;
    }
    if (placement.y < 0) {
        placement.y = 0;
    }
    return placement;
}
