// qza: creates, lists, tests and extracts QZA archives, and builds self-extractors.
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "platform_console.h"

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
