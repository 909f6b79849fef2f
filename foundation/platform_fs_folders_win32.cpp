// The output folders on Windows: every level and file below the destination is opened, made,
// renamed and removed relative to its parent's handle with the native calls, one name at a time, a
// reparse point opened itself and refused on the handle that is then used. Nothing below the
// destination is named by a full path, which the system would resolve again, links followed, at
// every call.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Paths.h"
#include "platform_fs.h"
#include "wide_text_win32.h"

namespace platform {
namespace {

// Information classes and flags of Windows 10 (1709; 1809 for ignoring the read-only bit), and an
// error code, which the MinGW headers lack.
constexpr ULONG kFileDispositionInformationEx = 64;
constexpr ULONG kFileRenameInformationEx = 65;
constexpr ULONG kDispositionDelete = 0x01;
constexpr ULONG kDispositionPosixSemantics = 0x02;
constexpr ULONG kDispositionIgnoreReadOnly = 0x10;
constexpr ULONG kRenameReplaceIfExists = 0x01;
constexpr ULONG kRenamePosixSemantics = 0x02;
constexpr ULONG kRenameIgnoreReadOnly = 0x40;
constexpr DWORD kErrorStoppedOnSymlink = 681;
struct DispositionFlags {  // FILE_DISPOSITION_INFORMATION_EX
    ULONG flags;
};

constexpr NTSTATUS kStatusNotImplemented = NTSTATUS(0xC0000002);
constexpr NTSTATUS kStatusInvalidInfoClass = NTSTATUS(0xC0000003);
constexpr NTSTATUS kStatusInvalidParameter = NTSTATUS(0xC000000D);
constexpr NTSTATUS kStatusAccessDenied = NTSTATUS(0xC0000022);
constexpr NTSTATUS kStatusObjectNameInvalid = NTSTATUS(0xC0000033);
constexpr NTSTATUS kStatusObjectNameNotFound = NTSTATUS(0xC0000034);
constexpr NTSTATUS kStatusObjectNameCollision = NTSTATUS(0xC0000035);
constexpr NTSTATUS kStatusObjectPathNotFound = NTSTATUS(0xC000003A);
constexpr NTSTATUS kStatusFileIsADirectory = NTSTATUS(0xC00000BA);
constexpr NTSTATUS kStatusNotSupported = NTSTATUS(0xC00000BB);
constexpr NTSTATUS kStatusCannotDelete = NTSTATUS(0xC0000121);

// A folder may be read and written by others while it is open, not renamed or removed; an output
// file may be read, and deleted, so that an interruption can take it back while it is open.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kOutputShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What a handle may take back after the read-only bit was lifted for a deletion: the attributes a
// caller can set (no folder or reparse bit).
constexpr ULONG kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// A UNICODE_STRING counts its bytes in 16 bits.
constexpr size_t kMaxNameUnits = 32767;

HANDLE toHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool succeeded(NTSTATUS status) { return status >= 0; }

// A class past the last one the MinGW enumeration names: its values' range stops at 63, so the
// number is copied in rather than converted.
FILE_INFORMATION_CLASS informationClass(ULONG number) {
    static_assert(sizeof(FILE_INFORMATION_CLASS) == sizeof number, "the class is passed as a ULONG");
    FILE_INFORMATION_CLASS value;
    std::memcpy(&value, &number, sizeof value);
    return value;
}

// A failed native call leaves its Win32 error where lastSystemError reads it, as the wide
// functions do. The status is handed on.
NTSTATUS noted(NTSTATUS status) {
    if (!succeeded(status)) {
        SetLastError(RtlNtStatusToDosError(status));
    }
    return status;
}

// A handle closed when it goes out of scope, the thread's last error kept across the close.
class ScopedHandle {
public:
    ScopedHandle() = default;
    ~ScopedHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            CloseHandle(handle_);
            SetLastError(error);
        }
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE* out() { return &handle_; }
    HANDLE get() const { return handle_; }
    FileHandle release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return reinterpret_cast<FileHandle>(handle);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// One level as the native calls take it: no separator, no stream (':'), neither "." nor "..", so
// that it never reaches past the folder given as its root. The extraction hands over names judged
// safe already.
bool memberName(const std::string& name, WideText* wide) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        if (c == '\\' || c == '/' || c == ':') {
            return false;
        }
    }
    return wideFromUtf8(name, wide) && wide->size() <= kMaxNameUnits;
}

