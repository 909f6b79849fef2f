// Path functions: the program's own folder, resolution against it, existence and folder creation.
#include "Paths.h"

#include <algorithm>

#include "platform_fs.h"

int32_t lastSeparator(const std::string& systemPath) {
    for (size_t i = systemPath.size(); i > 0; --i) {
        if (systemPath[i - 1] == '\\') {
            return int32_t(i - 1);
        }
    }
    return -1;
}

std::string folderOfPath(const std::string& executablePath) {
    const int32_t k = lastSeparator(executablePath);
    return k < 0 ? executablePath : executablePath.substr(0, size_t(k));
}

const std::string& programFolder() {
    static const std::string folder = [] {
        std::string executable;
        return platform::executablePath(&executable) ? folderOfPath(executable) : std::string();
    }();
    return folder;
}

std::string makeAbsolutePath(const std::string& path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        return path;
    }
    if (path.find(':') != std::string::npos) {
        return path;
    }
    return programFolder() + '\\' + path;
}

bool isPathBelow(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), path.begin())) {
        return false;
    }
    // A volume's root (\Device\HarddiskVolume1\ as a final path) ends in its separator; any other
    // folder is followed by one.
    if (folder.back() == '\\') {
        return true;
    }
    return path[folder.size()] == '\\' && path.size() > folder.size() + 1;
}

int32_t pathExists(const std::string& path) {
    return platform::pathExists(makeAbsolutePath(path)) ? 1 : 0;
}

int32_t createDirectories(const std::string& path) {
    const std::string absolute = makeAbsolutePath(path);
    const uint32_t attributes = platform::fileAttributes(absolute);
    if (attributes != platform::kNoAttributes) {
        return (attributes & platform::kAttributeDirectory) ? 1 : 0;
    }
    if (platform::makeDirectory(absolute)) {
        return 1;
    }
    // Parents are made on the way back up the recursion; the cut is taken on the path as given, so
    // the recursion ends at the first level that exists (a bare drive counts as an existing folder).
    const int32_t k = lastSeparator(path);
    if (k < 0) {
        return 0;
    }
    createDirectories(path.substr(0, size_t(k)));
    return platform::makeDirectory(absolute) ? 1 : 0;
}
