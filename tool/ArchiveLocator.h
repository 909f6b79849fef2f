// Where the archive starts inside a file: at 0 for a plain archive, or at the archiveStart that the
// stub record of a self-extractor made by this project carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "StubConfig.h"

// Why the path cannot hold an archive, seen before opening it: nothing there, a folder, a device,
// FIFO or socket, a link to nothing, an empty file. False (and *error untouched) for a file with
// bytes in it.
bool describeUnreadable(const std::string& systemPath, std::string* error);

// Finds the archive in the file at systemPath. A file beginning with "QZA" is read at 0; otherwise
// the first stub record whose archiveStart lies behind it and points at "QZA" gives the offset.
// On failure returns false with a one-line reason.
bool locateArchive(const std::string& systemPath, int32_t* offset, std::string* error);

// Reads a stub file whole and takes its archiveStart from its record. Refuses a stub without a
// record, with more than one, with archiveStart still 0 (an unfinished build) or inside the stub.
bool loadStub(const std::string& systemPath, std::vector<uint8_t>* stub, uint32_t* archiveStart,
              std::string* error);

// The settings of the self-extractor at systemPath whose archive starts at archiveOffset, from the
// configuration record in the bytes before the archive. Empty for a plain archive, and for a
// self-extractor whose stub has no record or an empty one. *windows: the stub is a Windows program.
StubConfigStatus readSelfExtractorConfig(const std::string& systemPath, int32_t archiveOffset, StubConfig* config,
                                         bool* windows);
