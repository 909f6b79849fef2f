// The platform boundary for the file system: everything the system asks of the operating system
// about files. Paths crossing it are CP932 byte strings with '\' separators, as inside the system.
// The Win32 implementation converts them from code page 932 explicitly and calls the wide functions,
// so names come out right whatever the machine's ANSI code page; the POSIX implementation converts
// them to UTF-8, turns '\' into '/', and maps a leading drive ("Z:\...") to the root, as Wine does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle kInvalidHandle = -1;  // INVALID_HANDLE_VALUE, and a closed descriptor

enum class Access { Read, Write, ReadWrite };
enum class Disposition { OpenExisting, CreateAlways };

// Shared reading allowed, no writing or deleting by others while open (where the OS can say so).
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
};
bool statPath(const std::string& path, FileInfo* info);
// Names (CP932, no path) of a folder's members, without "." and "..", in byte order.
// Fails when the folder cannot be read or a member's name cannot be expressed in CP932 (that name
// is put into *unconvertible, in the native form, for the error message).
bool listDirectory(const std::string& path, std::vector<std::string>* names, std::string* unconvertible);
bool removeFile(const std::string& path);
// Replaces a file already at `to`.
bool renameFile(const std::string& from, const std::string& to);

// Full path of the running executable (CP932, '\' separators). Fails when the path does not fit the
// platform's buffer or cannot be expressed in CP932, rather than handing out a truncated path.
bool executablePath(std::string* path);

// Text conversions between the system's CP932 and UTF-8 (used for what the user types and reads).
// cp932FromUtf8 fails for text that CP932 cannot express; utf8FromCp932 never fails (bytes that are
// not valid CP932 come out as U+FFFD).
bool cp932FromUtf8(const std::string& utf8, std::string* cp932);
std::string utf8FromCp932(const std::string& cp932);

// A path as the user or the OS gives it (UTF-8), made absolute and turned into the system's form.
bool systemPathFromNative(const std::string& nativePath, std::string* systemPath);
// The system's form of a path turned back into what the OS takes (UTF-8, native separators).
std::string nativePathFromSystem(const std::string& systemPath);

}  // namespace platform
