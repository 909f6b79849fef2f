// What the caller chooses for loading a catalogue and restoring its entries, in one place: set before
// loadCatalog and extractAll, never changed by the reader (the tool's answer to a header password
// question fills in the password while the load runs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ExtractionEvents.h"
#include "StagedOutputs.h"

struct ExtractionOptions {
    bool verifyFileCrc = true;
    bool verifyCatalogCrc = true;
    bool passwordGiven = false;        // enciphered entry data may be restored, with password
    bool headerPasswordGiven = false;  // an enciphered header is opened with password, unasked
    std::string password;              // empty: the format's default pass phrase
    // A system path (UTF-8, '\' separators; see platform_fs.h).
    std::string destinationPath;
    int32_t archiveOffset = 0;         // where "QZA" begins in the archive's file
    bool testOnly = false;             // extractAll decodes and checks every entry, writes nothing
    // Empty: every entry is restored. Otherwise one flag per entry: 0 passes it by as an entry
    // skipped for existing would be (no folder, no file, no event), 1 restores it.
    std::vector<uint8_t> selected;
    // Not owned; told and asked what the run meets (see ExtractionEvents.h). Null: the defaults.
    ExtractionEvents* events = nullptr;
    // Not owned. What the caller chose about staged outputs; null: the defaults (a file that fails
    // its CRC check is removed, and nobody is told of temporary files).
    StagedOutputs* staging = nullptr;
    // Blocks decoded ahead of the one restored (ReadAhead.h), by the run itself, with this many
    // workers (0 and 1: interleaved on the caller's thread). False: every block read and decoded in
    // turn.
    bool readAhead = false;
    uint32_t workers = 0;
};
