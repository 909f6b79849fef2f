// Outputs written under temporary names and renamed into place (see StagedOutputs.h).
#include "StagedOutputs.h"

namespace {

// How many temporary names are tried in one folder before giving up: more than any run leaves
// behind, since each is taken back when its file ends.
constexpr uint32_t kTemporaryNames = 1000;

// A name of the form ".qza-N.part" for a staged output.
std::string temporaryName(uint32_t n) { return ".qza-" + std::to_string(n) + ".part"; }

}  // namespace

void StagedOutputs::writingTo(const std::string&) {}

bool StagedOutput::fail() {
    systemError = platform::lastSystemError();
    return false;
}

bool StagedOutput::create() {
    for (uint32_t n = 1; n <= kTemporaryNames; ++n) {
        std::string name = temporaryName(n);
        const platform::FileHandle handle = platform::createNewFile(folder_, name);
        if (handle != platform::kInvalidHandle) {
            file.adopt(handle, name);
            temporaryName_ = std::move(name);
            outputs_.writingTo(platform::memberPath(folder_, temporaryName_));
            return true;
        }
        const uint32_t cause = platform::lastSystemError();
        if (platform::nodeKind(folder_, name) == platform::NodeKind::none) {
            systemError = cause;  // not taken, yet it cannot be made: the folder refuses
            return false;
        }
    }
    return fail();
}

bool StagedOutput::commit(const ArchiveEntry& entry) {
    platform::setLastWriteTime(file.handle(), entry.lastWriteTime);
    // The permission bits first: the read-only attribute then takes the write bits away, as it does
    // for an archive that stores no bits.
    if (entry.reserved & qza::kEntryModeStored) {
        platform::setOpenFilePermissions(file.handle(), entry.reserved & qza::kEntryModeBits);
    }
    platform::setOpenFileAttributes(file.handle(), entry.attributes);
    if (!platform::renameNode(folder_, file.handle(), temporaryName_, leaf_)) {
        return fail();
    }
    temporaryName_.clear();
    outputs_.writingTo(std::string());
    file.close();
    // An open file outlives a folder removed under it: every write and even the rename succeeded,
    // yet the file is gone.
    if (platform::nodeKind(folder_, leaf_) != platform::NodeKind::file) {
        return fail();
    }
    return true;
}

void StagedOutput::discard() {
    file.close();
    if (!temporaryName_.empty()) {
        platform::removeNode(folder_, temporaryName_);
        temporaryName_.clear();
        outputs_.writingTo(std::string());
    }
}
