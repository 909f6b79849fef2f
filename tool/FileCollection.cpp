// Walking the PATH operands of "qza create" into WriterInput records.
#include "FileCollection.h"

#include "SjisText.h"
#include "platform_fs.h"

namespace {

constexpr uint64_t kLargestFile = 0xFFFFFFFFull;  // sizes are 32-bit in the entry record

std::string shown(const std::string& systemPath) {
    return "'" + platform::nativePathFromSystem(systemPath) + "'";
}

class Collector {
public:
    Collector(const CollectOptions& options, std::vector<WriterInput>* files, std::string* error)
        : options_(options), files_(files), error_(error) {}

    bool add(const std::string& systemPath, const std::string& name) {
        if (!options_.excludedSystemPath.empty() && systemPath == options_.excludedSystemPath) return true;
        std::string refusal = nameRefusal(name);
        if (!refusal.empty()) {
            *error_ = "cannot store " + shown(systemPath) + ": " + refusal;
            return false;
        }
        platform::FileInfo info;
        if (!platform::statPath(systemPath, &info)) {
            *error_ = "cannot read " + shown(systemPath);
            return false;
        }
        if (info.isDirectory) return addFolder(systemPath, name);
        if (info.size > kLargestFile) {
            *error_ = "cannot store " + shown(systemPath) + ": 4 GiB or larger";
            return false;
        }
        WriterInput input;
        input.name = name;
        input.sourcePath = systemPath;
        input.size = info.size;
        input.attributes = info.attributes;
        input.lastWriteTime = info.lastWriteTime;
        files_->push_back(input);
        return true;
    }

private:
    bool addFolder(const std::string& systemPath, const std::string& name) {
        std::vector<std::string> members;
        std::string unconvertible;
        if (!platform::listDirectory(systemPath, &members, &unconvertible)) {
            if (!unconvertible.empty()) {
                *error_ = "cannot store '" + unconvertible +
                          "': its name cannot be written in CP932 (Shift-JIS)";
            } else {
                *error_ = "cannot read the folder " + shown(systemPath);
            }
            return false;
        }
        for (const std::string& member : members) {
            if (!add(systemPath + "\\" + member, name + "\\" + member)) return false;
        }
        return true;
    }

    const CollectOptions& options_;
    std::vector<WriterInput>* files_;
    std::string* error_;
};

}  // namespace

std::string lastPathLevel(const std::string& systemPath) {
    std::string path = systemPath;
    while (!path.empty() && findLastChar(path, '\\') == static_cast<int32_t>(path.size()) - 1) {
        path.pop_back();
    }
    int32_t separator = findLastChar(path, '\\');
    std::string level = separator < 0 ? path : path.substr(static_cast<size_t>(separator) + 1);
    // A drive ("Z:") is not a name.
    if (level.size() == 2 && level[1] == ':') return std::string();
    return level;
}

std::string nameRefusal(const std::string& name) {
    if (name.empty()) return "empty name";
    if (name.size() > 255) {
        return "its name in the archive is " + std::to_string(name.size()) +
               " bytes long in CP932, more than 255";
    }
    size_t levelStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        uint8_t byte = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        if (i < name.size() && isLeadByte(byte) && i + 1 < name.size()) {
            ++i;  // the trail byte may be 0x5C; it is part of the character
            continue;
        }
        if (i == name.size() || byte == '\\') {
            std::string level = name.substr(levelStart, i - levelStart);
            if (level.empty()) return "empty folder level in its name";
            if (level == "." || level == "..") return "'" + level + "' as a folder level";
            levelStart = i + 1;
            continue;
        }
        if (byte == ':') return "a colon in its name";
        if (byte == '/') return "a '/' in its name";
        if (byte < 0x20) return "a control character in its name";
    }
    return std::string();
}

bool collectFiles(const std::vector<std::string>& nativePaths, const CollectOptions& options,
                  std::vector<WriterInput>* files, std::string* error) {
    files->clear();
    Collector collector(options, files, error);
    for (const std::string& nativePath : nativePaths) {
        std::string systemPath;
        if (!platform::systemPathFromNative(nativePath, &systemPath)) {
            *error = "cannot store '" + nativePath +
                     "': its path cannot be written in CP932 (Shift-JIS) or is too long";
            return false;
        }
        platform::FileInfo info;
        if (!platform::statPath(systemPath, &info)) {
            *error = "cannot read '" + nativePath + "': no such file or folder";
            return false;
        }
        std::string name = lastPathLevel(systemPath);
        if (name.empty()) {
            *error = "cannot store '" + nativePath + "': a drive or root has no name to store it under";
            return false;
        }
        if (!collector.add(systemPath, name)) return false;
    }
    return true;
}
