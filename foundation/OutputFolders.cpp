// Opening the levels below a destination one by one from its open folder.
#include "OutputFolders.h"

#include "Paths.h"

void splitOutputName(const std::string& name, std::string* levels, std::string* leaf) {
    const int32_t separator = lastSeparator(name);
    *levels = separator < 0 ? std::string() : name.substr(0, size_t(separator));
    *leaf = name.substr(size_t(separator + 1));
}

bool freeSpaceBelow(const std::string& destination, uint64_t* bytes) {
    std::string folder = makeAbsolutePath(destination);
    while (!platform::freeSpace(folder, bytes)) {
        // Only a folder that is not there yet sends the question up a level.
        if (platform::pathExists(folder)) {
            return false;
        }
        const std::string above = folderOfPath(folder);
        if (above == folder || above.empty()) {
            return false;
        }
        folder = above;
    }
    return true;
}

void OutputFolders::close() {
    platform::closeFolder(&inner_);
    platform::closeFolder(&root_);
}

const platform::Folder* OutputFolders::reach(const std::string& levels, bool make) {
    if (root_.handle == platform::kInvalidHandle) {
        const std::string absolute = makeAbsolutePath(destination_);
        if (!platform::openFolder(absolute, &root_) &&
            (!make || !createDirectories(destination_) || !platform::openFolder(absolute, &root_))) {
            return nullptr;
        }
    }
    if (levels.empty()) {
        return &root_;
    }
    if (inner_.handle != platform::kInvalidHandle && levels == innerLevels_) {
        return &inner_;
    }
    platform::closeFolder(&inner_);
    size_t start = 0;
    while (start <= levels.size()) {
        size_t end = levels.find('\\', start);
        if (end == std::string::npos) end = levels.size();
        platform::Folder next;
        const platform::Folder& parent = start == 0 ? root_ : inner_;
        if (!platform::openSubfolder(parent, levels.substr(start, end - start), make, &next)) {
            platform::closeFolder(&inner_);
            return nullptr;
        }
        // The level below is open: the one above may go (see the header for Windows).
        platform::closeFolder(&inner_);
        inner_ = std::move(next);
        start = end + 1;
    }
    innerLevels_ = levels;
    return &inner_;
}
