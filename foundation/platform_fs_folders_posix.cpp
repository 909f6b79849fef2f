// The output folders on POSIX: every level and file below the destination opened, made, renamed and
// removed relative to its parent's descriptor (openat and its kin, O_NOFOLLOW), so that no link
// swapped in between a check and a use can redirect a write.
#include "platform_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "native_path_posix.h"

namespace platform {
namespace {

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

using namespace posix;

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

}  // namespace platform
