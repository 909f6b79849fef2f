// What the reader's last operation came to, for callers that explain failures to a user: the
// cause, the file or name it concerns, and the figures of the last run. Read-only to callers.
#pragma once
#include <cstdint>
#include <string>

#include "ArchiveFormat.h"
#include "BlockError.h"

enum class ReaderFailure {
    none,
    openFailed,        // the archive file cannot be opened
    notAnArchive,      // no "QZA" at archiveOffset (or a short head)
    headerTruncated,   // the header runs past the end of the file
    headerMalformed,   // sizes in the header do not fit together
    headerRefused,     // a header question (CatalogQuestion) was answered no, or could not be asked
    unsafeName,        // an entry name that cannot be restored safely (nameFault says why)
    dataDamaged,       // a block record failed (blockError, failedBlock); a short read of the data
    passwordMissing,   // an enciphered entry and no password (entryPasswordMissing)
    writeFailed,       // an output file could not be created or written (writeFailed; systemError)
    stopped,           // ExistingAnswer::stop to outputExists
    interrupted,       // keepGoing answered false
    wrongPassword,     // the first enciphered data does not decode before anything is written
    noBuffers,         // allocateBuffers was not called or failed
    noMemory,          // memory for the header or a path ran out
};

struct ReadOutcome {
    ReaderFailure failure = ReaderFailure::none;
    // What failed: the entry's name as text (UTF-8) for unsafeName, else the output path (system
    // path) or a short note.
    std::string detail;
    qza::NameFault nameFault = qza::NameFault::none;  // for unsafeName: what is wrong with the name
    uint32_t systemError = 0;  // for writeFailed: the system's own code (platform::lastSystemError), or 0
    uint32_t crcFailures = 0;  // files of the last extractAll whose contents failed their CRC check
    bool ranAhead = false;     // the last extractAll decoded its blocks ahead (options.readAhead, and ready)
    // For dataDamaged: the block's cause and its number among the records of the data area read by
    // the run, counting from 1 (0: the data failed outside a record, such as a stored entry cut short).
    BlockError blockError = BlockError::none;
    uint64_t failedBlock = 0;
    // Header questions of the last load: the header is enciphered and no password was given, or it
    // did not decipher with the one given; its CRC check failed. Set whatever the answer was.
    bool passwordDoubted = false;
    bool catalogCrcFailed = false;
};
