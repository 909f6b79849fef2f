// The staged way of writing outputs (see StagedOutputs.h): temporary names, and the checks that
// let a wrong password leave the destination as it was.
#include "StagedOutputs.h"

#include "ArchiveReader.h"

namespace {

// A name of the form ".qza-N.part" for a staged output.
std::string stagingName(uint32_t n) { return ".qza-" + std::to_string(n) + ".part"; }

}  // namespace

platform::FileHandle StagedOutputs::createTemporary(const platform::Folder& folder, std::string* name) {
    for (uint32_t n = 1; n <= 1000; ++n) {
        *name = stagingName(n);
        const platform::FileHandle handle = platform::createNewFile(folder, *name);
        if (handle != platform::kInvalidHandle) {
            return handle;
        }
        if (platform::nodeKind(folder, *name) == platform::NodeKind::none) {
            break;  // not taken, yet it cannot be made
        }
    }
    return platform::kInvalidHandle;
}

int32_t StagedOutputs::proveBeforeWriting(ArchiveReader& reader, const std::string& prefix, uint64_t solidBytes) {
    if (solidBytes != 0 && !reader.decodeFirstRecord(prefix)) {
        return 0;
    }
    return reader.formatVersion != 0 || reader.checkFirstEnciphered(prefix);
}

void StagedOutputs::writingTo(const std::string&) {}

// "QZA1": the data's first record decoded before the first output is made, and left in the
// block output for the entry that needs it. A record of enciphered data that does not decode is taken
// for a wrong password.
int32_t ArchiveReader::decodeFirstRecord(const std::string& prefix) {
    size_t first = 0;
    while (entries[first].size == 0) {
        ++first;
    }
    const bool enciphered = (entries[first].flags & qza::kEntryEnciphered) != 0;
    if (enciphered && !passwordGiven) {
        return 1;  // the entry itself reports the missing password
    }
    const BlockResult block = nextBlock();
    if (block.ok() && block.length != 0 && block.length <= qzf::kOutputBufferBytes) {
        blockRemaining = static_cast<int32_t>(block.length);
        blockPosition = 0;
        return 1;
    }
    failedBlock = blocksHandedOut_;
    blockError = block.ok() ? BlockError::corrupt : block.error;
    OutputPlace place;
    outputPathOf(first, prefix, &place);
    return fail(enciphered ? ReaderFailure::wrongPassword : ReaderFailure::dataDamaged, place.path);
}

// "QZA0": before anything is written, the first enciphered entry's first record is decoded
// (compressed) or its whole data checked against its CRC (stored); with a wrong password neither
// passes. Each entry is found and keyed anew when its turn comes, so nothing of this stays.
int32_t ArchiveReader::checkFirstEnciphered(const std::string& prefix) {
    int64_t consumed = 0;
    size_t index = 0;
    while (index < entries.size() && !(entries[index].flags & qza::kEntryEnciphered)) {
        consumed += entries[index].packedSize;
        ++index;
    }
    if (index == entries.size() || !passwordGiven || entries[index].size == 0) {
        return 1;
    }
    const ArchiveEntry& entry = entries[index];
    currentEntry_ = index;
    runningCrc = 0;
    if (!deliverStart(index, consumed)) {
        return 0;
    }
    bool good;
    if (entry.flags & qza::kEntryCompressed) {
        const BlockResult block = nextBlock();
        good = block.ok() && block.length != 0 && block.length <= entry.size;
        blocksHandedOut_ = 0;
    } else {
        good = copyStored(nullptr, entry.size) &&
               (!verifyFileCrc || !(entry.flags & qza::kEntryHasCrc) || runningCrc == entry.crc);
    }
    runningCrc = 0;
    if (good) {
        return 1;
    }
    OutputPlace place;
    outputPathOf(index, prefix, &place);
    return fail(ReaderFailure::wrongPassword, place.path);
}
