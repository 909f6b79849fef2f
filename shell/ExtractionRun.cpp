// Start-up and the extraction run.
#include "ExtractionRun.h"

#include "ArchiveReader.h"
#include "EventTable.h"
#include "FailureReport.h"
#include "OutputFolders.h"
#include "Paths.h"
#include "ProductSettings.h"
#include "ProgressBar.h"
#include "ReadAhead.h"
#include "ShellTexts.h"
#include "StubRecord.h"
#include "VisibleText.h"
#include "platform_fs.h"
#include "platform_thread.h"

namespace {

// What the program was started with: the command line as startStub parsed it (the defaults until
// then), and what "qza sfx" set for this self-extractor (StubConfig.h; the defaults when unset).
struct Stub {
    StubOptions options;
    StubConfig settings;
};

// A message box, or a line on the terminal; nothing at all when the command line asked for quiet.
void tell(const StubOptions& options, const std::string& text) {
    if (!options.quiet) {
        platform::showMessage(text, platform::MessageButtons::ok);
    }
}

// The answer to the overwrite question: given on the command line, or asked; never yes unasked.
bool overwriteAllowed(const StubOptions& options) {
    if (options.overwrite != OverwriteChoice::ask) {
        return options.overwrite == OverwriteChoice::yes;
    }
    return !options.quiet && platform::showMessage(shellText(kOverwriteQuestion), platform::MessageButtons::yesNo);
}

// One line per entry: its name as stored, control bytes made visible, so no name can pass for two
// or act on a terminal.
std::vector<std::string> listingOf(const ArchiveReader& reader) {
    std::vector<std::string> lines;
    lines.reserve(reader.catalog().names.size());
    for (size_t i = 0; i < reader.catalog().names.size(); ++i) {
        lines.push_back(visibleText(reader.catalog().nameText(i)));
    }
    return lines;
}

// The reader's events answered by the event table, its messages shown first (naming the file they
// concern); the progress goes to the bar, and the window tells whether the user asked to stop. It
// gathers the files that failed their CRC check, which fail the run although the reader goes on.
class ShellEvents : public ExtractionEvents {
public:
    explicit ShellEvents(const StubOptions& options) : options_(options) {}

    bool catalogGoOn(CatalogQuestion question) override {
        switch (question) {
        case CatalogQuestion::unknownVersion: return !decide(ReaderEvent::unknownVersion).refuses;
        case CatalogQuestion::passwordNeeded: return !decide(ReaderEvent::passwordNeeded).refuses;
        case CatalogQuestion::wrongPassword: return !decide(ReaderEvent::wrongPassword).refuses;
        case CatalogQuestion::crcFailed: return !decide(ReaderEvent::catalogCrcFailed).refuses;
        }
        return false;
    }
    void entryStarting(size_t, const std::string&) override { decide(ReaderEvent::entryStarting); }
    ExistingAnswer outputExists(size_t, const std::string&) override {
        return decide(ReaderEvent::outputExists).refuses ? ExistingAnswer::skip : ExistingAnswer::overwrite;
    }
    void fileCrcFailed(size_t, const std::string& outputPath) override {
        const EventDecision decision = decideEvent(ReaderEvent::fileCrcFailed);
        failed_ = failed_ || decision.runFails;
        brokenFiles_.push_back(outputPath);
        if (!options_.quiet) {
            platform::showFileMessage(shellText(decision.message) + "\n" + shownPath(outputPath),
                                      brokenFiles_.size() == 1);
        }
    }
    void writeFailed(size_t, const std::string& outputPath, uint32_t systemError) override {
        failed_ = failed_ || decideEvent(ReaderEvent::writeFailed).runFails;
        tell(options_, writeFailureText(outputPath, systemError));
    }
    void entryPasswordMissing(size_t) override { decide(ReaderEvent::entryPasswordMissing); }
    void progress(uint32_t done, uint32_t total) override { platform::drawBar(done, total); }
    bool keepGoing() override { return platform::keepGoing(); }

    const std::vector<std::string>& brokenFiles() const { return brokenFiles_; }  // output paths
    bool failed() const { return failed_; }  // an event failed the run (a header CRC error too)

private:
    EventDecision decide(ReaderEvent event) {
        const EventDecision decision = decideEvent(event);
        failed_ = failed_ || decision.runFails;
        if (decision.message != nullptr) {
            tell(options_, shellText(decision.message));
        }
        return decision;
    }

