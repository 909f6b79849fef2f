// The forms of qza's messages: errors and notes on standard error, names and summaries on
// standard output, each shown or not as -q and -v ask.
#include "Commands.h"
#include "platform_console.h"

namespace {

Verbosity currentVerbosity = Verbosity::normal;

}  // namespace

void setVerbosity(Verbosity wanted) { currentVerbosity = wanted; }

Verbosity verbosity() { return currentVerbosity; }

void reportError(const std::string& message) { console::write(console::Stream::error, "qza: " + message + "\n"); }

int reportFailure(const std::string& message) {
    reportError(message);
    return exitFailure;
}

void reportNote(const std::string& message) {
    if (currentVerbosity == Verbosity::quiet) return;
    console::write(console::Stream::error, "qza: " + message + "\n");
}

void reportVerbose(const std::string& line) {
    if (currentVerbosity == Verbosity::verbose) console::write(console::Stream::output, line + "\n");
}

void reportSummary(const std::string& line) {
    if (currentVerbosity != Verbosity::quiet) console::write(console::Stream::output, line + "\n");
}
