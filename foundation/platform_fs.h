// The platform boundary for the file system: everything the system asks of the operating system
// about files. Paths crossing it are system paths: UTF-8 byte strings with '\' separators, which hold
// every name the operating system can give, whatever the machine's ANSI code page. The Win32 side
// converts them to UTF-16 for the wide functions, and only there; the POSIX side takes the bytes as
// they are, turning '\' into '/' and a leading drive ("Z:\...") into the root, as Wine does.
// The archive's own names are CP932; the text conversions below turn them into UTF-8 where they
// join a system path, and back where a file's name goes into an archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidHandle = -1;  // INVALID_HANDLE_VALUE, and a closed descriptor

enum class Access { Read, Write, ReadWrite };
enum class Disposition { OpenExisting, CreateAlways };

// Shared reading allowed, no writing by others while open (where the OS can say so); a file opened
// for writing may be deleted while open (it goes when closed), which Ctrl-C handling relies on.
// Only regular files open (no folders or devices). kInvalidHandle on failure.
FileHandle openFile(const std::string& path, Access access, Disposition disposition);
void closeFile(FileHandle handle);
// Bytes transferred; 0 when the call failed.
uint32_t readFile(FileHandle handle, void* buffer, uint32_t count);
uint32_t writeFile(FileHandle handle, const void* buffer, uint32_t count);
// Absolute position from the start of the file.
bool seekFile(FileHandle handle, uint64_t position);
bool fileSize(FileHandle handle, uint64_t* size);
// FILETIME: 100 ns intervals since 1601-01-01 UTC; set with full precision.
bool setLastWriteTime(FileHandle handle, uint64_t fileTime);
// The time now, as FILETIME.
uint64_t currentFileTime();

// Windows attribute bits that the system stores and restores.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeSystem = 0x04;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kNoAttributes = 0xFFFFFFFF;  // nothing exists at the path

// Attributes of whatever is at the path (kAttributeDirectory for a folder), or kNoAttributes.
uint32_t fileAttributes(const std::string& path);
// On POSIX only the read-only bit has an effect: it clears or restores the write permission bits.
bool setFileAttributes(const std::string& path, uint32_t attributes);
// True when a file or folder exists at the path. No wildcard meaning on any platform.
bool pathExists(const std::string& path);
// Creates one folder level; false when it exists already or cannot be made.
bool makeDirectory(const std::string& path);

struct FileInfo {
    bool isDirectory = false;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0;  // FILETIME
    uint32_t attributes = 0;
    uint32_t permissions = 0;    // POSIX: the permission bits (0777 at most); Windows: 0, none kept
};
bool statPath(const std::string& path, FileInfo* info);
// What a path leads to, seen by a walk that gathers files: whether its last level is a link, what
// the link (or the path) leads to, and the identity of that, by which a folder met again further
// down (a link loop) is known at once.
enum class PathKind {
    file,      // a regular file
    folder,
    special,   // a FIFO, socket or device: nothing whose contents can be read as a file's
    dangling,  // a link to nothing
    loop,      // a link that leads to itself through other links
};
struct PathFacts {
    bool isLink = false;  // the last level is a symbolic link (on Windows: a reparse point)
    PathKind kind = PathKind::file;
    uint64_t volume = 0;  // device and inode (volume serial and file ID on Windows): one file
    uint64_t fileId = 0;
    FileInfo info;        // of what the path leads to, for file and folder
};
// False when nothing is at the path (not even a link).
bool examinePath(const std::string& path, PathFacts* facts);
// Names (UTF-8, no path) of a folder's members as the file system holds them, without "." and "..",
// in byte order. On POSIX a name may hold a '\', which a system path cannot carry: the caller
// decides. Fails when the folder cannot be read.
bool listDirectory(const std::string& path, std::vector<std::string>* names);
bool removeFile(const std::string& path);
// Replaces a file already at `to`.
bool renameFile(const std::string& from, const std::string& to);

// Outputs below a chosen folder, never through a link. A Folder is an open folder and its system
// path: the descriptor (POSIX: openat, O_NOFOLLOW) or handle (Win32: the native calls with the
// folder's handle as their root, reparse points opened themselves) that every level and file below
// it is opened from, one name at a time; the path only names it in messages. On Win32 the handle
// also keeps the folder from being renamed or removed while it is open. A member name is one level
// (UTF-8, no separator). Only openFolder follows a link: the folder the user chose may be one;
// every level below it is refused when it is one.
struct Folder {
    FileHandle handle = kInvalidHandle;
    std::string path;
    // Win32: the final path of the folder openFolder opened (the system's own resolution of its
    // handle, in the NT form), carried to every level below it: each file createNewFile makes must
    // lie below it. Empty on POSIX, where no open level can lead elsewhere.
    std::string finalPath;
};
// The system path of a member of an open folder: the folder's path and the name.
inline std::string memberPath(const Folder& folder, const std::string& name) {
    std::string path = folder.path;
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    return path + name;
}
enum class NodeKind { none, file, folder, link, other };  // link: a symbolic link or reparse point

