// Start-up and the extraction run.
#include "ExtractionRun.h"

#include "ArchiveReader.h"
#include "EventTable.h"
#include "ReadAhead.h"
#include "Paths.h"
#include "ProgressBar.h"
#include "ShellTexts.h"
#include "StubRecord.h"
#include "platform_fs.h"
#include "platform_thread.h"

namespace {

// The command line as startStub parsed it; the defaults until then.
StubOptions options;

// Set by an event that fails the run while the reader goes on (a file's CRC error).
bool runFailed = false;

// A message box, or a line on the terminal; nothing at all when the command line asked for quiet.
void tell(const char* text) {
    if (!options.quiet) {
        platform::showMessage(text, platform::MessageButtons::ok);
    }
}

// The answer to the overwrite question: given on the command line, or asked; never yes unasked.
bool overwriteAllowed() {
    if (options.overwrite != OverwriteChoice::ask) {
        return options.overwrite == OverwriteChoice::yes;
    }
    return !options.quiet && platform::showMessage(kOverwriteQuestion, platform::MessageButtons::yesNo);
}

// One line per entry: its name as stored (CP932, as the platform shows texts).
std::string listingOf(const ArchiveReader& reader) {
    std::string text;
    for (size_t i = 0; i < reader.names.size(); ++i) {
        const std::string_view name = reader.names[i];
        text.append(name.data(), name.size());
        text.push_back('\n');
    }
    return text;
}

}  // namespace

int32_t onProgress(uint32_t done, uint32_t total) {
    barDone = done;
    barTotal = total;
    platform::drawBar();
    return 1;
}

int32_t onNotify(int32_t code, std::string text) {
    (void)text;
    const EventDecision decision = decideEvent(code);
    runFailed = runFailed || decision.runFails;
    if (decision.message != nullptr) {
        tell(decision.message);
    }
    return decision.answer;
}

namespace {

uint32_t decodeWorkers() {
    uint32_t workers = platform::logicalProcessors();
    if (workers > ReadAhead::kMaxWorkers) workers = ReadAhead::kMaxWorkers;
    const uint32_t cap = platform::workerCap();
    if (cap != 0 && workers > cap) workers = cap;
    return workers;
}

int32_t extractInto(const std::string& destination) {
    std::string archivePath;
    // A path the platform cannot hand over whole (too long for its buffer) is a failed run, not a
    // truncated path that might name some other file.
    if (!platform::executablePath(&archivePath)) {
        return exitFailed;
    }
    ArchiveReader reader;
    if (reader.allocateBuffers() == 0) {
        return exitFailed;
    }
    // Later blocks' stages 1 and 2 on every processor (within the limit); on one processor, or
    // when no thread starts, interleaved on this thread; without even a spare record buffer, in
    // turn. Every event, message and write stays on this thread either way.
    ReadAhead ahead(reader.workBuffers(), decodeWorkers());
    if (ahead.ready()) reader.blockAhead = &ahead;
    reader.passwordGiven = 0;
    reader.progressCallback = onProgress;
    reader.notifyCallback = onNotify;
    reader.setArchivePath(archivePath);
    reader.destinationPath = destination;
    reader.archiveOffset = int32_t(archiveStart());
    if (reader.loadCatalog() == 0) {
        return exitFailed;
    }
    if (options.mode == StubMode::list) {
        platform::showText(listingOf(reader), options.quiet);
        return exitDone;
    }
    if (options.mode == StubMode::test) {
        reader.testOnly = 1;
    } else if (reader.anyOutputExists() != 0 && !overwriteAllowed()) {
        return exitCancelled;
    }
    if (reader.extractAll() == 0) {
        return exitFailed;
    }
    reader.blockAhead = nullptr;
    reader.releaseBuffers();
    barDone = 0;
    platform::drawBar();
    return exitDone;
}

// The destination of an extraction: -o as given, the executable's own folder when quiet (the
// folder the question offers first), else the user's answer.
platform::Pick chooseFolder(std::string* destination) {
    if (options.destination != nullptr) {
        return platform::systemPathFromNative(*options.destination, destination) ? platform::Pick::chosen
                                                                                      : platform::Pick::failed;
    }
    if (options.quiet) {
        *destination = moduleFolder;
        return platform::Pick::chosen;
    }
    return platform::chooseDestination(moduleFolder, destination);
}

}  // namespace

int32_t runExtraction(std::string destination) {
    // Memory running out for a path or a name list ends the run as a failure the user is told of,
    // not through the silent end of the program.
    try {
        runFailed = false;
        return extractInto(destination);
    } catch (...) {
        return exitFailed;
    }
}

int32_t startStub(const platform::StartInfo& start) {
    try {
        const std::vector<std::string> arguments = platform::programArguments(start);
        if (!parseStubOptions(arguments, &options)) {
            tell(kUsage);
            return exitFailed;
        }
        if (options.mode == StubMode::help) {
            platform::showText(kUsage, options.quiet);
            return exitDone;
        }
        std::string executable;
        const bool havePath = platform::executablePath(&executable);
        if (havePath) {
            moduleFolder = folderOfPath(executable);
        }
        // A list needs no progress; a quiet run shows nothing at all.
        if (!options.quiet && options.mode != StubMode::list &&
            !platform::createProgressWindow(start, kWindowTitle, kBarWidth, kBarHeight)) {
            return exitFailed;
        }
        // Without its own path the program cannot find its archive: say so at once rather than
        // ask for a folder that would never be used.
        platform::Pick pick = havePath ? platform::Pick::chosen : platform::Pick::failed;
        std::string destination;
        if (havePath && options.mode == StubMode::extract) {
            pick = chooseFolder(&destination);
        }
        if (pick == platform::Pick::cancelled) {
            return exitCancelled;
        }
        const int32_t outcome = pick == platform::Pick::failed ? exitFailed : runExtraction(destination);
        if (outcome == exitFailed) {
            tell(kFailureMessage);
        }
        // A file's CRC error was told when it happened; the run went on, but it did not succeed.
        return outcome == exitDone && runFailed ? exitFailed : outcome;
    } catch (...) {
        // Any exception ends the program quietly, as a failure.
    }
    return exitFailed;
}
