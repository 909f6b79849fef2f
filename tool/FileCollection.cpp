// Walking the PATH operands of "qza create" into WriterInput records.
#include "FileCollection.h"

#include "Paths.h"
#include "SjisText.h"
#include "Utf8.h"
#include "platform_fs.h"

namespace {

constexpr uint64_t kLargestFile = 0xFFFFFFFFull;  // sizes are 32-bit in the entry record
constexpr size_t kRefusalsShown = 10;

struct Refusal {
    std::string shownPath;  // quoted, as messages show paths
    std::string reason;
};

// "U+00E9": four hex digits at least, as characters are named.
std::string codePointName(uint32_t codePoint) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (uint32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
        digits.insert(digits.begin(), kHex[rest & 0xF]);
    }
    return "U+" + digits;
}

class Collector {
public:
    Collector(const CollectOptions& options, std::vector<WriterInput>* files, std::string* error)
        : options_(options), files_(files), error_(error) {}

    // name: the UTF-8 name the file is stored under. False on a failure that ends the walk at once.
    bool add(const std::string& systemPath, const std::string& name) {
        if (!options_.excludedSystemPath.empty() && systemPath == options_.excludedSystemPath) return true;
        platform::FileInfo info;
        if (!platform::statPath(systemPath, &info)) {
            *error_ = "cannot read " + quotedPath(systemPath);
            return false;
        }
        if (info.isDirectory) return addFolder(systemPath, name);
        std::string cp932;
        std::string refusal = cp932Refusal(name);
        if (refusal.empty()) {
            platform::cp932FromUtf8(name, &cp932);
            refusal = nameRefusal(cp932);
        }
        if (!refusal.empty()) {
            refusals_.push_back(Refusal{quotedPath(systemPath), refusal});
            return true;
        }
        if (info.size > kLargestFile) {
            *error_ = "cannot store " + quotedPath(systemPath) + ": 4 GiB or larger";
            return false;
        }
        WriterInput input;
        input.name = cp932;
        input.sourcePath = systemPath;
        input.size = info.size;
        input.attributes = info.attributes;
        input.lastWriteTime = info.lastWriteTime;
        files_->push_back(input);
        return true;
    }

    // False, with *error set, when some names could not be stored.
    bool finish() {
        if (refusals_.empty()) return true;
        if (refusals_.size() == 1) {
            *error_ = "cannot store " + refusals_[0].shownPath + ": " + refusals_[0].reason;
            return false;
        }
        *error_ = "cannot store " + std::to_string(refusals_.size()) + " files whose names the archive cannot hold";
        if (refusals_.size() > kRefusalsShown) *error_ += " (the first " + std::to_string(kRefusalsShown) + " below)";
        for (size_t i = 0; i < refusals_.size() && i < kRefusalsShown; ++i) {
            *error_ += "\n  " + refusals_[i].shownPath + ": " + refusals_[i].reason;
        }
        return false;
    }

private:
    bool addFolder(const std::string& systemPath, const std::string& name) {
        std::vector<std::string> members;
        if (!platform::listDirectory(systemPath, &members)) {
            *error_ = "cannot read the folder " + quotedPath(systemPath);
            return false;
        }
        for (const std::string& member : members) {
            // Only POSIX names can hold it (so the path is shown with '/'); the archive, like a system
            // path, takes it for a separator.
            if (member.find('\\') != std::string::npos) {
                const std::string shown = "'" + platform::nativePathFromSystem(systemPath) + "/" + member + "'";
                refusals_.push_back(Refusal{shown, "a backslash in its name, which the archive takes for a folder separator"});
                continue;
            }
            if (!add(systemPath + "\\" + member, name + "\\" + member)) return false;
        }
        return true;
    }

    const CollectOptions& options_;
    std::vector<WriterInput>* files_;
    std::string* error_;
    std::vector<Refusal> refusals_;
};

}  // namespace

std::string lastPathLevel(const std::string& systemPath) {
    std::string path = systemPath;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    const int32_t separator = lastSeparator(path);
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

std::string cp932Refusal(const std::string& utf8Name) {
    std::string cp932;
    if (platform::cp932FromUtf8(utf8Name, &cp932)) return std::string();
    size_t position = 0;
    while (position < utf8Name.size()) {
        const size_t start = position;
        uint32_t codePoint = 0;
        if (!utf8::decode(utf8Name, &position, &codePoint)) {
            return "its name holds bytes that are no UTF-8 text, so its characters are unknown";
        }
        const std::string character = utf8Name.substr(start, position - start);
        if (!platform::cp932FromUtf8(character, &cp932)) {
            return "its name holds '" + character + "' (" + codePointName(codePoint) +
                   "), which CP932 (Shift-JIS), the character set of the archive's names, cannot write";
        }
    }
    // Every character alone converts, but not the whole: not expected of CP932; still refused.
    return "CP932 (Shift-JIS), the character set of the archive's names, cannot write its name";
}

bool collectFiles(const std::vector<std::string>& nativePaths, const CollectOptions& options,
                  std::vector<WriterInput>* files, std::string* error) {
    files->clear();
    Collector collector(options, files, error);
    for (const std::string& nativePath : nativePaths) {
        std::string systemPath;
        if (!platform::systemPathFromNative(nativePath, &systemPath)) {
            *error = "cannot store '" + nativePath + "': no usable path (a backslash inside a name, or too long)";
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
    return collector.finish();
}
