// Walking the PATH operands of "qza create" into WriterInput records.
#include "FileCollection.h"

#include <algorithm>

#include "EntrySelection.h"
#include "Paths.h"
#include "SjisText.h"
#include "Utf8.h"
#include "VisibleText.h"
#include "platform_fs.h"

namespace {

// An operand as messages show it: as typed, control bytes made visible, quoted.
std::string shownOperand(const std::string& nativePath) { return "'" + visibleText(nativePath) + "'"; }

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
    Collector(const CollectOptions& options, std::vector<WriterInput>* files, std::vector<std::string>* warnings,
              std::string* error)
        : options_(options), excluded_({}, options.excludes), files_(files), warnings_(warnings), error_(error) {}

    // name: the UTF-8 name the file is stored under. False on a failure that ends the walk at once.
    bool add(const std::string& systemPath, const std::string& name) {
        for (const std::string& excluded : options_.excludedSystemPaths) {
            if (systemPath == excluded) return true;
        }
        if (excluded_.excludes(name)) {
            ++excludedCount_;
            return true;
        }
        platform::PathFacts facts;
        if (!platform::examinePath(systemPath, &facts)) {
            *error_ = "cannot read " + quotedPath(systemPath);
            return false;
        }
        // Links are followed (the archive cannot hold a link) unless --no-follow asks to leave them.
        if (facts.isLink && options_.noFollow) return true;
        switch (facts.kind) {
        case platform::PathKind::dangling: return skip(systemPath, "a link to nothing");
        case platform::PathKind::loop: return skip(systemPath, "a link that leads back to itself");
        case platform::PathKind::special: return skip(systemPath, "not a file or folder (a FIFO, socket or device)");
        case platform::PathKind::folder: return addFolder(systemPath, name, facts);
        case platform::PathKind::file: break;
        }
        const platform::FileInfo& info = facts.info;
        WriterInput input;
        std::string refusal = storedName(name, &input);
        if (!refusal.empty()) {
            refusals_.push_back(Refusal{quotedPath(systemPath), refusal});
            return true;
        }
        if (info.size > kLargestFile) {
            *error_ = "cannot store " + quotedPath(systemPath) + ": 4 GiB or larger";
            return false;
        }
        input.sourcePath = systemPath;
        input.size = info.size;
        input.attributes = info.attributes;
        input.lastWriteTime = info.lastWriteTime;
        input.permissions = info.permissions;
        files_->push_back(input);
        return true;
    }

    // Files and folders that an --exclude pattern left out.
    size_t excludedCount() const { return excludedCount_; }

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
    // The name as the archive stores it: CP932 where CP932 can write it; else UTF-8, flagged, unless
    // only CP932 is wanted. Empty, or the reason it cannot be stored.
    std::string storedName(const std::string& utf8Name, WriterInput* input) const {
        input->utf8Name = !platform::cp932FromUtf8(utf8Name, &input->name);
        if (input->utf8Name) {
            if (options_.cp932Only || !utf8::isText(utf8Name)) return cp932Refusal(utf8Name);
            input->name = utf8Name;
        }
        return nameRefusal(input->name, input->utf8Name);
    }

    bool skip(const std::string& systemPath, const std::string& reason) {
        warnings_->push_back("skipped " + quotedPath(systemPath) + ": " + reason);
        return true;
    }

    bool addFolder(const std::string& systemPath, const std::string& name, const platform::PathFacts& facts) {
        // A folder that is already being walked further up was reached again through a link.
        for (const Ancestor& ancestor : ancestors_) {
            if (ancestor.volume == facts.volume && ancestor.fileId == facts.fileId) {
                return skip(systemPath, "a link to " + quotedPath(ancestor.systemPath) + ", a folder above it (a loop)");
            }
        }
        ancestors_.push_back(Ancestor{facts.volume, facts.fileId, systemPath});
        const bool walked = addMembers(systemPath, name);
        ancestors_.pop_back();
        return walked;
    }

    bool addMembers(const std::string& systemPath, const std::string& name) {
        std::vector<std::string> members;
        if (!platform::listDirectory(systemPath, &members)) {
            *error_ = "cannot read the folder " + quotedPath(systemPath);
            return false;
        }
        for (const std::string& member : members) {
            // Only POSIX names can hold it (so the path is shown with '/'); the archive, like a system
            // path, takes it for a separator.
            if (member.find('\\') != std::string::npos) {
                const std::string shown =
                    "'" + visibleText(platform::nativePathFromSystem(systemPath) + "/" + member) + "'";
                refusals_.push_back(Refusal{shown, "a backslash in its name, which the archive takes for a folder separator"});
                continue;
            }
            if (!add(systemPath + "\\" + member, name + "\\" + member)) return false;
        }
        return true;
    }

    struct Ancestor {
        uint64_t volume;
        uint64_t fileId;
        std::string systemPath;
    };

    const CollectOptions& options_;
    EntrySelection excluded_;
    std::vector<WriterInput>* files_;
    std::vector<std::string>* warnings_;
    std::string* error_;
    std::vector<Refusal> refusals_;
    std::vector<Ancestor> ancestors_;
    size_t excludedCount_ = 0;  // the folders being walked, from the operand down
};

