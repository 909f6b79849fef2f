// The folders that outputs go into below a destination: the destination opened once for the run,
// and each output's levels opened one by one from it, never through a link (see platform_fs.h).
// Only the innermost level stays open, for the next output, which mostly goes into the same folder;
// on Windows an open level keeps every folder above it from being renamed or removed.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform_fs.h"

class OutputFolders {
public:
    // destination: a system path, relative ones resolving against programFolder() (Paths.h). Nothing is opened
    // before the first reach.
    explicit OutputFolders(std::string destination) : destination_(std::move(destination)) {}
    ~OutputFolders() { close(); }
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    // The open folder for levels (UTF-8 names separated by '\', empty for the destination itself),
    // made where missing when make is set; the destination is made with its parents, a link there
    // followed, as the user chose it. Null when a level is missing (and not made), a link or no
    // folder. The folder stays open until the next reach or close.
    const platform::Folder* reach(const std::string& levels, bool make);
    void close();

private:
    std::string destination_;
    platform::Folder root_;   // the destination, open for the whole run once reached
    platform::Folder inner_;  // the innermost level of the last reach, when it was below root_
    std::string innerLevels_;
};

// An output's place below the destination: its folder levels and its own name (UTF-8, '\'
// separators), cut at the last '\'.
void splitOutputName(const std::string& name, std::string* levels, std::string* leaf);

// Bytes that may still be written below destination (a system path; relative ones resolving
// against programFolder()): the free space of the destination, or of the nearest folder above it that
// exists when it does not exist yet. False when that cannot be told.
bool freeSpaceBelow(const std::string& destination, uint64_t* bytes);
