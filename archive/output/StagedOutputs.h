// How outputs are written, the reader's files and the archives qza makes alike: each file made afresh
// under a temporary name (".qza-N.part") in its own folder and renamed into place once complete (the
// reader's once its CRC has checked out), so that an existing file or link is only ever replaced by
// a complete one, never written through, and nothing half-written is ever left under a real name (a
// failed write, a CRC failure, a stop or an interruption take the temporary file back).
// StagedOutputs is what a caller may choose about it; StagedOutput is one file on its way.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "ArchiveFormat.h"
#include "SystemFile.h"
#include "platform_fs.h"

class StagedOutputs {
public:
    StagedOutputs();
    virtual ~StagedOutputs() = default;
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    bool keepBroken = false;  // a file that fails its CRC check stays, under its own name
    // Set when a temporary file could not be made because every temporary name in its folder was
    // taken (by files that are in use, or that are not this run's to remove).
    bool namesRanOut = false;

    // A temporary file was made: its folder (open while the file is written), its name there and the
    // open file. What an interruption that ends the program at once must take back.
    virtual void temporaryMade(const platform::Folder& folder, const std::string& name, platform::FileHandle file);
    // The temporary file last made is gone: renamed into place or removed.
    virtual void temporaryGone();

    // When the outputs were begun (FILETIME): a temporary file last written before it, that nobody
    // has open for writing, is what a run that was killed left behind, and is removed when its name
    // is wanted.
    uint64_t begun() const { return begun_; }

private:
    uint64_t begun_;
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

    // A new file under a name nothing else has in the folder; a temporary file that a killed run left
    // at such a name is removed first (see StagedOutputs::begun). False (systemError set, and
    // namesRanOut when every name was taken) when none can be made.
    bool create();
    // The file renamed into place over whatever file or link has its name (never a folder) and
    // closed. False (systemError set) when the file is not where it should be afterwards.
    bool commit();
    // The same with the entry's time and attributes, set through the open file first.
    bool commit(const ArchiveEntry& entry);
    // Closes and removes the temporary file, if it is still there.
    void discard();
    // The temporary file's name in its folder; empty before create and once it is gone.
    const std::string& temporaryName() const { return temporaryName_; }

    SystemFile file;
    // Why create or commit failed: the system's own code (platform::lastSystemError).
    uint32_t systemError = 0;

private:
    bool fail();

    StagedOutputs& outputs_;
    const platform::Folder& folder_;
    std::string leaf_;
    std::string temporaryName_;  // empty once renamed into place or removed
};
