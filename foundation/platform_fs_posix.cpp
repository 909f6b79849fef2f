// The file-system boundary on POSIX: system paths keep their bytes, with '/' for '\\' and the root
// for a leading drive ("Z:"); FILETIME maps to the modification time with its 100 ns steps, and the
// read-only attribute maps to the write permission bits. CP932 text is decoded through the table
// compiled in (Cp932Decode.h), so the self-extractor needs no conversion modules at run time. The
// output folders are in platform_fs_folders_posix.cpp, the calls only the tool makes in
// platform_fs_tool_posix.cpp.
#include "platform_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Cp932Decode.h"
#include "native_path_posix.h"

namespace platform {
namespace {

bool hasDrivePrefix(const std::string& path) {
    const unsigned char c = path.size() >= 2 ? static_cast<unsigned char>(path[0]) : 0;
    return path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

}  // namespace

namespace posix {

bool strictUtf8FromCp932(const std::string& cp932, std::string* utf8) {
    return qza::decodeCp932(cp932, utf8, false);
}

// '\' turned into '/' and a leading drive into the root. The bytes of a name are the file system's
// own, so nothing else is converted.
std::string nativeFromSystemPath(std::string path) {
    if (hasDrivePrefix(path)) {
        path.erase(0, 2);
        if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
            path.insert(0, 1, '/');
        }
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The native path for a file-system call, or false when the path holds a 0, which would silently
// shorten it.
bool nativePath(const std::string& systemPath, std::string* native) {
    if (systemPath.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    *native = nativeFromSystemPath(systemPath);
    return true;
}

uint64_t fileTimeFromTimespec(const timespec& ts) {
    const int64_t steps = int64_t(ts.tv_sec) * kFileTimeStepsPerSecond + ts.tv_nsec / 100 + kFileTimeUnixEpoch;
    return steps < 0 ? 0 : uint64_t(steps);
}

mode_t currentUmask() {
    // Read without changing it: setting and restoring the mask would race with other threads.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        // "Umask:" and octal digits after blanks, read by hand: the formatted scanner would add a
        // twentieth to the size of the statically linked self-extractor.
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) != 0) continue;
            const char* digit = line + 6;
            while (*digit == ' ' || *digit == '\t') ++digit;
            if (*digit < '0' || *digit > '7') break;
            unsigned value = 0;
            for (; *digit >= '0' && *digit <= '7'; ++digit) value = value * 8 + unsigned(*digit - '0');
            mask = mode_t(value & 0777);
            break;
        }
        std::fclose(status);
    }
    return mask;
}

// The permission bits that give a file the read-only attribute or take it away.
mode_t modeFor(mode_t current, uint32_t attributes) {
    mode_t mode = current & 07777;
    if (attributes & kAttributeReadOnly) {
        mode &= mode_t(~mode_t(0222));
    } else if ((mode & S_IWUSR) == 0) {
        mode |= mode_t(S_IWUSR | (0022 & ~currentUmask()));
    }
    return mode;
}

int descriptorOf(FileHandle handle) {
    return handle >= 0 && handle <= INT_MAX ? int(handle) : -1;
}

}  // namespace posix

using namespace posix;

FileHandle openFile(const std::string& path, Access access, Disposition disposition) {
    std::string native;
    if (!nativePath(path, &native)) {
        return kInvalidHandle;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;  // no blocking open of a FIFO; cleared again below
    switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Write: flags |= O_WRONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
    }
    if (disposition == Disposition::CreateAlways) {
        flags |= O_CREAT | O_TRUNC;
    }
    int fd;
    do {
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return kInvalidHandle;
    }
    // Only regular files: a folder or a device cannot be opened as a file on the other platform either.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return kInvalidHandle;
    }
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return FileHandle(fd);
}

void closeFile(FileHandle handle) {
    if (handle >= 0 && handle <= INT_MAX) {
        ::close(int(handle));
    }
}

uint32_t readFile(FileHandle handle, void* buffer, uint32_t count) {
    if (handle < 0 || handle > INT_MAX) {
        return 0;
    }
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(int(handle), static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += uint32_t(n);
    }
    return done;
}

uint32_t writeFile(FileHandle handle, const void* buffer, uint32_t count) {
    if (handle < 0 || handle > INT_MAX) {
        return 0;
    }
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(int(handle), static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += uint32_t(n);
    }
    return done;
}

bool seekFile(FileHandle handle, uint64_t position) {
    if (handle < 0 || handle > INT_MAX || position > uint64_t(INT64_MAX)) {
        return false;
    }
    return lseek(int(handle), off_t(position), SEEK_SET) != off_t(-1);
}