// Opens the folder at path (a link there is followed). False when no folder is there.
bool openFolder(const std::string& path, Folder* folder);
inline void closeFolder(Folder* folder) {
    closeFile(folder->handle);
    folder->handle = kInvalidHandle;
}
// What the member name of parent is, a link not followed; none when nothing is there, other for
// anything else, or for something there that cannot be looked at (Win32: a name being deleted).
NodeKind nodeKind(const Folder& parent, const std::string& name);
// Opens the member name of parent as a folder into *child, making it first when it is missing and
// make is set. False when it is missing (or could not be made), a link, or no folder.
bool openSubfolder(const Folder& parent, const std::string& name, bool make, Folder* child);
// Creates a new regular file for writing and reading it back (as openFile with Access::ReadWrite);
// kInvalidHandle when anything is at name already, a link (even a dangling one) included. Win32 also
// refuses, removing it again, a file whose final path is not below the parent's finalPath (a level
// that came to lead elsewhere), with the last error ERROR_ACCESS_DENIED. The handle may set the
// file's time and attributes, rename it, and lets others delete it while it is open.
FileHandle createNewFile(const Folder& parent, const std::string& name);
// Whether this user may make files in the open folder, as the system judges it without making one,
// so that nothing in the folder changes, its time neither (POSIX: access for writing and searching,
// a read-only file system included; Win32: the folder opened for adding files). False, with the
// system's reason for lastSystemError, when not.
bool mayCreateIn(const Folder& folder);
// Removes the file or link at name, read-only or not, without changing its attributes (another
// link to the same file keeps them): never what a link points to, never a folder.
bool removeNode(const Folder& parent, const std::string& name);
// Puts the file that createNewFile made in parent under the name from, and that is still open as
// file, in place as to: a file or link at to is replaced (the link itself, never what it points to;
// a read-only file too), a folder never. Win32 renames through the open handle, relative to the
// folder's; POSIX renames the name within the folder's descriptor. The file stays open.
bool renameNode(const Folder& parent, FileHandle file, const std::string& from, const std::string& to);
// Removes the file at name when it is what a run that ended without cleaning up left behind: a
// regular file (no link, no folder) with no other hard link, last written before writtenBefore
// (FILETIME), that nobody has open for writing (POSIX: owned by this user, and no process holds it
// open for writing, as a read lease tells on Linux; Win32: it opens without sharing writes). False,
// leaving it as it is, when any of that is not so or cannot be told.
bool removeStaleFile(const Folder& parent, const std::string& name, uint64_t writtenBefore);
// Sets the attributes through an open file, as setFileAttributes does through a path.
bool setOpenFileAttributes(FileHandle handle, uint32_t attributes);
// POSIX: gives the open file the permission bits (0777 at most; set-user, set-group and sticky bits
// never), less those the process's file mask withholds. Windows keeps no such bits: nothing to do.
bool setOpenFilePermissions(FileHandle handle, uint32_t permissions);
// Bytes that this user may still write on the file system holding the existing folder at path.
// False when that cannot be told, a file system mounted read-only included (writing there fails
// with its own reason, which says more than a room of 0 bytes would).
bool freeSpace(const std::string& path, uint64_t* bytes);

// Why the last call of this boundary that failed on this thread failed: the system's own code
// (errno on POSIX, the Win32 error code on Windows), read before anything else can change it.
uint32_t lastSystemError();
// Whether such a code says that nothing is at a path, or that a level on the way to it is missing.
bool isMissingError(uint32_t code);
// The system's own text for such a code (UTF-8, one line, in the system's language where it has
// one); a number when the system has no text for it.
std::string systemErrorText(uint32_t code);

// Full path of the running executable (a system path). Fails when the path does not fit the
// platform's buffer, rather than handing out a truncated path.
bool executablePath(std::string* path);

// Conversions between CP932 (the archive's names and the self-extractor's texts) and UTF-8.
// cp932FromUtf8 fails for text that CP932 cannot express exactly (no look-alikes); utf8FromCp932
// fails for bytes that are no CP932 text. readableFromCp932 is for showing a name: it never fails,
// and bytes that are no CP932 come out as U+FFFD.
bool cp932FromUtf8(const std::string& utf8, std::string* cp932);
bool utf8FromCp932(const std::string& cp932, std::string* utf8);
std::string readableFromCp932(const std::string& cp932);

// A path as the user or the OS gives it (UTF-8 on Windows; any bytes on POSIX), made absolute
// against the working folder and turned into the system's form, every character kept. Fails for an
// empty path, a 0 byte, a path too long for the platform, bytes that are no UTF-8 (Windows) and a
// name holding a '\' (POSIX, where it is no separator).
bool systemPathFromNative(const std::string& nativePath, std::string* systemPath);
// The path as the OS and its user write it: '/' separators without the drive on POSIX; unchanged on
// Windows.
std::string nativePathFromSystem(const std::string& systemPath);

}  // namespace platform