// Opens (or makes, as disposition says) name relative to the folder handle parent. A reparse point
// there is opened itself, never followed; the I/O is synchronous, as on handles from CreateFileW.
// *opened is INVALID_HANDLE_VALUE when the call failed.
NTSTATUS openMember(HANDLE parent, const std::string& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options, HANDLE* opened) {
    *opened = INVALID_HANDLE_VALUE;
    WideText wide;
    if (!memberName(name, &wide)) {
        return noted(kStatusObjectNameInvalid);
    }
    UNICODE_STRING text;
    text.Buffer = wide.data();
    text.Length = USHORT(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    const NTSTATUS status =
        NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                     options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (succeeded(status)) {
        *opened = handle;
    }
    return noted(status);
}

// Attributes of an open file or folder, taken from the handle itself (which needs
// FILE_READ_ATTRIBUTES).
bool attributesOf(HANDLE handle, ULONG* attributes) {
    FILE_ATTRIBUTE_TAG_INFORMATION facts;
    IO_STATUS_BLOCK io;
    if (!succeeded(noted(NtQueryInformationFile(handle, &io, &facts, sizeof facts, FileAttributeTagInformation)))) {
        return false;
    }
    *attributes = facts.FileAttributes;
    return true;
}

// Any reparse point counts as a link: a junction, a symbolic link or a mount point leads elsewhere,
// and whatever else carries one is no plain file or folder either.
NodeKind kindOf(ULONG attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NodeKind::link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeKind::folder : NodeKind::file;
}

// Attributes set through a handle, the times left as they are (0). An attribute value of 0 would
// mean "unchanged" too: a file with none left is NORMAL.
NTSTATUS setAttributes(HANDLE handle, ULONG attributes) {
    FILE_BASIC_INFORMATION basic = {};
    basic.FileAttributes = attributes & kSettableAttributes;
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    IO_STATUS_BLOCK io;
    return NtSetInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation);
}

// The class or its flags unknown to this system or file system: the plain class is the way left.
bool lacksClass(NTSTATUS status) {
    return status == kStatusNotImplemented || status == kStatusInvalidInfoClass ||
           status == kStatusInvalidParameter || status == kStatusNotSupported;
}

// Marks the open file or link for deletion without changing its attributes, which another hard link
// to the same file shows. The handle needs DELETE and both attribute rights.
bool deleteOpen(HANDLE handle) {
    DispositionFlags flags = {kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    IO_STATUS_BLOCK io;
    const NTSTATUS status = NtSetInformationFile(handle, &io, &flags, sizeof flags,
                                                   informationClass(kFileDispositionInformationEx));
    // A system that knows the class but not the last flag (before 1809) refuses a read-only file.
    if (succeeded(status) || !(lacksClass(status) || status == kStatusCannotDelete)) {
        return succeeded(noted(status));
    }
    // Without those flags a read-only file refuses the plain disposition. Its read-only bit is lifted
    // through this handle for that one call and put back on the same handle, deleted or not, so the
    // file keeps its attributes for every other link to it.
    FILE_BASIC_INFORMATION basic = {};
    const bool readOnly =
        succeeded(NtQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation)) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const ULONG writable = basic.FileAttributes & ~ULONG(FILE_ATTRIBUTE_READONLY);
    if (readOnly && !succeeded(noted(setAttributes(handle, writable)))) {
        return false;
    }
    FILE_DISPOSITION_INFORMATION plain = {TRUE};
    const NTSTATUS plainStatus = NtSetInformationFile(handle, &io, &plain, sizeof plain, FileDispositionInformation);
    if (readOnly) {
        setAttributes(handle, basic.FileAttributes);
    }
    return succeeded(noted(plainStatus));
}

// FILE_RENAME_INFORMATION as both classes read it: the Ex class takes a ULONG of flags where the
// plain one takes the BOOLEAN ReplaceIfExists (its first byte on this little-endian processor).
struct RenameHead {
    ULONG flags;
    HANDLE rootDirectory;
    ULONG fileNameLength;
};
static_assert(offsetof(RenameHead, rootDirectory) == offsetof(FILE_RENAME_INFORMATION, RootDirectory),
              "rename information layout");
static_assert(offsetof(RenameHead, fileNameLength) == offsetof(FILE_RENAME_INFORMATION, FileNameLength),
              "rename information layout");
constexpr size_t kRenameNameOffset = offsetof(FILE_RENAME_INFORMATION, FileName);

