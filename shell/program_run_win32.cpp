// The self-extractor's settings meet Windows (see platform_ui.h): "%NAME%" variables, the program
// found in the absolute folders of PATH, started with CreateProcessW (its arguments quoted into the
// one command line a program receives, no command interpreter in between) in the destination, and
// waited for.
#include <windows.h>
#include <shellapi.h>

#include "StubConfig.h"
#include "WindowsCommandLine.h"
#include "platform_fs.h"
#include "platform_ui.h"
#include "wide_text_win32.h"

namespace {

using platform::WideText;

// The system's error for a program whose manifest asks for an administrator; MinGW's headers
// spell it only for newer targets.
constexpr DWORD kElevationRequired = 740;  // ERROR_ELEVATION_REQUIRED

bool isAbsoluteFolder(const std::string& folder) {
    const bool drive = folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
    const bool network = folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
    return drive || network;
}

// Starts a program whose manifest asks for an administrator: the system's own way, which asks the
// user for the rights (CreateProcessW refuses such a program). The parameters are the command
// line after the program's own word, quoted the same way.
bool startElevated(const WideText& program, const WideText& parameters, const WideText& folder, HANDLE* process) {
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpFile = program.c_str();
    request.lpParameters = parameters.c_str();
    request.lpDirectory = folder.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request) || request.hProcess == nullptr) return false;
    *process = request.hProcess;
    return true;
}

}  // namespace

namespace platform {

PathStyle pathStyle() {
    return PathStyle::windows;
}

bool environmentVariable(const std::string& name, std::string* value) {
    WideText wideName;
    if (!wideFromUtf8(name, &wideName)) return false;
    WideText text;
    for (DWORD room = 256;;) {
        text.resize(room);
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), text.data(), room);
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
            value->clear();
            return true;
        }
        if (length < room) {
            *value = utf8FromWide(text.c_str(), length);
            return true;
        }
        room = length;  // the size it needs, its 0 included
    }
}

bool findProgram(const std::string& name, std::string* program, uint32_t* systemError) {
    *systemError = ERROR_FILE_NOT_FOUND;
    const std::string file = name.find('.') == std::string::npos ? name + ".exe" : name;
    std::string folders;
    if (!environmentVariable("PATH", &folders)) return false;
    for (size_t start = 0; start < folders.size();) {
        size_t end = folders.find(';', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        if (!isAbsoluteFolder(folder)) continue;
        const std::string candidate = (folder.back() == '\\' ? folder : folder + "\\") + file;
        const uint32_t attributes = fileAttributes(candidate);
        if (attributes != kNoAttributes && (attributes & kAttributeDirectory) == 0) {
            return systemPathFromNative(candidate, program);
        }
    }
    return false;
}

bool runProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, int32_t* exitCode, uint32_t* systemError) {
    // The system would run a batch file through the command interpreter, which reads its
    // arguments again as commands.
    if (isBatchFileName(program)) {
        *systemError = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    std::vector<std::string> words(1, program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string line = windowsCommandLine(words);
    WideText wideProgram;
    WideText wideLine;
    WideText wideFolder;
    if (!wideFromUtf8(program, &wideProgram) || !wideFromUtf8(line, &wideLine) ||
        !wideFromUtf8(workingFolder, &wideFolder)) {
        *systemError = ERROR_INVALID_NAME;
        return false;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    HANDLE process = nullptr;
    if (CreateProcessW(wideProgram.c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       wideFolder.c_str(), &startup, &started)) {
        CloseHandle(started.hThread);
        process = started.hProcess;
    } else {
        *systemError = GetLastError();
        WideText parameters;
        const size_t ownWord = program.size() + 2;  // the program's path in its quotes
        if (*systemError != kElevationRequired ||
            !wideFromUtf8(line.size() > ownWord ? line.substr(ownWord + 1) : std::string(), &parameters) ||
            !startElevated(wideProgram, parameters, wideFolder, &process)) {
            return false;
        }
    }
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    *exitCode = int32_t(code);
    return true;
}

}  // namespace platform
