// A fresh folder for one test, removed with everything in it when the object goes away.
// nativePath() is the folder as the OS names it; systemPath() is the same folder in the system's
// form with '\' separators ("Z:\tmp\qza-..." on POSIX).
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform_fs.h"

class TempDir {
public:
    TempDir() : TempDir(defaultParent()) {}
    // A fresh folder inside parentNative (a native path) instead of the temporary files' folder.
    explicit TempDir(const std::string& parentNative) {
        std::string pattern = parentNative + "/qza-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder from " + pattern);
        }
        native_ = pattern;
        if (!platform::systemPathFromNative(native_, &system_)) {
            removeAll();
            throw std::runtime_error("temporary folder has no system form: " + native_);
        }
    }
    ~TempDir() { removeAll(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& nativePath() const { return native_; }
    const std::string& systemPath() const { return system_; }
    // A member given with '\' separators, in the system's form.
    std::string system(const std::string& relative) const { return system_ + "\\" + relative; }
    // The folder's own name within its parent.
    std::string leafName() const { return native_.substr(native_.rfind('/') + 1); }

private:
    static std::string defaultParent() {
        const char* base = std::getenv("TMPDIR");
        return base != nullptr && *base != '\0' ? base : "/tmp";
    }
    void removeAll() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Read-only members left by a test must not keep the folder alive.
        for (auto it = fs::recursive_directory_iterator(native_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code ignored;
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove_all(native_, ec);
    }

    std::string native_;
    std::string system_;
};
