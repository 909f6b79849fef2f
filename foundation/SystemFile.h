// SystemFile: a small file object over a platform file handle, owned by one user and never copied.
// Paths are system paths (UTF-8, see platform_fs.h); relative ones resolve against programFolder() (Paths.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform_fs.h"

class SystemFile {
public:
    enum class OpenMode {
        read,          // an existing file
        write,         // an existing file
        readWrite,     // an existing file
        createAfresh,  // written; made, or truncated when it exists
    };

    SystemFile() = default;
    ~SystemFile();
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    // 1 when open; 0 otherwise (platform::lastSystemError says why). A file of 4 GiB or more opens but fails its size query
    // (0, fileSize 0, handle kept). An object that is already open is closed first.
    int32_t open(std::string path, OpenMode mode);
    // Takes over a handle opened elsewhere (closing what was open); the size is not asked for.
    void adopt(platform::FileHandle handle, std::string path);
    int32_t close();  // always 1; closing a closed file does nothing
    uint32_t read(void* buffer, uint32_t count);         // bytes read, 0 on failure
    uint32_t write(const void* buffer, uint32_t count);  // bytes written, 0 on failure
    // Absolute; 1 on success, 0 on failure. A stream that cannot seek (a pipe) succeeds where it is
    // already, so that it can be read once in order.
    int32_t seek(int32_t position);

    platform::FileHandle handle() const { return handle_; }
    const std::string& path() const { return path_; }
    uint32_t fileSize() const { return fileSize_; }

private:
    std::string path_;
    platform::FileHandle handle_ = platform::kInvalidHandle;
    uint32_t fileSize_ = 0;
    uint64_t position_ = 0;  // where the next read or write goes, as this object moved it
};
