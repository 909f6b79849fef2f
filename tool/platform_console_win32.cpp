// Win32 side of the tool's console boundary: the wide command line, wide console output, echo-less
// console input, the control handler and the standard handles; text is converted to and from UTF-8
// here, every unit kept.
#include "platform_console.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "VisibleText.h"
#include "wide_text_win32.h"

namespace console {

namespace {

HANDLE handleOf(Stream stream) {
    DWORD which = stream == Stream::input    ? STD_INPUT_HANDLE
                  : stream == Stream::output ? STD_OUTPUT_HANDLE
                                             : STD_ERROR_HANDLE;
    return GetStdHandle(which);
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// The unfinished file for the control handler, which runs on a thread of its own: two records, the
// one not published being the one written; once the handler has begun nothing is written any more.
// Files being written are open with FILE_SHARE_DELETE, so the deletion succeeds and takes effect when
// ExitProcess closes the handle.
struct Unfinished {
    platform::Folder folder;  // not owned: the writer keeps it open
    std::string name;
    std::string shown;
};
Unfinished unfinished[2];
std::atomic<int> unfinishedIndex{-1};
std::atomic<bool> ending{false};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    ending.store(true);
    const int index = unfinishedIndex.load();
    std::string text = "\nqza: interrupted";
    if (index >= 0) {
        const Unfinished& file = unfinished[index];
        text += platform::removeNode(file.folder, file.name) ? "; removed the unfinished '"
                                                               : "; could not remove the unfinished '";
        text += file.shown + "'";
    }
    text += "\n";
    write(Stream::error, text);
    // The exit code a POSIX shell gives a program Ctrl-C ended, so scripts see one code on both.
    ExitProcess(130);
}

}  // namespace

void watchInterruption() { SetConsoleCtrlHandler(onControl, TRUE); }

void setUnfinishedFile(const platform::Folder& folder, const std::string& name) {
    if (ending.load()) return;
    const int next = unfinishedIndex.load() == 0 ? 1 : 0;
    Unfinished& file = unfinished[next];
    file.folder = folder;
    file.name = name;
    file.shown = visibleText(platform::memberPath(folder, name));
    unfinishedIndex.store(next);
}

void clearUnfinishedFile() {
    if (!ending.load()) unfinishedIndex.store(-1);
}

bool writeBytes(const void* bytes, size_t count) {
    std::fflush(stdout);
    const HANDLE output = handleOf(Stream::output);
    const char* next = static_cast<const char*>(bytes);
    while (count != 0) {
        const DWORD piece = count < 0x40000000u ? DWORD(count) : 0x40000000u;
        DWORD written = 0;
        if (!WriteFile(output, next, piece, &written, nullptr) || written == 0) return false;
        next += written;
        count -= written;
    }
    return true;
}

platform::FileHandle openStandardInput() {
    HANDLE own = nullptr;
    const HANDLE input = handleOf(Stream::input);
    if (input == nullptr || input == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return platform::kInvalidHandle;
    }
    return reinterpret_cast<platform::FileHandle>(own);
}

std::string temporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::string();
    return platform::utf8FromWide(buffer, length);
}

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(platform::utf8FromWide(wide[i], wcslen(wide[i])));
    }
    LocalFree(wide);
    return arguments;
}

bool isTerminal(Stream stream) { return isConsole(handleOf(stream)); }

void write(Stream stream, const std::string& utf8) {
    HANDLE handle = handleOf(stream);
    if (isConsole(handle)) {
        platform::WideText wide;
        if (!platform::wideFromUtf8(utf8, &wide)) {
            // Our own messages are UTF-8; anything else is shown as the bytes it is.
            for (char c : utf8) wide.push_back(wchar_t(static_cast<unsigned char>(c)));
        }
        DWORD written = 0;
        WriteConsoleW(handle, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::FILE* target = stream == Stream::error ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), target);
    std::fflush(target);
}

bool readLine(std::string* utf8, bool echo) {
    utf8->clear();
    HANDLE input = handleOf(Stream::input);
    if (!isConsole(input)) return false;
    DWORD saved = 0;
    GetConsoleMode(input, &saved);
    DWORD mode = saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
    if (!echo) mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    SetConsoleMode(input, mode);
    std::wstring line;
    bool gotAny = false;
    for (;;) {
        wchar_t buffer[256];
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, 256, &read, nullptr) || read == 0) break;
        gotAny = true;
        line.append(buffer, read);
        if (line.find(L'\n') != std::wstring::npos) break;
    }
    SetConsoleMode(input, saved);
    if (!echo) write(Stream::error, "\n");
    size_t end = line.find_first_of(L"\r\n");
    if (end != std::wstring::npos) line.resize(end);
    *utf8 = platform::utf8FromWide(line.data(), line.size());
    return gotAny;
}

bool makeExecutable(platform::FileHandle) { return true; }

}  // namespace console
