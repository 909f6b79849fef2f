// The program a self-extractor runs after restoring, for the Wine test: it writes the folder it was
// started in and each argument it was given, one bracketed line each, into ran.txt there (UTF-8),
// and ends with the exit code in QZA_PROBE_EXIT (7 without it). A windowed program, so that no
// console comes up between the self-extractor and it.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "wide_text_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showCommand;
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH + 1, folder);
    std::string text = platform::utf8FromWide(folder, folderLength) + "\n";
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; words != nullptr && i < count; ++i) {
        text += "[" + platform::utf8FromWide(words[i], size_t(lstrlenW(words[i]))) + "]\n";
    }
    LocalFree(words);
    HANDLE file = CreateFileW(L"ran.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    wchar_t code[16] = {};
    const DWORD codeLength = GetEnvironmentVariableW(L"QZA_PROBE_EXIT", code, 16);
    return codeLength == 0 || codeLength >= 16 ? 7 : _wtoi(code);
}
