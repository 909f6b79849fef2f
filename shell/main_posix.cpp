// Entry point of the console self-extractor: no arguments, no settings; everything is in startStub.
#include "ExtractionRun.h"

int main() {
    return startStub(platform::StartInfo());
}
