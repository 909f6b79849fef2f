// The forms of qza's messages: errors and notes on standard error, names and summaries on
// standard output (unless it carries an archive), each shown or not as -q and -v ask.
#include "Commands.h"
#include "VisibleText.h"
#include "platform_console.h"

namespace {

Verbosity currentVerbosity = Verbosity::normal;
console::Stream linesTo = console::Stream::output;

}  // namespace

void setVerbosity(Verbosity wanted) { currentVerbosity = wanted; }

Verbosity verbosity() { return currentVerbosity; }

void keepStandardOutputForData() { linesTo = console::Stream::error; }

std::string quoted(const std::string& text) { return "'" + visibleText(text) + "'"; }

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
    if (currentVerbosity == Verbosity::verbose) console::write(linesTo, visibleText(line) + "\n");
}

void reportSummary(const std::string& line) {
    if (currentVerbosity != Verbosity::quiet) console::write(linesTo, line + "\n");
}
