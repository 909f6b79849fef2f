// The file-system boundary on Windows: system paths (UTF-8) become UTF-16 here, and only here, for
// the wide functions, so every name the system can give comes through whatever the machine's ANSI
// code page. CP932 texts are converted with the code page 932 tables, named explicitly.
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

bool examinePath(const std::string& path, PathFacts* facts) {
    WideText wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!widePath(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    *facts = PathFacts();
    facts->isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opening follows the links; no access is asked, only the file's identity and facts.
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        facts->kind = GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? PathKind::loop : PathKind::dangling;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known || type != FILE_TYPE_DISK) {
        facts->kind = PathKind::special;
        return true;
    }
    facts->volume = info.dwVolumeSerialNumber;
    facts->fileId = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->kind = folder ? PathKind::folder : PathKind::file;
    facts->info.isDirectory = folder;
    facts->info.size = folder ? 0 : (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts->info.lastWriteTime = fromFileTime(info.ftLastWriteTime);
    facts->info.attributes = uint32_t(info.dwFileAttributes);
    return true;
}

bool listDirectory(const std::string& path, std::vector<std::string>* names) {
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
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
            continue;
        }
        found.push_back(utf8FromWide(name, size_t(lstrlenW(name))));
    } while (FindNextFileW(search, &data));
    const bool ok = GetLastError() == ERROR_NO_MORE_FILES;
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
    *path = utf8FromWide(buffer.c_str(), n);
    return true;
}

bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    WideText wide;
    return wideFromUtf8(utf8, &wide) && cp932FromWide(wide.c_str(), wide.size(), cp932);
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

std::string nativePathFromSystem(const std::string& systemPath) {
    return systemPath;
}

}  // namespace platform
