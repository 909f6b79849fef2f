// The self-extractor's start-up sequence and its one extraction run, the same on every platform:
// window, destination, the reader with the shell's two callbacks, the overwrite question, messages.
#pragma once
#include <cstdint>
#include <string>

#include "StubOptions.h"
#include "platform_ui.h"

// The process exit codes, so that a script or installer can tell what happened.
enum StubExit : int32_t {
    exitDone = 0,       // every entry restored (tested, listed), or the archive was empty
    exitCancelled = 1,  // the folder question cancelled, or the overwrite question answered no
    exitFailed = 2,     // the run failed (its message was shown), a CRC error included
};

// The whole program after the entry point: reads the command line, sets moduleFolder, shows the
// window, asks for the destination, runs the extraction and shows the failure message when it
// fails. Catches every exception. Returns the exit code.
int32_t startStub(const platform::StartInfo& start);

// One run over the archive appended to the running executable, by the command line's mode: restore into
// destination (a system path, used exactly as given), test, or list. exitDone when it finished
// (some file may have failed its CRC check, which startStub turns into exitFailed), exitCancelled
// when the user declined to overwrite, exitFailed when it stopped. Shows no failure message itself.
int32_t runExtraction(std::string destination);

// The reader's callbacks: onProgress stores the values and repaints the bar (answer 1, ignored);
// onNotify answers by the event table, showing its message first, and never looks at the text.
int32_t onProgress(uint32_t done, uint32_t total);
int32_t onNotify(int32_t code, std::string text);