// The name as Windows compares names: letters of either case are one (ASCII, Greek, Cyrillic and the
// full-width Latin letters, the ones CP932 can write in both cases).
std::string foldedCase(const WriterInput& input) {
    const std::string utf8Name = inputNameText(input);
    std::string folded;
    size_t position = 0;
    while (position < utf8Name.size()) {
        uint32_t c = 0;
        if (!utf8::decode(utf8Name, &position, &c)) return utf8Name;
        if ((c >= 'a' && c <= 'z') || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) ||
            (c >= 0xFF41 && c <= 0xFF5A)) {
            c -= 0x20;  // each of these alphabets keeps its capitals 0x20 below
        } else if (c == 0x451) {
            c = 0x401;
        }
        utf8::append(c, &folded);
    }
    return folded;
}

// Two operands may bring the same name (two folders with the same last name, or one operand given
// twice): the second would replace the first at extraction, so the archive is refused. Names that
// differ only in case are kept, with a warning: they replace each other on Windows only.
bool checkNameClashes(const std::vector<WriterInput>& files, std::string* error, std::vector<std::string>* warnings) {
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::string> folded(files.size());
    for (size_t i = 0; i < files.size(); ++i) folded[i] = foldedCase(files[i]);
    // Names equal when folded come together, and within them names equal byte for byte.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (folded[a] != folded[b]) return folded[a] < folded[b];
        return files[a].name != files[b].name ? files[a].name < files[b].name : a < b;
    });
    size_t clashes = 0;
    std::string first;
    for (size_t k = 1; k < order.size(); ++k) {
        const WriterInput& before = files[order[k - 1]];
        const WriterInput& input = files[order[k]];
        if (folded[order[k - 1]] != folded[order[k]]) continue;
        const std::string shownName = "'" + visibleText(inputNameText(input)) + "'";
        if (before.name == input.name) {
            if (clashes++ == 0) {
                first = quotedPath(before.sourcePath) + " and " + quotedPath(input.sourcePath) +
                        " would both be stored as " + shownName;
            }
        } else {
            warnings->push_back("'" + visibleText(inputNameText(before)) + "' and " + shownName +
                                " differ only in case: on Windows one replaces the other");
        }
    }
    if (clashes == 0) return true;
    *error = first;
    if (clashes > 1) *error += " (and " + std::to_string(clashes - 1) + " more names twice)";
    return false;
}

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

std::string nameRefusal(const std::string& name, bool utf8Name) {
    if (name.size() > qza::kMaxNameBytes) {
        return "its name in the archive is " + std::to_string(name.size()) + " bytes long in " +
               (utf8Name ? "UTF-8" : "CP932") + ", more than 255";
    }
    switch (qza::entryNameFault(name, utf8Name ? qza::kEntryUtf8Name : 0)) {
    case qza::NameFault::none: break;
    case qza::NameFault::empty: return "empty name";
    case qza::NameFault::notText: return "its name is no CP932 text";
    case qza::NameFault::notUtf8: return "its name holds bytes that are no UTF-8 text, so its characters are unknown";
    case qza::NameFault::controlByte: return "a control character in its name";
    case qza::NameFault::leavesDestination:
        return "an empty folder level, a '..' level, a colon or a '/' in its name, which would leave the destination";
    case qza::NameFault::deviceName: return "a level Windows takes for a device (CON, NUL, COM1...)";
    case qza::NameFault::trailingDotOrSpace: return "a level ending in a dot or a space, which Windows drops";
    case qza::NameFault::reservedCharacter: return "one of * ? \" < > | in its name, which Windows does not allow";
    }
    if (utf8Name && !qza::isSafeForPlainReaders(name)) {
        return "read as CP932, as readers of the plain format read it, its UTF-8 name would not be safe";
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
            return "its name holds '" + visibleText(character) + "' (" + codePointName(codePoint) +
                   "), which CP932 (Shift-JIS), the character set of the archive's names, cannot write";
        }
    }
    // Every character alone converts, but not the whole: not expected of CP932; still refused.
    return "CP932 (Shift-JIS), the character set of the archive's names, cannot write its name";
}

bool collectFiles(const std::vector<std::string>& nativePaths, const CollectOptions& options,
                  std::vector<WriterInput>* files, std::string* error, std::vector<std::string>* warnings) {
    files->clear();
    std::vector<std::string> ownWarnings;
    if (warnings == nullptr) warnings = &ownWarnings;
    warnings->clear();
    Collector collector(options, files, warnings, error);
    for (const std::string& nativePath : nativePaths) {
        std::string systemPath;
        if (!platform::systemPathFromNative(nativePath, &systemPath)) {
            *error = "cannot store " + shownOperand(nativePath) +
                     ": no usable path (a backslash inside a name, or too long)";
            return false;
        }
        platform::PathFacts facts;
        if (!platform::examinePath(systemPath, &facts)) {
            *error = "cannot read " + shownOperand(nativePath) + ": no such file or folder";
            return false;
        }
        std::string name = lastPathLevel(systemPath);
        if (name.empty()) {
            *error = "cannot store " + shownOperand(nativePath) + ": a drive or root has no name to store it under";
            return false;
        }
        if (!collector.add(systemPath, name)) return false;
    }
    if (!collector.finish()) return false;
    if (files->empty() && collector.excludedCount() != 0) {
        warnings->push_back("--exclude left out every file (" + std::to_string(collector.excludedCount()) +
                            " files and folders): the archive holds none");
    }
    return checkNameClashes(*files, error, warnings);
}
