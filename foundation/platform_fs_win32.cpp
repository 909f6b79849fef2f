// The file-system boundary on Windows: system paths (UTF-8) become UTF-16 here, and only here, for
// the wide functions, so every name the system can give comes through whatever the machine's ANSI
// code page. CP932 texts are converted with the code page 932 tables, named explicitly. The output
// folders, reached from handles rather than paths, have a file of their own
// (platform_fs_folders_win32.cpp).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform_fs.h"
#include "wide_text_win32.h"

namespace platform {
namespace {

constexpr DWORD kLongPathChars = 32768;

HANDLE toHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool widePath(const std::string& systemPath, WideText* wide) {
    return wideFromUtf8(systemPath, wide);
}

bool setBasicAttributes(HANDLE h, uint32_t attributes) {
    FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
    basic.FileAttributes = attributes & (kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive);
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

}  // namespace

FileHandle openFile(const std::string& path, Access access, Disposition disposition) {
    WideText wide;
    if (!widePath(path, &wide)) {
        return kInvalidHandle;
    }
    DWORD desired = 0;
    switch (access) {
    case Access::Read: desired = GENERIC_READ; break;
    case Access::Write: desired = GENERIC_WRITE; break;
    case Access::ReadWrite: desired = GENERIC_READ | GENERIC_WRITE; break;
    }
    const DWORD creation = disposition == Disposition::CreateAlways ? CREATE_ALWAYS : OPEN_EXISTING;
    // A file being written may be deleted while open, so that an interrupted program can take back
    // its unfinished output (the file goes when its last handle closes).
    const DWORD share = access == Access::Read ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(wide.c_str(), desired, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<FileHandle>(h);
}

void closeFile(FileHandle handle) {
    if (handle != kInvalidHandle) {
        CloseHandle(toHandle(handle));
    }
}

uint32_t readFile(FileHandle handle, void* buffer, uint32_t count) {
    DWORD done = 0;
    if (!ReadFile(toHandle(handle), buffer, count, &done, nullptr)) {
        return 0;
    }
    return done;
}

uint32_t writeFile(FileHandle handle, const void* buffer, uint32_t count) {
    // A failed call still reports what it wrote before failing: the short count is the signal.
    DWORD done = 0;
    WriteFile(toHandle(handle), buffer, count, &done, nullptr);
    return done;
}

bool seekFile(FileHandle handle, uint64_t position) {
    if (position > uint64_t(INT64_MAX)) {
        return false;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = LONGLONG(position);
    return SetFilePointerEx(toHandle(handle), distance, nullptr, FILE_BEGIN) != 0;
}

bool fileSize(FileHandle handle, uint64_t* size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(toHandle(handle), &value) || value.QuadPart < 0) {
        return false;
    }
    *size = uint64_t(value.QuadPart);
    return true;
}

uint64_t currentFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool setLastWriteTime(FileHandle handle, uint64_t fileTime) {
    FILETIME ft;
    ft.dwLowDateTime = DWORD(fileTime & 0xFFFFFFFFu);
    ft.dwHighDateTime = DWORD(fileTime >> 32);
    return SetFileTime(toHandle(handle), nullptr, nullptr, &ft) != 0;
}

uint32_t fileAttributes(const std::string& path) {
    WideText wide;
    if (!widePath(path, &wide)) {
        return kNoAttributes;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? kNoAttributes : uint32_t(attributes);
}

// Attributes rather than a directory search, so '*' and '?' in a name are never patterns.
bool pathExists(const std::string& path) {
    return fileAttributes(path) != kNoAttributes;
}

bool makeDirectory(const std::string& path) {
    WideText wide;
    return widePath(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

bool setOpenFileAttributes(FileHandle handle, uint32_t attributes) {
    return setBasicAttributes(toHandle(handle), attributes);
}

bool freeSpace(const std::string& path, uint64_t* bytes) {
    WideText wide;
    ULARGE_INTEGER available;
    if (!widePath(path, &wide) || !GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    *bytes = available.QuadPart;
    return true;
}

bool setOpenFilePermissions(FileHandle handle, uint32_t permissions) {
    (void)handle;
    (void)permissions;
    return true;
}

uint32_t lastSystemError() {
    return uint32_t(GetLastError());
}

bool isMissingError(uint32_t code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

std::string systemErrorText(uint32_t code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8 = length == 0 ? std::string() : utf8FromWide(text, length);
    LocalFree(text);
    // The system's texts end with a line end, and often a period before it.
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) {
        utf8.pop_back();
    }
    return utf8.empty() ? "error " + std::to_string(code) : utf8;
}

bool executablePath(std::string* path) {
    WideText buffer;
    buffer.resize(kLongPathChars);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), kLongPathChars);
    // A full buffer means the path was cut short; a truncated path must not be used.
    if (n == 0 || n >= kLongPathChars) {
        return false;
    }
    *path = utf8FromWide(buffer.c_str(), n);
    return true;
}

bool utf8FromCp932(const std::string& cp932, std::string* utf8) {
    WideText wide;
    if (!wideFromCp932(cp932, &wide)) {
        return false;
    }
    *utf8 = utf8FromWide(wide.c_str(), wide.size());
    return true;
}

std::string readableFromCp932(const std::string& cp932) {
    const WideText wide = readableWideFromCp932(cp932);
    return utf8FromWide(wide.c_str(), wide.size());
}

std::string nativePathFromSystem(const std::string& systemPath) {
    return systemPath;
}

// The self-extractor's -o folder as well as the tool's operands: both become full paths here.
bool systemPathFromNative(const std::string& nativePathText, std::string* systemPath) {
    WideText wide;
    if (nativePathText.empty() || !wideFromUtf8(nativePathText, &wide)) {
        return false;
    }
    WideText full;
    full.resize(kLongPathChars);
    const DWORD n = GetFullPathNameW(wide.c_str(), kLongPathChars, full.data(), nullptr);
    if (n == 0 || n >= kLongPathChars) {
        return false;
    }
    std::replace(full.data(), full.data() + n, L'/', L'\\');
    *systemPath = utf8FromWide(full.c_str(), n);
    return true;
}

}  // namespace platform
