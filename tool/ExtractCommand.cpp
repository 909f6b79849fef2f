// "qza test" (decode and check everything, write nothing) and "qza extract" (restore below a folder).
#include "Commands.h"
#include "EntryFormat.h"
#include "OutputFolders.h"
#include "Paths.h"
#include "ReaderSession.h"
#include "RunSummary.h"
#include "platform_console.h"
#include "platform_fs.h"

namespace {

int finishRun(ReaderSession& session, const char* done) {
    const Stopwatch stopwatch;
    if (!session.run()) return reportFailure(session.failureMessage());
    if (!session.crcFailures().empty()) {
        return reportFailure(std::to_string(session.crcFailures().size()) + " file(s) failed the CRC check");
    }
    std::string line = summaryLine(done, session.filesDone(), session.bytesDone(), stopwatch.seconds());
    if (session.filesLeft() != 0) line += "; " + groupedCount(session.filesLeft()) + " existing left as they were";
    reportSummary(line);
    return exitSuccess;
}

// Asks once whether existing files may be replaced. True for yes.
bool askOverwrite(const std::string& destination) {
    console::write(console::Stream::error,
                   "Some files exist already in " + quoted(destination) + ". Overwrite them? [y/N] ");
    std::string answer;
    if (!console::readLine(&answer, true)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

// Whether files can be made in the destination, or, while it is still to be made, in the nearest
// folder above it that exists, as the system judges it (permissions, a read-only file system, access
// lists) without anything being made. False with *message set, naming the cause: a file where a
// folder should be, a path longer than the system allows, the system's reason.
bool canWriteIn(const std::string& destination, const std::string& shown, std::string* message) {
    const std::string lead = "cannot write in " + quoted(shown) + ": ";
    std::string folder = destination;
    uint32_t firstCause = 0;
    platform::Folder open;
    while (!platform::openFolder(folder, &open)) {
        const uint32_t cause = platform::lastSystemError();
        if (folder == destination) firstCause = cause;
        platform::PathFacts facts;
        if (platform::examinePath(folder, &facts)) {
            *message = lead + (facts.kind == platform::PathKind::folder ? platform::systemErrorText(cause)
                                                                        : quotedPath(folder) + " is no folder");
            return false;
        }
        const std::string above = folderOfPath(folder);
        if (above == folder || above.empty()) {
            *message = lead + platform::systemErrorText(cause);
            return false;
        }
        folder = above;
    }
    bool writable = true;
    if (folder != destination && !platform::isMissingError(firstCause)) {
        // Not missing, yet not to be looked at: too long a path, most often.
        *message = lead + platform::systemErrorText(firstCause);
        writable = false;
    } else if (!platform::mayCreateIn(open)) {
        *message = lead + platform::systemErrorText(platform::lastSystemError());
        writable = false;
    }
    platform::closeFolder(&open);
    return writable;
}

// What the run restores against the free space of the destination, or of the nearest folder above
// it that exists. False with *message set when it cannot fit; a free space that cannot be told (a
// read-only file system among them) lets the run go on, to fail with the system's own reason.
bool roomFor(uint64_t bytes, const std::string& folder, const std::string& shown, std::string* message) {
    uint64_t free = 0;
    if (!freeSpaceBelow(folder, &free) || bytes <= free) return true;
    *message = "not enough room in " + quoted(shown) + ": the archive restores " + std::to_string(bytes) +
               " bytes and " + std::to_string(free) + " are free; nothing was extracted (--force tries anyway)";
    return false;
}

}  // namespace

int runTest(const CommandLine& commandLine) {
    ReaderSession session(commandLine);
    if (!session.open() || !session.select() || !session.dataReadable() || !session.ensureEntryPassword()) {
        return reportFailure(session.failureMessage());
    }
    session.testOnly();
    return finishRun(session, "tested");
}

int runExtract(const CommandLine& commandLine) {
    ReaderSession session(commandLine);
    if (!session.open() || !session.select() || !session.dataReadable()) {
        return reportFailure(session.failureMessage());
    }

    const std::string shownDestination = commandLine.destination.empty() ? "." : commandLine.destination;
    std::string destination;
    if (!platform::systemPathFromNative(shownDestination, &destination)) {
        return reportFailure("cannot use " + quoted(shownDestination) + " as the destination folder");
    }
    session.setDestination(destination);
    std::string refusal;
    if (!canWriteIn(destination, shownDestination, &refusal)) return reportFailure(refusal + "; nothing was extracted");
    if (!commandLine.force && !roomFor(session.selectedBytes(), destination, shownDestination, &refusal)) {
        return reportFailure(refusal);
    }
    if (!session.ensureEntryPassword()) return reportFailure(session.failureMessage());
    session.stageOutputs(commandLine.keepBroken);

    session.existing = commandLine.existing;
    if (commandLine.existing == ExistingFiles::ask) {
        // As the self-extractor does: one question before anything is written, then overwrite.
        session.existing = ExistingFiles::overwrite;
        if (session.anyOutputExists()) {
            if (!console::isTerminal(console::Stream::input)) {
                return reportFailure("some files exist already in " + quoted(shownDestination) +
                                     "; nothing was extracted (use --overwrite or --skip-existing)");
            }
            if (!askOverwrite(shownDestination)) {
                reportNote("nothing was extracted");
                return exitCancelled;
            }
        }
    }
    return finishRun(session, "restored");
}