bool fileSize(FileHandle handle, uint64_t* size) {
    struct stat st;
    if (handle < 0 || handle > INT_MAX || fstat(int(handle), &st) != 0) {
        return false;
    }
    *size = uint64_t(st.st_size);
    return true;
}

bool setLastWriteTime(FileHandle handle, uint64_t fileTime) {
    if (handle < 0 || handle > INT_MAX || fileTime > uint64_t(INT64_MAX)) {
        return false;
    }
    // Floor division, so that times before 1970 keep a nanosecond part in 0..999999999.
    const int64_t sinceEpoch = int64_t(fileTime) - kFileTimeUnixEpoch;
    int64_t seconds = sinceEpoch / kFileTimeStepsPerSecond;
    int64_t steps = sinceEpoch % kFileTimeStepsPerSecond;
    if (steps < 0) {
        steps += kFileTimeStepsPerSecond;
        --seconds;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(steps * 100);
    return futimens(int(handle), times) == 0;
}

uint64_t currentFileTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return fileTimeFromTimespec(now);
}

uint32_t fileAttributes(const std::string& path) {
    FileInfo info;
    return statPath(path, &info) ? info.attributes : kNoAttributes;
}

bool pathExists(const std::string& path) {
    std::string native;
    struct stat st;
    return nativePath(path, &native) && ::stat(native.c_str(), &st) == 0;
}

bool makeDirectory(const std::string& path) {
    std::string native;
    return nativePath(path, &native) && mkdir(native.c_str(), 0777) == 0;
}

bool setOpenFileAttributes(FileHandle handle, uint32_t attributes) {
    struct stat st;
    const int fd = descriptorOf(handle);
    if (fd < 0 || fstat(fd, &st) != 0) {
        return false;
    }
    const mode_t mode = modeFor(st.st_mode, attributes);
    return mode == (st.st_mode & 07777) || fchmod(fd, mode) == 0;
}

bool setOpenFilePermissions(FileHandle handle, uint32_t permissions) {
    const int fd = descriptorOf(handle);
    return fd >= 0 && fchmod(fd, mode_t(permissions & 0777) & ~currentUmask()) == 0;
}

bool freeSpace(const std::string& path, uint64_t* bytes) {
    std::string native;
    struct statvfs vfs;
    if (!nativePath(path, &native) || statvfs(native.c_str(), &vfs) != 0) {
        return false;
    }
    if (vfs.f_flag & ST_RDONLY) {
        errno = EROFS;
        return false;
    }
    *bytes = uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
    return true;
}

uint32_t lastSystemError() {
    return uint32_t(errno);
}

bool isMissingError(uint32_t code) {
    return code == uint32_t(ENOENT);
}

std::string systemErrorText(uint32_t code) {
    return std::strerror(int(code));
}

bool executablePath(std::string* path) {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) {
        return false;
    }
    return systemPathFromNative(std::string(buffer.data(), size_t(n)), path);
}

bool utf8FromCp932(const std::string& cp932, std::string* utf8) {
    return strictUtf8FromCp932(cp932, utf8);
}

std::string readableFromCp932(const std::string& cp932) {
    std::string utf8;
    qza::decodeCp932(cp932, &utf8, true);
    return utf8;
}

bool systemPathFromNative(const std::string& nativePathText, std::string* systemPath) {
    if (nativePathText.empty() || nativePathText.find('\0') != std::string::npos) {
        return false;
    }
    std::string full = nativePathText;
    if (full[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (getcwd(cwd.data(), cwd.size()) == nullptr) {
            return false;
        }
        full = std::string(cwd.data()) + "/" + full;
    }
    // Lexical clean-up as the other platform's full-path call does: no ".", "..", or doubled separators.
    std::vector<std::string> levels;
    size_t start = 0;
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos) {
            end = full.size();
        }
        std::string level = full.substr(start, end - start);
        if (level == "..") {
            if (!levels.empty()) {
                levels.pop_back();
            }
        } else if (!level.empty() && level != ".") {
            if (level.find('\\') != std::string::npos) {
                return false;
            }
            levels.push_back(std::move(level));
        }
        start = end + 1;
    }
    std::string path = "Z:";
    for (const std::string& level : levels) {
        path += '\\';
        path += level;
    }
    if (levels.empty()) {
        path += '\\';
    }
    *systemPath = std::move(path);
    return true;
}

std::string nativePathFromSystem(const std::string& systemPath) {
    return nativeFromSystemPath(systemPath);
}

}  // namespace platform
