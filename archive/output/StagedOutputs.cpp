// Outputs written under temporary names and renamed into place (see StagedOutputs.h).
#include "StagedOutputs.h"

namespace {

// How many temporary names are tried in one folder before giving up: more than any run leaves
// behind, since each is taken back when its file ends (and a killed run's when its name is wanted).
constexpr uint32_t kTemporaryNames = 1000;

// A name of the form ".qza-N.part" for a staged output.
std::string stagingName(uint32_t n) { return ".qza-" + std::to_string(n) + ".part"; }

}  // namespace

StagedOutputs::StagedOutputs() : begun_(platform::currentFileTime()) {}

void StagedOutputs::temporaryMade(const platform::Folder&, const std::string&, platform::FileHandle) {}

void StagedOutputs::temporaryGone() {}

bool StagedOutput::fail() {
    systemError = platform::lastSystemError();
    return false;
}

bool StagedOutput::create() {
    uint32_t cause = 0;
    for (uint32_t n = 1; n <= kTemporaryNames; ++n) {
        std::string name = stagingName(n);
        platform::FileHandle handle = platform::createNewFile(folder_, name);
        if (handle == platform::kInvalidHandle) {
            cause = platform::lastSystemError();
            if (platform::nodeKind(folder_, name) == platform::NodeKind::none) {
                systemError = cause;  // not taken, yet it cannot be made: the folder refuses
                return false;
            }
            // Left by a run that was killed: taken back, and its name used.
            if (platform::removeStaleFile(folder_, name, outputs_.begun())) {
                handle = platform::createNewFile(folder_, name);
            }
            if (handle == platform::kInvalidHandle) {
                continue;
            }
        }
        file.adopt(handle, name);
        temporaryName_ = std::move(name);
        outputs_.temporaryMade(folder_, temporaryName_, handle);
        return true;
    }
    outputs_.namesRanOut = true;
    systemError = cause;
    return false;
}

bool StagedOutput::commit(const ArchiveEntry& entry) {
    platform::setLastWriteTime(file.handle(), entry.lastWriteTime);
    // The permission bits first: the read-only attribute then takes the write bits away, as it does
    // for an archive that stores no bits.
    if (entry.reserved & qza::kEntryModeStored) {
        platform::setOpenFilePermissions(file.handle(), entry.reserved & qza::kEntryModeBits);
    }
    platform::setOpenFileAttributes(file.handle(), entry.attributes);
    return commit();
}

bool StagedOutput::commit() {
    if (!platform::renameNode(folder_, file.handle(), temporaryName_, leaf_)) {
        return fail();
    }
    temporaryName_.clear();
    outputs_.temporaryGone();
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
        outputs_.temporaryGone();
    }
}
