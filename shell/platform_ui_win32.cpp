// The user interface on Windows: the progress window (a small window object behind one shared
// window procedure), the bar painted directly and on request, message boxes, the list window and the
// folder browser. Texts and folders arrive as UTF-8 and are used through the wide functions, so the
// program shows the right characters and takes any folder whatever the machine's ANSI code page.
// The run's work is done on this thread; between pieces of it keepGoing hands the window its
// pending messages, so that it repaints, never looks hung, and its close box can stop the run.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

#include "FailureReport.h"
#include "ProgressBar.h"
#include "ShellTexts.h"
#include "VisibleText.h"
#include "WindowGeometry.h"
#include "list_window_win32.h"
#include "platform_ui.h"
#include "wide_text_win32.h"

namespace {

using platform::WideText;

// The system's stock resources by number: the headers spell them for the ANSI functions only.
constexpr WORD kApplicationIcon = 32512;  // IDI_APPLICATION
constexpr WORD kArrowCursor = 32512;      // IDC_ARROW
// The program's own icon group, as its resource script numbers it.
constexpr WORD kProgramIcon = 101;

// Text to show: UTF-8 as it crosses the boundary; bytes that are no UTF-8 shown as escapes.
WideText shownWide(const std::string& utf8) {
    WideText wide;
    if (!platform::wideFromUtf8(utf8, &wide)) {
        platform::wideFromUtf8(visibleText(utf8), &wide);
    }
    return wide;
}

// The shell's own texts that only this side uses (captions), in the run's language.
WideText captionWide(const char* cp932) {
    return shownWide(shellText(cp932));
}

// Set once the user answered yes to the question the close box asks; the run stops at its next step.
bool stopAsked = false;

// How often, at most, the run hands the window its messages: often enough to answer at once, rarely
// enough to cost nothing against the work in between.
constexpr DWORD kMessageIntervalMs = 50;
DWORD lastMessageTick = 0;

void handlePendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class ProgressWindow;
using MessageHandler = LRESULT (*)(HWND window, UINT message, WPARAM first, LPARAM second);

// Every created window with the object that owns it, in order of creation. Defined before
// progressWindow so that it is built before and destroyed after it.
std::vector<std::pair<HWND, ProgressWindow*>> windowMap;

class ProgressWindow {
public:
    ProgressWindow() = default;

    virtual ~ProgressWindow() {
        for (auto it = windowMap.begin(); it != windowMap.end();) {
            it = it->second == this ? windowMap.erase(it) : it + 1;
        }
    }

    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Messages this object declines go on to the default procedure; 0 means declined.
    virtual LRESULT hook(HWND, UINT message, WPARAM, LPARAM) {
        switch (message) {
        case WM_PAINT: paint(); return 1;
        case WM_CLOSE: askToStop(); return 1;
        default: return 0;
        }
    }

    // The bar as the last progress left it, wherever the window was uncovered.
    void paint() {
        PAINTSTRUCT paintInfo;
        HDC context = BeginPaint(window, &paintInfo);
        paintBar(context);
        EndPaint(window, &paintInfo);
    }

    void paintBar(HDC context) {
        const int columns = int(barWidth(barDone, barTotal));
        PatBlt(context, 0, 0, columns, int(kBarHeight), BLACKNESS);
        // Whatever reaches past the client area is clipped.
        PatBlt(context, columns, 0, int(kBarWidth), int(kBarHeight), WHITENESS);
    }

    // The close box asks whether to stop; the run stops at its next step when the answer is yes.
    void askToStop() {
        if (stopAsked || asking_) {
            return;
        }
        asking_ = true;
        const WideText question = captionWide(kStopQuestion);
        const WideText caption = captionWide(kMessageCaption);
        stopAsked = MessageBoxW(window, question.c_str(), caption.c_str(), MB_YESNO) == IDYES;
        asking_ = false;
    }

