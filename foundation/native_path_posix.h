// What the POSIX sides of the file boundary share (platform_fs_posix.cpp, the output folders in
// platform_fs_folders_posix.cpp and the tool's calls in platform_fs_tool_posix.cpp): system paths made
// native, descriptors, the file mask, modes and times. Not part of the boundary itself.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <ctime>

#include "platform_fs.h"

namespace platform {
namespace posix {

// 100 ns intervals between 1601-01-01 and 1970-01-01, and per second.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr int64_t kFileTimeStepsPerSecond = 10000000;

// The native path for a file-system call ('\\' turned into '/', a leading drive into the root), or
// false when the path holds a 0, which would silently shorten it.
bool nativePath(const std::string& systemPath, std::string* native);
std::string nativeFromSystemPath(std::string path);
// The descriptor behind a handle, or -1.
int descriptorOf(FileHandle handle);
// The process's file mask, read without changing it.
mode_t currentUmask();
// The permission bits that give a file the read-only attribute or take it away.
mode_t modeFor(mode_t current, uint32_t attributes);
uint64_t fileTimeFromTimespec(const timespec& ts);
// CP932 to UTF-8 through the table compiled in; false for bytes that are no CP932 text.
bool strictUtf8FromCp932(const std::string& cp932, std::string* utf8);

}  // namespace posix
}  // namespace platform
