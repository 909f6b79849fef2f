// The file-system boundary on Windows: CP932 paths are converted explicitly from code page 932 and
// handed to the wide functions, so names come out right whatever the machine's ANSI code page.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform_fs.h"

namespace platform {
namespace {

constexpr UINT kCodePage932 = 932;
constexpr DWORD kLongPathChars = 32768;

HANDLE toHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Wide text in a vector rather than std::wstring: the wide string's library code alone would cost
// the self-extractor a quarter of its size. The vector always ends in a 0, which size() leaves out.
class WideText {
public:
    WideText() : units(1, L'\0') {}
    const wchar_t* c_str() const { return units.data(); }
    wchar_t* data() { return units.data(); }
    size_t size() const { return units.size() - 1; }
    bool empty() const { return units.size() == 1; }
    void clear() { units.assign(1, L'\0'); }
    void resize(size_t length) {
        units.resize(length + 1, L'\0');
        units[length] = L'\0';
    }
    void append(const wchar_t* text, size_t length) {
        units.insert(units.end() - 1, text, text + length);
    }
    void push_back(wchar_t unit) { units.insert(units.end() - 1, unit); }
    wchar_t back() const { return units[units.size() - 2]; }

private:
    std::vector<wchar_t> units;
};

// Strict: fails on bytes that are no CP932 text, and on an embedded 0 that would shorten a path.
bool wideFromMultiByte(UINT codePage, const std::string& text, WideText* wide) {
    wide->clear();
    if (text.empty()) {
        return true;
    }
    if (text.find('\0') != std::string::npos || text.size() > size_t(INT_MAX)) {
        return false;
    }
    const int length = int(text.size());
    const int needed = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    wide->resize(size_t(needed));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), length, wide->data(), needed) == needed;
}

// Strict for CP932: no best-fit look-alikes and no default character, so a name is either exact or refused.
bool multiByteFromWide(UINT codePage, const wchar_t* wide, size_t wideLength, std::string* text) {
    text->clear();
    if (wideLength == 0) {
        return true;
    }
    if (wideLength > size_t(INT_MAX)) {
        return false;
    }
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int length = int(wideLength);
    BOOL usedDefault = FALSE;
    const int needed = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr,
                                           utf8 ? nullptr : &usedDefault);
    if (needed <= 0 || usedDefault) {
        return false;
    }
    text->resize(size_t(needed));
    usedDefault = FALSE;
    const int written = WideCharToMultiByte(codePage, flags, wide, length, &(*text)[0], needed, nullptr,
                                            utf8 ? nullptr : &usedDefault);
    return written == needed && !usedDefault;
}

bool multiByteFromWide(UINT codePage, const WideText& wide, std::string* text) {
    return multiByteFromWide(codePage, wide.c_str(), wide.size(), text);
}

bool widePath(const std::string& systemPath, WideText* wide) {
    return wideFromMultiByte(kCodePage932, systemPath, wide);
}

// Lenient CP932 to wide: a character that does not decode becomes U+FFFD, one byte at a time.
WideText wideFromCp932Lenient(const std::string& cp932) {
    WideText wide;
    if (wideFromMultiByte(kCodePage932, cp932, &wide)) {
        return wide;
    }
    wide.clear();
    size_t i = 0;
    while (i < cp932.size()) {
        const bool lead = IsDBCSLeadByteEx(kCodePage932, BYTE(cp932[i])) != 0;
        const size_t length = lead && i + 1 < cp932.size() ? 2 : 1;
        wchar_t unit[2];
        const int n = cp932[i] == '\0' ? 0
                      : MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data() + i, int(length),
                                            unit, 2);
        if (cp932[i] == '\0') {
            wide.push_back(L'\0');
            i += 1;
        } else if (n > 0) {
            wide.append(unit, size_t(n));
            i += length;
        } else {
            wide.push_back(wchar_t(0xFFFD));
            i += 1;
        }
    }
    return wide;
}

uint64_t fromFileTime(const FILETIME& ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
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
    HANDLE h = CreateFileW(wide.c_str(), desired, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool setFileAttributes(const std::string& path, uint32_t attributes) {
    WideText wide;
    return widePath(path, &wide) && SetFileAttributesW(wide.c_str(), attributes) != 0;
}

// Attributes rather than a directory search, so '*' and '?' in a name are never patterns.
bool pathExists(const std::string& path) {
    return fileAttributes(path) != kNoAttributes;
}

bool makeDirectory(const std::string& path) {
    WideText wide;
    return widePath(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

bool statPath(const std::string& path, FileInfo* info) {
    WideText wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!widePath(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = info->isDirectory ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info->lastWriteTime = fromFileTime(data.ftLastWriteTime);
    info->attributes = uint32_t(data.dwFileAttributes);
    return true;
}

bool listDirectory(const std::string& path, std::vector<std::string>* names, std::string* unconvertible) {
    WideText pattern;
    if (!widePath(path, &pattern)) {
        return false;
    }
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern.push_back(L'\\');
    }
    pattern.push_back(L'*');
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::vector<std::string> found;
    bool ok = true;
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
            continue;
        }
        const size_t nameLength = size_t(lstrlenW(name));
        std::string cp932;
        if (!multiByteFromWide(kCodePage932, name, nameLength, &cp932)) {
            if (unconvertible != nullptr && !multiByteFromWide(CP_UTF8, name, nameLength, unconvertible)) {
                unconvertible->assign("?");
            }
            ok = false;
            break;
        }
        found.push_back(std::move(cp932));
    } while (FindNextFileW(search, &data));
    if (ok && GetLastError() != ERROR_NO_MORE_FILES) {
        ok = false;
    }
    FindClose(search);
    if (!ok) {
        return false;
    }
    std::sort(found.begin(), found.end());
    *names = std::move(found);
    return true;
}

bool removeFile(const std::string& path) {
    WideText wide;
    return widePath(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    WideText wideFrom;
    WideText wideTo;
    return widePath(from, &wideFrom) && widePath(to, &wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool executablePath(std::string* path) {
    WideText buffer;
    buffer.resize(kLongPathChars);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), kLongPathChars);
    // A full buffer means the path was cut short; a truncated path must not be used.
    if (n == 0 || n >= kLongPathChars) {
        return false;
    }
    buffer.resize(n);
    return multiByteFromWide(kCodePage932, buffer, path);
}

bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    WideText wide;
    return wideFromMultiByte(CP_UTF8, utf8, &wide) && multiByteFromWide(kCodePage932, wide, cp932);
}

std::string utf8FromCp932(const std::string& cp932) {
    std::string utf8;
    if (!multiByteFromWide(CP_UTF8, wideFromCp932Lenient(cp932), &utf8)) {
        utf8.clear();
    }
    return utf8;
}

bool systemPathFromNative(const std::string& nativePathText, std::string* systemPath) {
    WideText wide;
    if (nativePathText.empty() || !wideFromMultiByte(CP_UTF8, nativePathText, &wide)) {
        return false;
    }
    WideText full;
    full.resize(kLongPathChars);
    const DWORD n = GetFullPathNameW(wide.c_str(), kLongPathChars, full.data(), nullptr);
    if (n == 0 || n >= kLongPathChars) {
        return false;
    }
    full.resize(n);
    std::replace(full.data(), full.data() + n, L'/', L'\\');
    return multiByteFromWide(kCodePage932, full, systemPath);
}

std::string nativePathFromSystem(const std::string& systemPath) {
    std::string utf8;
    if (!multiByteFromWide(CP_UTF8, wideFromCp932Lenient(systemPath), &utf8)) {
        utf8.clear();
    }
    return utf8;
}

}  // namespace platform
