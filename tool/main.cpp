// qza: creates, lists, tests and extracts QZA archives, and builds self-extractors.
#include <new>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "platform_console.h"

namespace {

int runCommand(const CommandLine& commandLine) {
    switch (commandLine.verb) {
    case Verb::help:
        console::write(console::Stream::output,
                       commandLine.helpVerb == Verb::none ? usageText() : verbHelpText(commandLine.helpVerb));
        return exitSuccess;
    case Verb::version: console::write(console::Stream::output, versionText()); return exitSuccess;
    case Verb::list: return runList(commandLine);
    case Verb::create: return runCreate(commandLine);
    case Verb::test: return runTest(commandLine);
    case Verb::extract: return runExtract(commandLine);
    case Verb::sfx: return runSfx(commandLine);
    case Verb::none: break;
    }
    console::write(console::Stream::error, usageText());
    return exitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = console::programArguments(argc, argv);
    CommandLine commandLine;
    std::string error;
    if (!parseCommandLine(arguments, &commandLine, &error)) {
        console::write(console::Stream::error, "qza: " + error + "\n" + usageHint(commandLine) + "\n");
        return exitFailure;
    }
    setVerbosity(commandLine.verbosity);
    console::watchInterruption();
    // Memory running out anywhere is a failure like any other: the objects of the run are undone on
    // the way out (a temporary file is taken back), and the program says so.
    try {
        return runCommand(commandLine);
    } catch (const std::bad_alloc&) {
        return reportFailure("not enough memory");
    }
}
