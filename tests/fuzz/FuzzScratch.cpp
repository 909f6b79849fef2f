// Scratch files for the fuzz targets (POSIX only: fuzzing and corpus replay run on Linux).
#include "FuzzScratch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform_fs.h"

namespace fuzz {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/qza-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so on success the pattern itself becomes the
        // created folder's path; with no folder every later step would fail, hence the abort.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    // A replay run ends through exit: take the folder with it (a crashing fuzzer leaves it for study).
    static const bool cleanupRegistered = std::atexit([] { removeTree(scratchFolder()); }) == 0;
    (void)cleanupRegistered;
    return folder;
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string native = scratchFolder() + "/" + name;
    FILE* f = std::fopen(native.c_str(), "wb");
    // An empty input skips fwrite and still leaves an empty file; a failed open or short write
    // aborts the run rather than test a partial archive.
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size)) std::abort();
    std::fclose(f);
    std::string system;
    if (!platform::systemPathFromNative(native, &system)) std::abort();
    return system;
}

void removeTree(const std::string& nativePath) {
    struct stat st {};
    // lstat, not stat: a symbolic link below the tree is unlinked itself and never followed into
    // its target.
    if (lstat(nativePath.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // A folder left without write or search permission could not be listed or emptied, so its
        // owner rights are restored first.
        chmod(nativePath.c_str(), 0700);
        if (DIR* dir = opendir(nativePath.c_str())) {
            while (dirent* e = readdir(dir)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") removeTree(nativePath + "/" + name);
            }
            closedir(dir);
        }
        rmdir(nativePath.c_str());
    } else {
        unlink(nativePath.c_str());
    }
}

// Each name is followed by '\n', in readdir's order; false only when the folder cannot be opened.
bool folderMembers(const std::string& nativePath, std::string* joined, size_t* count) {
    DIR* dir = opendir(nativePath.c_str());
    if (dir == nullptr) return false;
    joined->clear();
    *count = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        *joined += name + "\n";
        ++*count;
    }
    closedir(dir);
    return true;
}

}  // namespace fuzz
