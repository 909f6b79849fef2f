// The Win32 side of the file boundary that only the tool calls (listing, inspecting, renaming and
// removing by path, paths from the command line), in an object of its own: the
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

// Joins the two 32-bit halves of a FILETIME into one count of 100-nanosecond intervals since 1601:
// a high half of 1 and a low half of 5 give 4294967301.
uint64_t fromFileTime(const FILETIME& ft) {
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

// The attribute bits go to the system unchanged, and folders take them too, where the POSIX side
// maps them to a mode and leaves folders alone.
bool setFileAttributes(const std::string& path, uint32_t attributes) {
    WideText wide;
    return wideFromUtf8(path, &wide) && SetFileAttributesW(wide.c_str(), attributes) != 0;
}

// Follows links, as the POSIX side's stat does; the attributes are the raw system bits, so the
// directory and reparse-point flags come through as well.
bool statPath(const std::string& path, FileInfo* info) {
    WideText wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wideFromUtf8(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = info->isDirectory ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info->lastWriteTime = fromFileTime(data.ftLastWriteTime);
    info->attributes = uint32_t(data.dwFileAttributes);
    return true;
}

// A path that cannot be queried at all gives false; a path that exists but cannot be opened
// through its links still gives true, with only the link flag and the loop or dangling kind filled
// in.
bool examinePath(const std::string& path, PathFacts* facts) {
    WideText wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wideFromUtf8(path, &wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    *facts = PathFacts();
    // Taken from the path itself before opening, so it is set for a link even though everything
    // below describes what the link leads to.
    facts->isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opening follows the links; no access is asked, only the file's identity and facts.
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Only the unresolvable-name error counts as a loop; any other failure to open is reported
        // as dangling.
        facts->kind = GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? PathKind::loop : PathKind::dangling;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    // Pipes, consoles and other non-disk handles, or a handle whose information cannot be read,
    // are special and leave the identity fields at zero.
    if (!known || type != FILE_TYPE_DISK) {
        facts->kind = PathKind::special;
        return true;
    }
    // The volume serial number is 32 bits, widened; together with the file index it identifies a
    // file across different paths to it.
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
    if (!wideFromUtf8(path, &pattern)) {
        return false;
    }
    // The separator is added only when missing, so "C:\" becomes "C:\*" rather than "C:\\*"; an
    // empty path becomes "*", a search of the current folder.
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
            // In a do-while loop, continue still runs the FindNextFileW condition, so skipping "."
            // and ".." moves on to the next entry.
            continue;
        }
        found.push_back(utf8FromWide(name, size_t(lstrlenW(name))));
    } while (FindNextFileW(search, &data));
    // The loop ends on any FindNextFileW failure; only ERROR_NO_MORE_FILES means the listing is
    // complete, and otherwise *names is left untouched.
    const bool ok = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!ok) {
        return false;
    }
    // Byte order of UTF-8 is code-point order, so both platform sides return names in the same
    // order.
    std::sort(found.begin(), found.end());
    *names = std::move(found);
    return true;
}

// DeleteFileW does not remove folders, so this removes files only.
bool removeFile(const std::string& path) {
    WideText wide;
    return wideFromUtf8(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    WideText wideFrom;
    WideText wideTo;
    // An existing target is replaced; without a copy flag the move stays on one volume.
    return wideFromUtf8(from, &wideFrom) && wideFromUtf8(to, &wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Strictness comes from cp932FromWide refusing best-fit and default characters, where the POSIX
// side compares a round trip instead.
bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    WideText wide;
    return wideFromUtf8(utf8, &wide) && cp932FromWide(wide.c_str(), wide.size(), cp932);
}

}  // namespace platform