    HWND createWindow(HINSTANCE instanceHandle, const std::string& title, uint32_t clientWidth,
                      uint32_t clientHeight, int32_t showCommand) {
        width = clientWidth;
        height = clientHeight;
        instance = instanceHandle;
        const WideText wideTitle = shownWide(title);
        // The stock icon and cursor are taken only here, for a window about to be shown: taking
        // them sets up the desktop, which a quiet run never needs (under Wine that starts a
        // process of its own, tens of milliseconds).
        if (icon == nullptr) icon = LoadIconW(nullptr, MAKEINTRESOURCEW(kApplicationIcon));
        if (smallIcon == nullptr) smallIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(kApplicationIcon));
        if (cursor == nullptr) cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(kArrowCursor));

        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = 0;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon;
        windowClass.hCursor = cursor;
        windowClass.hbrBackground = background == 1   ? HBRUSH(GetStockObject(BLACK_BRUSH))
                                    : background == 2 ? HBRUSH(GetStockObject(WHITE_BRUSH))
                                                      : nullptr;
        windowClass.lpszMenuName = menuName;
        windowClass.lpszClassName = wideTitle.c_str();
        windowClass.hIconSm = smallIcon;
        if (RegisterClassExW(&windowClass) == 0) {
            return nullptr;
        }
        HWND created = CreateWindowExW(0, wideTitle.c_str(), wideTitle.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                       int(width), int(height), nullptr, nullptr, instance, nullptr);
        if (created == nullptr) {
            return nullptr;
        }
        window = created;
        windowMap.emplace_back(window, this);
        // The second pass corrects for a caption or menu bar that wrapped at the first size.
        fitAndCentre(width, height);
        fitAndCentre(width, height);
        ShowWindow(window, showCommand);
        UpdateWindow(window);
        return window;
    }

    void fitAndCentre(uint32_t clientWidth, uint32_t clientHeight) {
        RECT outer;
        RECT client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        const WindowPlacement placement =
            placeWindow(WindowRect{outer.left, outer.top, outer.right, outer.bottom},
                        WindowRect{client.left, client.top, client.right, client.bottom}, clientWidth, clientHeight,
                        GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), centred);
        MoveWindow(window, placement.x, placement.y, placement.width, placement.height, TRUE);
    }

    static LRESULT CALLBACK windowProcedure(HWND target, UINT message, WPARAM first, LPARAM second) {
        for (const auto& entry : windowMap) {
            if (entry.first != target) {
                continue;
            }
            for (const auto& handler : entry.second->handlers) {
                if (handler.first == message) {
                    const LRESULT result = handler.second(target, message, first, second);
                    if (result != 0) {
                        return result;
                    }
                }
            }
            const LRESULT result = entry.second->hook(target, message, first, second);
            if (result != 0) {
                return result;
            }
        }
        return DefWindowProcW(target, message, first, second);
    }

    HWND window = nullptr;
    HINSTANCE instance = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t barDone = 0;   // the progress as last drawn, for repainting
    uint32_t barTotal = 0;
    int32_t centred = 1;
    DWORD style = WS_SYSMENU;
    int32_t background = 0;  // 1 black, 2 white, otherwise no class brush
    HICON icon = nullptr;  // the stock ones when left unset
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    const wchar_t* menuName = nullptr;
    std::vector<std::pair<UINT, MessageHandler>> handlers;

private:
    bool asking_ = false;
};

ProgressWindow progressWindow;

// What the browse callback needs, owned by chooseDestination for the length of the dialog.
struct BrowseContext {
    WideText browseCaption;
    WideText initialFolder;
};

int CALLBACK onBrowseEvent(HWND dialog, UINT event, LPARAM parameter, LPARAM data) {
    (void)parameter;
    const BrowseContext* context = reinterpret_cast<const BrowseContext*>(data);
    if (context == nullptr) {
        return 0;
    }
    if (event == BFFM_INITIALIZED) {
        // The selection before the caption: once the dialog shows its caption, it is ready to be answered.
        if (!context->initialFolder.empty()) {
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(context->initialFolder.c_str()));
        }
        if (!context->browseCaption.empty()) {
            SetWindowTextW(dialog, context->browseCaption.c_str());
        }
    }
    return 0;
}

// The missing levels of the folder a question offers first, made so that the folder dialog, which
// selects only folders that exist, can select it; removed again, deepest first and each only while
// empty, unless the answer is that level or a folder below it.
class OfferedLevels {
public:
    explicit OfferedLevels(const WideText& folder) {
        std::vector<WideText> missing;
        WideText level = folder;
        while (!level.empty() && GetFileAttributesW(level.c_str()) == INVALID_FILE_ATTRIBUTES) {
            missing.push_back(level);
            size_t cut = level.size();
            while (cut > 0 && level.c_str()[cut - 1] != L'\\') --cut;
            if (cut <= 1) break;
            level.resize(cut - 1);
        }
        for (size_t i = missing.size(); i > 0 && CreateDirectoryW(missing[i - 1].c_str(), nullptr); --i) {
            made_.push_back(missing[i - 1]);
        }
    }

    OfferedLevels(const OfferedLevels&) = delete;
    OfferedLevels& operator=(const OfferedLevels&) = delete;

    void removeUnlessChosen(const wchar_t* chosen) {
        const size_t chosenLength = chosen != nullptr ? size_t(lstrlenW(chosen)) : 0;
        for (size_t i = made_.size(); i > 0; --i) {
            const WideText& level = made_[i - 1];
            const bool kept = chosenLength >= level.size() &&
                              CompareStringOrdinal(chosen, int(level.size()), level.c_str(), int(level.size()), TRUE) ==
                                  CSTR_EQUAL &&
                              (chosenLength == level.size() || chosen[level.size()] == L'\\');
            if (!kept) RemoveDirectoryW(level.c_str());
        }
        made_.clear();
    }

private:
    std::vector<WideText> made_;  // outermost first
};

}  // namespace

