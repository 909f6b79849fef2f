// Entry point of the console self-extractor: its arguments go to startStub, which does everything.
#include "ExtractionRun.h"

int main(int argc, char** argv) {
    platform::StartInfo start;
    start.argumentCount = argc;
    start.arguments = argv;
    return startStub(start);
}