    const StubOptions& options_;
    std::vector<std::string> brokenFiles_;
    bool failed_ = false;
};

uint32_t decodeWorkers() {
    uint32_t workers = platform::logicalProcessors();
    if (workers > ReadAhead::kMaxWorkers) workers = ReadAhead::kMaxWorkers;
    const uint32_t cap = platform::workerCap();
    if (cap != 0 && workers > cap) workers = cap;
    return workers;
}

RunOutcome failed(std::string details) {
    RunOutcome outcome;
    outcome.exitCode = exitFailed;
    outcome.details = std::move(details);
    return outcome;
}

// What a run that the reader ended ends with: stopped by the user, or failed with its reasons, the
// files that failed their CRC check among them.
RunOutcome ended(const ArchiveReader& reader, const ShellEvents& events, bool readerFailed) {
    RunOutcome outcome;
    if (readerFailed && reader.outcome().failure == ReaderFailure::interrupted) {
        outcome.exitCode = exitCancelled;
        return outcome;
    }
    if (readerFailed) {
        outcome.details = readerFailureText(reader.outcome(), reader.archivePath());
    }
    if (!events.brokenFiles().empty()) {
        outcome.details += (outcome.details.empty() ? "" : "\n") + brokenFilesText(events.brokenFiles());
    }
    outcome.exitCode = readerFailed || events.failed() ? exitFailed : exitDone;
    return outcome;
}

RunOutcome extractInto(const Stub& stub, const std::string& destination) {
    const StubOptions& options = stub.options;
    std::string archivePath;
    // A path the platform cannot hand over whole (too long for its buffer) is a failed run, not a
    // truncated path that might name some other file.
    if (!platform::executablePath(&archivePath)) {
        return failed(std::string());
    }
    ArchiveReader reader;
    if (reader.allocateBuffers() == 0) {
        return failed(shellText(kNoMemoryMessage));
    }
    // Later blocks' stages 1 and 2 on every processor (within the limit); on one processor, or
    // when no thread starts, interleaved on this thread; without even a spare record buffer, in
    // turn. Every event, message and write stays on this thread either way.
    reader.options.readAhead = true;
    reader.options.workers = decodeWorkers();
    reader.options.passwordGiven = 0;
    ShellEvents events(options);
    reader.options.events = &events;
    reader.setArchivePath(archivePath);
    reader.options.destinationPath = destination;
    reader.options.archiveOffset = int32_t(archiveStart());
    if (reader.loadCatalog() == 0) {
        return failed(readerFailureText(reader.outcome(), reader.archivePath()));
    }
    if (options.mode == StubMode::list) {
        // What would run afterwards is said after the names, apart from them.
        const StubConfig& settings = stub.settings;
        const std::string note = settings.programPlace == ProgramPlace::none || options.quiet
                                     ? std::string()
                                     : shellText(kRunsAfterLabel) + programDescription(settings, options.programArguments);
        platform::showList(listingOf(reader), windowTitle(settings), options.quiet, note);
        return RunOutcome();
    }
    if (options.mode == StubMode::test) {
        reader.options.testOnly = 1;
    } else {
        // Nothing is written, nor asked, when what the run would write cannot fit.
        uint64_t free = 0;
        const uint64_t needed = reader.selectedBytes();
        if (freeSpaceBelow(destination, &free) && needed > free) {
            return failed(noRoomText(destination, needed, free));
        }
        if (reader.anyOutputExists() != 0 && !overwriteAllowed(options)) {
            RunOutcome declined;
            declined.exitCode = exitCancelled;
            return declined;
        }
    }
    const bool readerFailed = reader.extractAll() == 0;
    const RunOutcome outcome = ended(reader, events, readerFailed);
    if (outcome.exitCode == exitDone) {
        platform::drawBar(0, 0);
    }
    return outcome;
}

// The destination of an extraction: -o as given; else the folder the settings name (the
// executable's own without one), taken as it is when quiet or set so, else offered first to the
// user, whose answer it is. A setting that names no folder here fails with *failure saying why.
platform::Pick chooseFolder(const Stub& stub, std::string* destination, std::string* failure) {
    const StubOptions& options = stub.options;
    const StubConfig& settings = stub.settings;
    if (options.destination != nullptr) {
        return platform::systemPathFromNative(*options.destination, destination) ? platform::Pick::chosen
                                                                                      : platform::Pick::failed;
    }
    std::string offered = programFolder();
    if (!settings.destination.empty() &&
        !settingFolder(settings, platform::pathStyle(), platform::environmentVariable, programFolder(), &offered,
                       failure)) {
        return platform::Pick::failed;
    }
    if (options.quiet || !settings.askFolder) {
        *destination = offered;
        return platform::Pick::chosen;
    }
    return platform::chooseDestination(offered, destination);
}

// Runs the program the settings name, in the destination, once every file is in place; its exit
// code is the program's. One that cannot be started is a failure, said in a message of its own.
int32_t runProgramAfter(const Stub& stub, const std::string& destination) {
    const StubConfig& settings = stub.settings;
    std::string program = programBelow(settings, destination);
    uint32_t systemError = 0;
    int32_t exitCode = exitFailed;
    platform::closeProgressWindow();
    std::vector<std::string> arguments = settings.programArguments;
    arguments.insert(arguments.end(), stub.options.programArguments.begin(), stub.options.programArguments.end());
    const bool found = settings.programPlace != ProgramPlace::systemPath ||
                       platform::findProgram(settings.program, &program, &systemError);
    if (found && platform::runProgram(program, arguments, destination, &exitCode, &systemError)) {
        return exitCode;
    }
    const std::string shown = settings.programPlace == ProgramPlace::systemPath && !found ? visibleText(program)
                                                                                          : shownPath(program);
    tell(stub.options, shellText(kRunFailedMessage) + "\n" + shown + "\n" + platform::systemErrorText(systemError));
    return exitFailed;
}

// The exit code of a program whose user asked it to stop, whatever the run was doing then.
int32_t stoppedExitCode(int32_t otherwise) {
    switch (platform::stopRequest()) {
    case platform::StopRequest::signal: return exitInterrupted + platform::stopSignal();
    case platform::StopRequest::user: return exitCancelled;
    case platform::StopRequest::none: break;
    }
    return otherwise;
}

// One run over the archive appended to the running executable, by the command line's mode: restore
// into destination (a system path, used exactly as given), test, or list. Shows no failure message
// itself.
RunOutcome runExtraction(const Stub& stub, const std::string& destination) {
    // Memory running out for a path or a name list ends the run as a failure the user is told of,
    // not through the silent end of the program.
    try {
        return extractInto(stub, destination);
    } catch (...) {
        return failed(shellText(kNoMemoryMessage));
    }
}

}  // namespace

