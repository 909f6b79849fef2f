// KolFile: open, read, write, seek and close over the platform file handle.
#include "KolFile.h"

#include <utility>

#include "KolError.h"
#include "Paths.h"

KolFile::~KolFile() {
    close();
    fileSize_ = 0;
}

// Modes 0 to 3 map to read, write, read-write, and write to a newly created file. Any other mode
// returns 0 without reporting an error or closing the current handle.
int32_t KolFile::open(std::string path, OpenMode mode) {
    path_ = std::move(path);
    // path_ keeps the path as given; only the copy that is opened is resolved against the program
    // folder.
    const std::string absolute = makeAbsolutePath(path_);
    platform::Access access;
    platform::Disposition disposition = platform::Disposition::OpenExisting;
    switch (mode) {
    case 0: access = platform::Access::Read; break;
    case 1: access = platform::Access::Write; break;
    case 2: access = platform::Access::ReadWrite; break;
    case 3:
        access = platform::Access::Write;
        disposition = platform::Disposition::CreateAlways;
        break;
    default: return 0;
    }
    // Reopening an open object would otherwise lose its handle.
    close();
    position_ = 0;
    handle_ = platform::openFile(absolute, access, disposition);
    if (handle_ == platform::kInvalidHandle) {
        // reportError records the failure and returns 0, which becomes open's result.
        return reportError(kKolErrorKindLibrary, KOLERR_FILE, "");
    }
    // A size beyond 32 bits cannot be told; it fails as the size query would. The handle stays open.
    uint64_t size = 0;
    if (!platform::fileSize(handle_, &size) || size >= 0xFFFFFFFFu) {
        fileSize_ = 0;
        return reportError(kKolErrorKindLibrary, KOLERR_FILE, "");
    }
    fileSize_ = uint32_t(size);
    return 1;
}

// Takes over a handle that is already open, which close and the destructor then close; the size is
// not queried and stays 0.
void KolFile::adopt(platform::FileHandle handle, std::string path) {
    close();
    handle_ = handle;
    path_ = std::move(path);
    fileSize_ = 0;
    position_ = 0;
}

int32_t KolFile::close() {
    if (handle_ != platform::kInvalidHandle) {
        platform::closeFile(handle_);
        handle_ = platform::kInvalidHandle;
    }
    return 1;
}

// position_ advances by the count the platform actually read, not by the count asked for.
uint32_t KolFile::read(void* buffer, uint32_t count) {
    const uint32_t done = platform::readFile(handle_, buffer, count);
    position_ += done;
    return done;
}

uint32_t KolFile::write(const void* buffer, uint32_t count) {
    const uint32_t done = platform::writeFile(handle_, buffer, count);
    position_ += done;
    return done;
}

int32_t KolFile::seek(int32_t position) {
    if (position < 0) {
        return 0;
    }
    if (platform::seekFile(handle_, uint64_t(position))) {
        position_ = uint64_t(position);
        return 1;
    }
    // A failed seek still counts as done when the handle is open and already at that position:
    // seek(10) with position_ at 10 returns 1.
    return handle_ != platform::kInvalidHandle && uint64_t(position) == position_ ? 1 : 0;
}