// Renames the open file to name in the folder, both by handle, replacing a file or link there. With
// the Ex flags a read-only file, and one that others hold open, are replaced as they stand.
NTSTATUS renameOpen(HANDLE file, HANDLE folder, const std::string& name) {
    WideText wide;
    if (!memberName(name, &wide)) {
        return noted(kStatusObjectNameInvalid);
    }
    const size_t nameBytes = wide.size() * sizeof(wchar_t);
    const size_t length = kRenameNameOffset + nameBytes;
    std::vector<ULONGLONG> buffer(length / sizeof(ULONGLONG) + 1);
    const RenameHead head = {kRenameReplaceIfExists | kRenamePosixSemantics | kRenameIgnoreReadOnly, folder,
                       ULONG(nameBytes)};
    std::memcpy(buffer.data(), &head, sizeof head);
    std::memcpy(reinterpret_cast<unsigned char*>(buffer.data()) + kRenameNameOffset, wide.c_str(), nameBytes);
    IO_STATUS_BLOCK io;
    NTSTATUS status = NtSetInformationFile(file, &io, buffer.data(), ULONG(length),
                                           informationClass(kFileRenameInformationEx));
    if (lacksClass(status)) {
        // Only the flags change: the head's padding would overlap the name.
        const ULONG replaceIfExists = TRUE;
        std::memcpy(buffer.data(), &replaceIfExists, sizeof replaceIfExists);
        status = NtSetInformationFile(file, &io, buffer.data(), ULONG(length), FileRenameInformation);
    }
    return noted(status);
}

// The system's own full path of an open file or folder, links resolved, in the NT form
// (\Device\HarddiskVolume1\...), which every volume has, one without a drive letter too.
bool finalPathOf(HANDLE handle, std::string* path) {
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_NT;
    WideText wide;
    wide.resize(MAX_PATH);
    DWORD n = GetFinalPathNameByHandleW(handle, wide.data(), DWORD(wide.size() + 1), flags);
    if (n > wide.size()) {
        // Too small: n is the size needed, its final 0 included.
        wide.resize(n);
        n = GetFinalPathNameByHandleW(handle, wide.data(), DWORD(wide.size() + 1), flags);
    }
    if (n == 0 || n > wide.size()) {
        return false;
    }
    *path = utf8FromWide(wide.c_str(), n);
    return true;
}

