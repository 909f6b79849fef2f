// Entry point of the windowed self-extractor: everything is in startStub, which reads the wide
// command line itself (the ANSI one given here would lose the characters CP932 cannot write).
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
