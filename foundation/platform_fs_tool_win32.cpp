// The Win32 side of the file boundary that only the tool calls (listing, inspecting, renaming and
// removing by path, free space, paths from the command line), in an object of its own: the
// self-extractor's static link takes only the archive members it refers to, and leaves this out.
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

}  // namespace

bool setFileAttributes(const std::string& path, uint32_t attributes) {
    WideText wide;
    return wideFromUtf8(path, &wide) && SetFileAttributesW(wide.c_str(), attributes) != 0;
}

bool statPath(const std::string& path, FileInfo* info) {
    WideText wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wideFromUtf8(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = info->isDirectory ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info->lastWriteTime = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    info->attributes = uint32_t(data.dwFileAttributes);
    return true;
}

bool listDirectory(const std::string& path, std::vector<std::string>* names) {
    WideText pattern;
    if (!wideFromUtf8(path, &pattern)) {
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
    return wideFromUtf8(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    WideText wideFrom;
    WideText wideTo;
    return wideFromUtf8(from, &wideFrom) && wideFromUtf8(to, &wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool freeSpace(const std::string& path, uint64_t* bytes) {
    WideText wide;
    ULARGE_INTEGER available;
    if (!wideFromUtf8(path, &wide) || !GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    *bytes = available.QuadPart;
    return true;
}

bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    WideText wide;
    return wideFromUtf8(utf8, &wide) && cp932FromWide(wide.c_str(), wide.size(), cp932);
}

}  // namespace platform