int32_t startStub(const platform::StartInfo& start) {
    try {
        Stub stub;
        StubOptions& options = stub.options;
        StubConfig& settings = stub.settings;
        const StubConfigStatus configStatus = ownStubConfig(&settings);
        setShellLanguage(settings.language);
        const bool programToRun = settings.programPlace != ProgramPlace::none;
        const std::vector<std::string> arguments = platform::programArguments(start);
        if (!parseStubOptions(arguments, programToRun, &options)) {
            platform::showUsage(usageText(settings), false, options.quiet);
            return exitFailed;
        }
        if (options.mode == StubMode::help) {
            platform::showUsage(usageText(settings), true, options.quiet);
            return exitDone;
        }
        // Settings that cannot be read are never half used: nothing runs, nothing is restored.
        if (configStatus == StubConfigStatus::damaged || configStatus == StubConfigStatus::unsupported) {
            tell(options, shellText(kFailureMessage) + "\n" + shellText(kSettingsDamagedMessage));
            return exitFailed;
        }
        platform::watchStopRequests();
        // Found here, before any worker starts, and the base of every relative path from now on.
        const bool havePath = !programFolder().empty();
        // A list needs no progress; a quiet run shows nothing at all.
        if (!options.quiet && options.mode != StubMode::list &&
            !platform::createProgressWindow(start, windowTitle(settings), kBarWidth, kBarHeight, !settings.isDefault())) {
            return exitFailed;
        }
        // Without its own path the program cannot find its archive: say so at once rather than
        // ask for a folder that would never be used.
        platform::Pick pick = havePath ? platform::Pick::chosen : platform::Pick::failed;
        std::string destination;
        std::string pickFailure;
        if (havePath && options.mode == StubMode::extract) {
            pick = chooseFolder(stub, &destination, &pickFailure);
        }
        if (pick == platform::Pick::cancelled) {
            return stoppedExitCode(exitCancelled);
        }
        const RunOutcome outcome = pick == platform::Pick::failed ? failed(pickFailure) : runExtraction(stub, destination);
        const int32_t exitCode = stoppedExitCode(outcome.exitCode);
        if (exitCode == exitFailed) {
            tell(options, shellText(kFailureMessage) + (outcome.details.empty() ? "" : "\n" + outcome.details));
        }
        // Only after a whole, successful extraction, never one tested, listed, stopped or failed.
        if (exitCode == exitDone && options.mode == StubMode::extract && programToRun && !options.skipProgram) {
            return runProgramAfter(stub, destination);
        }
        return exitCode;
    } catch (...) {
        // Any exception ends the program quietly, as a failure.
    }
    return exitFailed;
}