namespace platform {

std::vector<std::string> programArguments(const StartInfo& start) {
    (void)start;
    // The words are one block of the system's, released however this ends.
    struct Words {
        wchar_t** list;
        ~Words() { LocalFree(list); }
    };
    std::vector<std::string> arguments;
    int count = 0;
    const Words words{CommandLineToArgvW(GetCommandLineW(), &count)};
    for (int i = 1; words.list != nullptr && i < count; ++i) {
        arguments.push_back(platform::utf8FromWide(words.list[i], size_t(lstrlenW(words.list[i]))));
    }
    return arguments;
}

bool createProgressWindow(const StartInfo& start, const std::string& title, uint32_t width, uint32_t height,
                          bool programIcon) {
    progressWindow.background = 2;
    if (programIcon) {
        HINSTANCE instance = static_cast<HINSTANCE>(start.instance);
        progressWindow.icon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
        progressWindow.smallIcon = HICON(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    return progressWindow.createWindow(static_cast<HINSTANCE>(start.instance), title, width, height,
                                       start.showCommand) != nullptr;
}

void closeProgressWindow() {
    if (progressWindow.window == nullptr) {
        return;
    }
    HWND window = progressWindow.window;
    progressWindow.window = nullptr;
    DestroyWindow(window);
    // A later window may be given the same handle: this one is no longer the object's.
    for (auto it = windowMap.begin(); it != windowMap.end();) {
        it = it->first == window ? windowMap.erase(it) : it + 1;
    }
    handlePendingMessages();
}

void drawBar(uint32_t done, uint32_t total) {
    if (progressWindow.window == nullptr) {
        return;
    }
    progressWindow.barDone = done;
    progressWindow.barTotal = total;
    HDC context = GetDC(progressWindow.window);
    progressWindow.paintBar(context);
    ReleaseDC(progressWindow.window, context);
}

bool showMessage(const std::string& text, MessageButtons buttons) {
    const WideText shown = shownWide(text);
    const WideText caption = captionWide(kMessageCaption);
    const int answer = MessageBoxW(progressWindow.window, shown.c_str(), caption.c_str(),
                                   buttons == MessageButtons::yesNo ? MB_YESNO : MB_OK);
    return buttons == MessageButtons::yesNo && answer == IDYES;
}

void showFileMessage(const std::string& text, bool firstOfRun) {
    if (firstOfRun) {
        showMessage(text, MessageButtons::ok);
    }
}

void showList(const std::vector<std::string>& lines, const std::string& title, bool quiet, const std::string& note) {
    if (!quiet) {
        showListWindow(lines, shownWide(title), note);
    }
}

void showUsage(const std::string& text, bool asked, bool quiet) {
    if (!quiet) {
        showMessage(text, MessageButtons::ok);
        return;
    }
    // A windowed program has standard handles only when whoever started it gave them (a script's
    // redirection); quiet, the usage goes there or nowhere.
    HANDLE target = GetStdHandle(asked ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (target != nullptr && target != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(target, text.data(), DWORD(text.size()), &written, nullptr);
    }
}

Pick chooseDestination(const std::string& initialFolder, std::string* folder) {
    BrowseContext context;
    context.browseCaption = captionWide(kBrowseCaption);
    // A folder the platform cannot take is simply not preselected.
    if (!platform::wideFromUtf8(initialFolder, &context.initialFolder)) {
        context.initialFolder.clear();
    }
    wchar_t path[MAX_PATH + 1] = {};

    BROWSEINFOW request = {};
    request.hwndOwner = progressWindow.window;
    request.pidlRoot = nullptr;
    request.pszDisplayName = path;
    request.lpszTitle = nullptr;
    request.ulFlags = BIF_RETURNONLYFSDIRS;
    request.lpfn = onBrowseEvent;
    request.lParam = reinterpret_cast<LPARAM>(&context);
    request.iImage = 0;

    OfferedLevels offered(context.initialFolder);
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&request);
    if (item == nullptr) {
        offered.removeUnlessChosen(nullptr);
        return Pick::cancelled;
    }
    const BOOL converted = SHGetPathFromIDListW(item, path);
    CoTaskMemFree(item);
    offered.removeUnlessChosen(converted ? path : nullptr);
    if (!converted || path[0] == L'\0') {
        return Pick::failed;
    }
    *folder = platform::utf8FromWide(path, size_t(lstrlenW(path)));
    return Pick::chosen;
}

uint32_t workerCap() {
    wchar_t text[16];
    const DWORD length = GetEnvironmentVariableW(L"QZA_SFX_WORKERS", text, 16);
    if (length == 0 || length >= 16) {
        return 0;
    }
    uint32_t value = 0;
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < L'0' || text[i] > L'9' || value > 0xFFFF) {
            return 0;
        }
        value = value * 10 + uint32_t(text[i] - L'0');
    }
    return value;
}

void watchStopRequests() {
    // The close box is the way to ask: its question is asked as the window's messages are handled.
}

bool keepGoing() {
    if (progressWindow.window != nullptr) {
        const DWORD now = GetTickCount();
        if (now - lastMessageTick >= kMessageIntervalMs) {
            lastMessageTick = now;
            handlePendingMessages();
        }
    }
    return !stopAsked;
}

StopRequest stopRequest() {
    return stopAsked ? StopRequest::user : StopRequest::none;
}

int32_t stopSignal() {
    return 0;
}

}  // namespace platform
