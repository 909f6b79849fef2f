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

// A member's wide path: the folder's path and the name. The extraction hands over single levels of
// names judged safe (no separator, no "." or ".."), so the name is not judged again here.
bool wideMemberPath(const Folder& parent, const std::string& name, WideText* wide) {
    return widePath(memberPath(parent, name), wide);
}

NodeKind kindOf(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return NodeKind::none;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NodeKind::link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeKind::folder : NodeKind::file;
}

// A folder handle that lets others read and write inside it but not rename or remove it; with
// reparse set, a link (junction, symbolic link, mount point) is opened itself, not what it names.
HANDLE openFolderHandle(const WideText& wide, DWORD reparse) {
    return CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | reparse, nullptr);
}

NodeKind kindOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(h, &info) ? kindOf(info.dwFileAttributes) : NodeKind::none;
}

bool setBasicAttributes(HANDLE h, uint32_t attributes) {
    FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
    basic.FileAttributes = attributes & (kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive);
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The file or link itself, opened to change its attributes and to remove it.
HANDLE openNodeItself(const WideText& wide) {
    return CreateFileW(wide.c_str(), DELETE | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

// Attributes rather than a directory search, so '*' and '?' in a name are never patterns.
bool pathExists(const std::string& path) {
    return fileAttributes(path) != kNoAttributes;
}

bool makeDirectory(const std::string& path) {
    WideText wide;
    return widePath(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

bool openFolder(const std::string& path, Folder* folder) {
    WideText wide;
    if (!widePath(path, &wide)) {
        return false;
    }
    // Followed, a link reports what it names.
    HANDLE h = openFolderHandle(wide, 0);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (kindOfHandle(h) != NodeKind::folder) {
        CloseHandle(h);
        return false;
    }
    folder->handle = reinterpret_cast<FileHandle>(h);
    folder->path = path;
    return true;
}

// The attributes of a link are its own: GetFileAttributesW does not follow it.
NodeKind nodeKind(const Folder& parent, const std::string& name) {
    WideText wide;
    return wideMemberPath(parent, name, &wide) ? kindOf(GetFileAttributesW(wide.c_str())) : NodeKind::none;
}

bool openSubfolder(const Folder& parent, const std::string& name, bool make, Folder* child) {
    WideText wide;
    if (!wideMemberPath(parent, name, &wide)) {
        return false;
    }
    if (make) {
        CreateDirectoryW(wide.c_str(), nullptr);
    }
    // The handle is opened on the level itself, never through a reparse point, and checked after
    // it is open, so nothing swapped in between a check and the open can pass.
    HANDLE h = openFolderHandle(wide, FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (kindOfHandle(h) != NodeKind::folder) {
        CloseHandle(h);
        return false;
    }
    child->handle = reinterpret_cast<FileHandle>(h);
    child->path = utf8FromWide(wide.c_str(), wide.size());
    return true;
}

FileHandle createNewFile(const Folder& parent, const std::string& name) {
    WideText wide;
    if (!wideMemberPath(parent, name, &wide)) {
        return kInvalidHandle;
    }
    // Delete shared, so that an interruption can take back the file while it is still open.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return h == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<FileHandle>(h);
}

bool removeNode(const Folder& parent, const std::string& name) {
    WideText wide;
    if (!wideMemberPath(parent, name, &wide)) {
        return false;
    }
    HANDLE h = openNodeItself(wide);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A read-only file cannot be marked for deletion.
    setBasicAttributes(h, 0);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool removed = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    CloseHandle(h);
    return removed;
}

bool renameNode(const Folder& parent, FileHandle file, const std::string& from, const std::string& to) {
    (void)file;
    WideText wideFrom;
    WideText wideTo;
    if (!wideMemberPath(parent, from, &wideFrom) || !wideMemberPath(parent, to, &wideTo)) {
        return false;
    }
    // A read-only file in the way refuses to be replaced: it is removed first.
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) ||
           (removeNode(parent, to) && MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0));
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

uint32_t lastSystemError() {
    return uint32_t(GetLastError());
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
