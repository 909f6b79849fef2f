// SystemFile: open, read, write, seek and close over the platform file handle.
#include "SystemFile.h"

#include <utility>

#include "Paths.h"

// Closing releases the handle, and the size is cleared along with it.
SystemFile::~SystemFile() {
    close();
    fileSize_ = 0;
}

int32_t SystemFile::open(std::string path, OpenMode mode) {
    // The path is kept as given, even when the open fails; only the platform call sees its
    // absolute form.
    path_ = std::move(path);
    const std::string absolute = makeAbsolutePath(path_);
    platform::Access access = platform::Access::Read;
    platform::Disposition disposition = platform::Disposition::OpenExisting;
    switch (mode) {
    case OpenMode::read: access = platform::Access::Read; break;
    case OpenMode::write: access = platform::Access::Write; break;
    case OpenMode::readWrite: access = platform::Access::ReadWrite; break;
    case OpenMode::createAfresh:
        access = platform::Access::Write;
        disposition = platform::Disposition::CreateAlways;
        break;
    }
    // Reopening an open object would otherwise lose its handle.
    close();
    // This is reset before the open, so a failed open also leaves the position at 0.
    position_ = 0;
    handle_ = platform::openFile(absolute, access, disposition);
    if (handle_ == platform::kInvalidHandle) {
        return 0;
    }
    // A size beyond 32 bits cannot be told; it fails as the size query would. The handle stays open.
    uint64_t size = 0;
    // Because the test is >=, a size of exactly 0xFFFFFFFF is refused too, so fileSize never holds
    // that value.
    if (!platform::fileSize(handle_, &size) || size >= 0xFFFFFFFFu) {
        fileSize_ = 0;
        return 0;
    }
    fileSize_ = uint32_t(size);
    return 1;
}

void SystemFile::adopt(platform::FileHandle handle, std::string path) {
    close();
    handle_ = handle;
    path_ = std::move(path);
    // The size is 0 because the adopted handle's size is never queried.
    fileSize_ = 0;
    position_ = 0;
}

int32_t SystemFile::close() {
    if (handle_ != platform::kInvalidHandle) {
        platform::closeFile(handle_);
        handle_ = platform::kInvalidHandle;
    }
    return 1;
}

uint32_t SystemFile::read(void* buffer, uint32_t count) {
    // Only bytes actually transferred move position_; a failed call returns 0 and leaves it
    // unchanged.
    const uint32_t done = platform::readFile(handle_, buffer, count);
    position_ += done;
    return done;
}

uint32_t SystemFile::write(const void* buffer, uint32_t count) {
    const uint32_t done = platform::writeFile(handle_, buffer, count);
    position_ += done;
    return done;
}

// Negative targets are refused first, so the casts to uint64_t never see one.
int32_t SystemFile::seek(int32_t position) {
    if (position < 0) {
        return 0;
    }
    if (platform::seekFile(handle_, uint64_t(position))) {
        position_ = uint64_t(position);
        return 1;
    }
    // Where the platform cannot seek, an open handle asked for the position it already holds
    // succeeds, e.g. seek(n) after reading n bytes; any other target gives 0.
    return handle_ != platform::kInvalidHandle && uint64_t(position) == position_ ? 1 : 0;
}
