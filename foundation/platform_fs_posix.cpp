// The file-system boundary on POSIX: system paths keep their bytes, with '/' for '\' and the root
// for a leading drive ("Z:"); FILETIME maps to the modification time with its 100 ns steps, and the
// read-only attribute maps to the write permission bits. CP932 text is decoded through the table
// compiled in (Cp932Decode.h), so the self-extractor needs no conversion modules at run time;
// only encoding into CP932 (qza create) goes through iconv.
#include "platform_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Cp932Decode.h"

namespace platform {
namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr int64_t kFileTimeStepsPerSecond = 10000000;

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts the whole text; it fails on bytes it cannot convert.
bool convert(const char* to, const char* from, const std::string& in, std::string* out) {
    IconvHandle cd(to, from);
    if (!cd.valid()) {
        return false;
    }
    out->clear();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        out->append(buffer, size_t(dst - buffer));
        if (r != size_t(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        return false;
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    if (iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) {
        return false;
    }
    out->append(buffer, size_t(dst - buffer));
    return true;
}

bool strictUtf8FromCp932(const std::string& cp932, std::string* utf8) {
    return qza::decodeCp932(cp932, utf8, false);
}

bool hasDrivePrefix(const std::string& path) {
    const unsigned char c = path.size() >= 2 ? static_cast<unsigned char>(path[0]) : 0;
    return path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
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

// CP932 for UTF-8 text, refused unless it converts back to the same UTF-8: the converter maps some
// characters to look-alikes (U+00A5 to the backslash byte), which would change a name.
bool cp932FromUtf8Exact(const std::string& utf8, std::string* cp932) {
    std::string back;
    return convert("CP932", "UTF-8", utf8, cp932) && strictUtf8FromCp932(*cp932, &back) && back == utf8;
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

// A member name is one level: a '/' would reach past it, "." and ".." would leave it.
bool isMemberName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

NodeKind kindOfMode(mode_t mode) {
    if (S_ISLNK(mode)) return NodeKind::link;
    if (S_ISDIR(mode)) return NodeKind::folder;
    if (S_ISREG(mode)) return NodeKind::file;
    return NodeKind::other;
}

}  // namespace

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

bool statPath(const std::string& path, FileInfo* info) {
    std::string native;
    struct stat st;
    if (!nativePath(path, &native) || ::stat(native.c_str(), &st) != 0) {
        return false;
    }
    info->isDirectory = S_ISDIR(st.st_mode);
    info->size = info->isDirectory ? 0 : uint64_t(st.st_size);
    info->lastWriteTime = fileTimeFromTimespec(st.st_mtim);
    info->attributes = info->isDirectory ? kAttributeDirectory : kAttributeArchive;
    if ((st.st_mode & S_IWUSR) == 0) {
        info->attributes |= kAttributeReadOnly;
    }
    info->permissions = uint32_t(st.st_mode & 0777);
    return true;
}

bool examinePath(const std::string& path, PathFacts* facts) {
    std::string native;
    struct stat st;
    if (!nativePath(path, &native) || ::lstat(native.c_str(), &st) != 0) {
        return false;
    }
    *facts = PathFacts();
    facts->isLink = S_ISLNK(st.st_mode);
    if (facts->isLink && ::stat(native.c_str(), &st) != 0) {
        facts->kind = errno == ELOOP ? PathKind::loop : PathKind::dangling;
        return true;
    }
    facts->volume = uint64_t(st.st_dev);
    facts->fileId = uint64_t(st.st_ino);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        facts->kind = PathKind::special;
        return true;
    }
    facts->kind = S_ISDIR(st.st_mode) ? PathKind::folder : PathKind::file;
    return statPath(path, &facts->info);
}

uint32_t fileAttributes(const std::string& path) {
    FileInfo info;
    return statPath(path, &info) ? info.attributes : kNoAttributes;
}

bool setFileAttributes(const std::string& path, uint32_t attributes) {
    std::string native;
    struct stat st;
    if (!nativePath(path, &native) || ::stat(native.c_str(), &st) != 0) {
        return false;
    }
    // A read-only folder still takes new members on Windows; clearing its write bits would not.
    if (S_ISDIR(st.st_mode)) {
        return true;
    }
    const mode_t mode = modeFor(st.st_mode, attributes);
    return mode == (st.st_mode & 07777) || chmod(native.c_str(), mode) == 0;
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

bool listDirectory(const std::string& path, std::vector<std::string>* names) {
    std::string native;
    if (!nativePath(path, &native)) {
        return false;
    }
    DIR* dir = opendir(native.c_str());
    if (dir == nullptr) {
        return false;
    }
    std::vector<std::string> found;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            found.push_back(std::move(name));
        }
        errno = 0;
    }
    const bool ok = errno == 0;
    closedir(dir);
    if (!ok) {
        return false;
    }
    std::sort(found.begin(), found.end());
    *names = std::move(found);
    return true;
}

bool removeFile(const std::string& path) {
    std::string native;
    return nativePath(path, &native) && unlink(native.c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    std::string nativeFrom;
    std::string nativeTo;
    return nativePath(from, &nativeFrom) && nativePath(to, &nativeTo) &&
           rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
}

bool openFolder(const std::string& path, Folder* folder) {
    std::string native;
    if (!nativePath(path, &native)) {
        return false;
    }
    int fd;
    do {
        fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    folder->handle = FileHandle(fd);
    folder->path = path;
    return true;
}

NodeKind nodeKind(const Folder& parent, const std::string& name) {
    struct stat st;
    if (!isMemberName(name) || fstatat(descriptorOf(parent.handle), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return NodeKind::none;
    }
    return kindOfMode(st.st_mode);
}

bool openSubfolder(const Folder& parent, const std::string& name, bool make, Folder* child) {
    if (!isMemberName(name)) {
        return false;
    }
    const int at = descriptorOf(parent.handle);
    // O_NOFOLLOW: a link in place of the level fails the open itself, so no link swapped in after
    // a check can redirect what is opened.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(at, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && make && (mkdirat(at, name.c_str(), 0777) == 0 || errno == EEXIST)) {
        fd = openat(at, name.c_str(), flags);
    }
    if (fd < 0) {
        return false;
    }
    child->handle = FileHandle(fd);
    child->path = memberPath(parent, name);
    return true;
}

FileHandle createNewFile(const Folder& parent, const std::string& name) {
    if (!isMemberName(name)) {
        return kInvalidHandle;
    }
    // O_EXCL with O_CREAT never follows a link, dangling or not; O_NONBLOCK as in openFile.
    int fd;
    do {
        fd = openat(descriptorOf(parent.handle), name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kInvalidHandle : FileHandle(fd);
}

bool mayCreateIn(const Folder& folder) {
    return faccessat(descriptorOf(folder.handle), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool removeNode(const Folder& parent, const std::string& name) {
    return isMemberName(name) && unlinkat(descriptorOf(parent.handle), name.c_str(), 0) == 0;
}

bool renameNode(const Folder& parent, FileHandle file, const std::string& from, const std::string& to) {
    (void)file;  // a descriptor cannot be renamed: its name within the folder's can
    const int at = descriptorOf(parent.handle);
    return isMemberName(from) && isMemberName(to) && renameat(at, from.c_str(), at, to.c_str()) == 0;
}

bool removeStaleFile(const Folder& parent, const std::string& name, uint64_t writtenBefore) {
    const int at = descriptorOf(parent.handle);
    struct stat seen;
    // Looked at before it is opened: a FIFO or a device is never opened at all.
    if (!isMemberName(name) || fstatat(at, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) {
        return false;
    }
    const int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool stale = fstat(fd, &st) == 0 && st.st_dev == seen.st_dev && st.st_ino == seen.st_ino && S_ISREG(st.st_mode) &&
                 st.st_nlink == 1 && st.st_uid == geteuid() && fileTimeFromTimespec(st.st_mtim) < writtenBefore;
#ifdef F_SETLEASE
    // A read lease is granted only while no process has the file open for writing.
    stale = stale && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (stale) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    }
#else
    stale = false;  // whether a writer has it open cannot be told
#endif
    ::close(fd);
    return stale && unlinkat(at, name.c_str(), 0) == 0;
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

bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    return cp932FromUtf8Exact(utf8, cp932);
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