// Where the system really has the open file or folder decides: below the destination's final path,
// or false with ERROR_ACCESS_DENIED (or the error that kept its place from being known).
bool liesBelow(HANDLE handle, const std::string& destinationFinalPath) {
    std::string place;
    if (!finalPathOf(handle, &place)) {
        return false;
    }
    if (!isPathBelow(destinationFinalPath, place)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// The open folder is the destination itself or lies below it, as far as the system can tell now.
bool isInside(const Folder& folder) {
    std::string place;
    if (!finalPathOf(toHandle(folder.handle), &place)) {
        return false;
    }
    if (place != folder.finalPath && !isPathBelow(folder.finalPath, place)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// What a rename without the Ex flags meets when a read-only file or a link to a folder holds the
// name (and what it meets at a real folder, which stays).
bool isInTheWay(NTSTATUS status) {
    return status == kStatusAccessDenied || status == kStatusCannotDelete || status == kStatusObjectNameCollision ||
           status == kStatusFileIsADirectory;
}

// Removes the file or link at name through a handle on it, opened itself: a link goes, never what
// it leads to; a real folder never goes, nor anything that is not below the destination.
bool removeMember(const Folder& parent, const std::string& name) {
    ScopedHandle node;
    ULONG attributes = 0;
    if (!succeeded(openMember(toHandle(parent.handle), name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              kShareAll, FILE_OPEN, 0, node.out())) ||
        !attributesOf(node.get(), &attributes) || !liesBelow(node.get(), parent.finalPath)) {
        return false;
    }
    if (kindOf(attributes) == NodeKind::folder) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return deleteOpen(node.get());
}

}  // namespace

bool openFolder(const std::string& path, Folder* folder) {
    WideText wide;
    if (!wideFromUtf8(path, &wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Followed: the folder the user chose may be a link. Everything below is reached from this
    // handle, and must lie below the place the system resolves it to now.
    ScopedHandle handle;
    *handle.out() = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kFolderShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ULONG attributes = 0;
    if (handle.get() == INVALID_HANDLE_VALUE || !attributesOf(handle.get(), &attributes)) {
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    std::string finalPath;
    if (!finalPathOf(handle.get(), &finalPath)) {
        return false;
    }
    folder->handle = handle.release();
    folder->path = path;
    folder->finalPath = std::move(finalPath);
    return true;
}

NodeKind nodeKind(const Folder& parent, const std::string& name) {
    ScopedHandle node;
    const NTSTATUS status =
        openMember(toHandle(parent.handle), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, node.out());
    if (!succeeded(status)) {
        // Anything but a missing name means something is there that cannot be looked at: a name
        // being deleted, or a link the system cannot open itself (Wine's dangling ones).
        const bool missing = status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound ||
                             status == kStatusObjectNameInvalid;
        return missing ? NodeKind::none : NodeKind::other;
    }
    ULONG attributes = 0;
    return attributesOf(node.get(), &attributes) ? kindOf(attributes) : NodeKind::other;
}

bool openSubfolder(const Folder& parent, const std::string& name, bool make, Folder* child) {
    // A file at the name fails the open itself (FILE_DIRECTORY_FILE); a link is opened itself and
    // refused on the handle that would be used, so nothing swapped in before the open can pass.
    ScopedHandle level;
    ULONG attributes = 0;
    if (!succeeded(openMember(toHandle(parent.handle), name, FILE_READ_ATTRIBUTES, kFolderShare,
                              make ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, level.out())) ||
        !attributesOf(level.get(), &attributes)) {
        return false;
    }
    if (kindOf(attributes) != NodeKind::folder) {
        SetLastError(kErrorStoppedOnSymlink);
        return false;
    }
    // A link the system does not show as one (Wine's symbolic links) is known by where it leads.
    if (!liesBelow(level.get(), parent.finalPath)) {
        return false;
    }
    child->handle = level.release();
    child->path = memberPath(parent, name);
    child->finalPath = parent.finalPath;
    return true;
}

FileHandle createNewFile(const Folder& parent, const std::string& name) {
    // FILE_CREATE: anything at the name, a link included, fails the call.
    ScopedHandle file;
    const ACCESS_MASK access = GENERIC_READ | GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;
    if (!succeeded(openMember(toHandle(parent.handle), name, access, kOutputShare, FILE_CREATE,
                              FILE_NON_DIRECTORY_FILE, file.out()))) {
        return kInvalidHandle;
    }
    // Each level was opened itself from its parent and checked, yet an open, still empty level can
    // be turned into a junction where it stands. Where the file really is decides: below the
    // destination, or it goes again.
    if (!liesBelow(file.get(), parent.finalPath)) {
        const DWORD error = GetLastError();
        deleteOpen(file.get());
        SetLastError(error);
        return kInvalidHandle;
    }
    return file.release();
}

bool mayCreateIn(const Folder& folder) {
    // An empty name relative to the folder's handle opens the folder itself, here for adding files:
    // the system checks that right as it opens, and a write-protected medium refuses it.
    UNICODE_STRING text = {0, 0, nullptr};
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, 0, toHandle(folder.handle), nullptr);
    IO_STATUS_BLOCK io;
    HANDLE handle = nullptr;
    const NTSTATUS status = NtCreateFile(&handle, FILE_ADD_FILE | SYNCHRONIZE, &object, &io, nullptr, 0, kShareAll,
                                         FILE_OPEN, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!succeeded(noted(status))) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

bool removeNode(const Folder& parent, const std::string& name) {
    return removeMember(parent, name);
}

bool removeStaleFile(const Folder& parent, const std::string& name, uint64_t writtenBefore) {
    // Opened without sharing writes: a file that anyone holds open for writing refuses the open.
    ScopedHandle node;
    if (!succeeded(openMember(toHandle(parent.handle), name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE, node.out()))) {
        return false;
    }
    FILE_BASIC_INFORMATION basic = {};
    FILE_STANDARD_INFORMATION standard = {};
    IO_STATUS_BLOCK io;
    if (!succeeded(noted(NtQueryInformationFile(node.get(), &io, &basic, sizeof basic, FileBasicInformation))) ||
        !succeeded(noted(NtQueryInformationFile(node.get(), &io, &standard, sizeof standard,
                                                FileStandardInformation)))) {
        return false;
    }
    if (kindOf(basic.FileAttributes) != NodeKind::file || standard.NumberOfLinks != 1 ||
        basic.LastWriteTime.QuadPart < 0 || uint64_t(basic.LastWriteTime.QuadPart) >= writtenBefore ||
        !liesBelow(node.get(), parent.finalPath)) {
        return false;
    }
    return deleteOpen(node.get());
}

bool renameNode(const Folder& parent, FileHandle file, const std::string& from, const std::string& to) {
    (void)from;  // the open file is renamed, by its handle, whatever its name
    // The file was made below the destination; the folder it goes into must be there still.
    if (!isInside(parent)) {
        return false;
    }
    const HANDLE folder = toHandle(parent.handle);
    NTSTATUS status = renameOpen(toHandle(file), folder, to);
    // Without the Ex flags a read-only file or a link to a folder (a junction) at the name refuses to
    // be replaced: it is opened itself, looked at and removed through its own handle (a real folder
    // never), and the rename is tried once more.
    if (isInTheWay(status) && removeMember(parent, to)) {
        status = renameOpen(toHandle(file), folder, to);
    }
    return succeeded(noted(status));
}

}  // namespace platform
