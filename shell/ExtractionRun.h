// The self-extractor's start-up sequence and its one extraction run, the same on every platform:
// window, destination, the reader with the shell's two callbacks, the overwrite question, messages.
#pragma once
#include <cstdint>
#include <string>

#include "platform_ui.h"

// The whole program after the entry point: sets moduleFolder, shows the window, asks for the
// destination, runs the extraction and shows the failure message when it fails. Catches every
// exception. Returns the exit code, which is 0 on every path.
int32_t startStub(const platform::StartInfo& start);

// One extraction of the archive appended to the running executable into destination (a system
// path, used exactly as given). 1 when it finished or the user declined to overwrite, 0 when it failed.
int32_t runExtraction(std::string destination);

// The reader's callbacks: onProgress stores the values and repaints the bar (answer 1, ignored);
// onNotify answers by the event table, showing its message first, and never looks at the text.
int32_t onProgress(uint32_t done, uint32_t total);
int32_t onNotify(int32_t code, std::string text);
