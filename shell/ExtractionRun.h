// The self-extractor's start-up sequence and its one extraction run, the same on every platform:
// window, destination, the reader with the shell's answers to its events, the room check, the overwrite
// question, and the messages that name what failed.
#pragma once
#include <cstdint>
#include <string>

#include "StubOptions.h"
#include "platform_ui.h"

// The process exit codes, so that a script or installer can tell what happened; qza's reading
// verbs give the same.
enum StubExit : int32_t {
    exitDone = 0,         // every entry restored (tested, listed), or the archive was empty
    exitCancelled = 1,    // the folder question cancelled, overwriting declined, or stopped by the user
    exitFailed = 2,       // the run failed (its message was shown), a file's CRC error included
    exitInterrupted = 128,  // plus the signal's number: 130 for Ctrl-C
};

// The whole program after the entry point: reads the command line, finds the program's folder, shows the
// window, asks for the destination, runs the extraction and shows the failure message when it
// fails. Catches every exception. Returns the exit code.
int32_t startStub(const platform::StartInfo& start);

// What one run ended with: its exit code and, for a failure, the lines that say what failed (UTF-8,
// below the failure message's first line).
struct RunOutcome {
    int32_t exitCode = exitDone;
    std::string details;
};
