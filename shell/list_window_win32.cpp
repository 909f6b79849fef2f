// The list window (see list_window_win32.h): a top-level window whose client area is one list box.
#include "list_window_win32.h"

#include <windows.h>

#include <algorithm>

#include "VisibleText.h"

namespace {

constexpr wchar_t kClassName[] = L"QZA file list";
// The size it asks for, within the screen's work area.
constexpr int kPreferredWidth = 640;
constexpr int kPreferredHeight = 480;

// This record lives on showListWindow's stack, and its address is kept in the window's
// GWLP_USERDATA for listProcedure to read.
struct ListWindow {
    HWND window = nullptr;
    HWND list = nullptr;
};

LRESULT CALLBACK listProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    // Messages sent while CreateWindowExW runs arrive before the user data is set, and WM_SIZE can
    // come before the list box exists. That is why both pointers are checked.
    auto* self = reinterpret_cast<ListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (self != nullptr && self->list != nullptr) {
            // For WM_SIZE, the low and high words of the second parameter are the new client width
            // and height, so the list box always fills the client area.
            MoveWindow(self->list, 0, 0, LOWORD(second), HIWORD(second), TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (self != nullptr && self->list != nullptr) SetFocus(self->list);
        return 0;
    case WM_DESTROY:
        // The quit message makes GetMessageW return 0, which ends the loop in showListWindow.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, first, second);
    }
}

// A line that is not valid UTF-8 is shown in visibleText's form instead of being dropped.
platform::WideText wideLine(const std::string& utf8) {
    platform::WideText wide;
    if (!platform::wideFromUtf8(utf8, &wide)) {
        platform::wideFromUtf8(visibleText(utf8), &wide);
    }
    return wide;
}

// Centred in the work area (the screen without the task bar), never larger than it.
RECT placement() {
    // The area starts at the preferred size, so if the query fails the window lands at 0,0. With a
    // work area of 1366x728, the window is 640x480 at x=363, y=124.
    RECT area = {0, 0, kPreferredWidth, kPreferredHeight};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int width = std::min<int>(kPreferredWidth, area.right - area.left);
    const int height = std::min<int>(kPreferredHeight, area.bottom - area.top);
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    return RECT{x, y, x + width, y + height};
}

}  // namespace

void showListWindow(const std::vector<std::string>& lines, const platform::WideText& title, const std::string& note) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = listProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    // A second call in the same process fails to register, but the class from the first call stays
    // usable.
    RegisterClassExW(&windowClass);

    ListWindow self;
    const RECT place = placement();
    self.window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance,
                                  nullptr);
    if (self.window == nullptr) {
        return;
    }
    SetWindowLongPtrW(self.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self));
    RECT client;
    GetClientRect(self.window, &client);
    self.list = CreateWindowExW(0, L"LISTBOX", nullptr,
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                                0, 0, client.right, client.bottom, self.window, nullptr, instance, nullptr);
    if (self.list != nullptr) {
        SendMessageW(self.list, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        size_t units = 0;
        for (const std::string& line : lines) units += line.size() + 1;
        // This reserves room ahead of the loop. UTF-8 bytes plus one per line bound the UTF-16
        // units: "a.txt" and "b" give 8 units, 16 bytes.
        SendMessageW(self.list, LB_INITSTORAGE, WPARAM(lines.size()), LPARAM(units * sizeof(wchar_t)));
        for (const std::string& line : lines) {
            const platform::WideText wide = wideLine(line);
            // The list box has no LBS_SORT, so lines keep the order given.
            SendMessageW(self.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        }
        if (!note.empty()) {
            const platform::WideText wide = wideLine(note);
            SendMessageW(self.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
            SendMessageW(self.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        }
    }
    ShowWindow(self.window, SW_SHOWNORMAL);
    UpdateWindow(self.window);
    // With the focus on the list box, arrow and page keys scroll it from the start.
    SetFocus(self.list != nullptr ? self.list : self.window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Escape and Return close it, as they would a dialog's.
        if (message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN)) {
            // These keys are taken before dispatch, so the list box never sees them. Destroying
            // the window posts WM_DESTROY, whose quit message ends this loop.
            DestroyWindow(self.window);
            continue;
        }
        // Keys that reach the frame scroll the list, whichever of the two has the focus.
        if (message.hwnd == self.window && self.list != nullptr && message.message >= WM_KEYFIRST &&
            message.message <= WM_KEYLAST) {
            // Sending the key to the list box lets it scroll even while the frame has the focus.
            message.hwnd = self.list;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
