// Entry point of the windowed self-extractor: no arguments, no settings; everything is in startStub.
#include <windows.h>

#include "ExtractionRun.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    (void)previous;
    (void)commandLine;
    platform::StartInfo start;
    start.instance = instance;
    start.showCommand = showCommand;
    return startStub(start);
}
