// How the reader writes its outputs: each file made under a temporary name (".qza-N.part") in its
// own folder and renamed into place once its CRC has checked out, so that an existing file is only
// ever replaced by a complete, verified one, and nothing half-written is ever left under an entry's
// name (a failed write, a CRC failure, a stop or an interruption take the temporary file back).
// StagedOutputs is what a caller may choose about it; StagedOutput is one file on its way.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "ArchiveFormat.h"
#include "KolFile.h"
#include "platform_fs.h"

class StagedOutputs {
public:
    StagedOutputs() = default;
    virtual ~StagedOutputs() = default;
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    bool keepBroken = false;  // a file that fails its CRC check stays, under its own name

    // The system path of the temporary file being written, once it is made; empty once it is renamed
    // into place or removed. What an interruption that ends the program at once must take back.
    virtual void writingTo(const std::string& systemPath);
};

// One output on its way: made under a temporary name in its folder (which must stay open while
// this lives), written through file, then either put in place or discarded. Whichever way the entry
// ends, the file is closed, and a temporary file that was not put in place is removed.
class StagedOutput {
public:
    StagedOutput(StagedOutputs& outputs, const platform::Folder& folder, std::string leaf)
        : outputs_(outputs), folder_(folder), leaf_(std::move(leaf)) {}
    ~StagedOutput() { discard(); }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // A new file under a name nothing else has in the folder. False (systemError set) when none can
    // be made.
    bool create();
    // The entry's time and attributes through the open file, which is then renamed into place over
    // whatever file or link has its name (never a folder) and closed. False (systemError set) when
    // the file is not where it should be afterwards.
    bool commit(const ArchiveEntry& entry);
    // Closes and removes the temporary file, if it is still there.
    void discard();

    KolFile file;
    // Why create or commit failed: the system's own code (platform::lastSystemError).
    uint32_t systemError = 0;

private:
    bool fail();

    StagedOutputs& outputs_;
    const platform::Folder& folder_;
    std::string leaf_;
    std::string temporaryName_;  // empty once renamed into place or removed
};
