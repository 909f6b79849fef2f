// The POSIX side of the file boundary that only the tool calls (inspecting, listing, renaming and
// removing by path, encoding names into CP932 through iconv), in an object of its own, as on Windows:
// the self-extractor's static link leaves it out.
#include "platform_fs.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "native_path_posix.h"

namespace platform {
namespace {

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

// CP932 for UTF-8 text, refused unless it converts back to the same UTF-8: the converter maps some
// characters to look-alikes (U+00A5 to the backslash byte), which would change a name.
bool cp932FromUtf8Exact(const std::string& utf8, std::string* cp932) {
    std::string back;
    return convert("CP932", "UTF-8", utf8, cp932) && posix::strictUtf8FromCp932(*cp932, &back) && back == utf8;
}

}  // namespace

using namespace posix;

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

bool cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    return cp932FromUtf8Exact(utf8, cp932);
}

}  // namespace platform
