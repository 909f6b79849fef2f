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

// The command line as startStub parsed it; the defaults until then.
StubOptions options;
// What "qza sfx" set for this self-extractor (StubConfig.h); the defaults when nothing was set.
StubConfig settings;

// What the callbacks of the one run need and gather: the reader (for the details of its events)
// and the files that failed their CRC check, which fail the run although the reader goes on.
struct RunRecord {
    const ArchiveReader* reader = nullptr;
    std::vector<std::string> brokenFiles;  // output paths (system paths)
    bool failed = false;                   // an event failed the run (a header CRC error too)
};
RunRecord run;

// A message box, or a line on the terminal; nothing at all when the command line asked for quiet.
void tell(const std::string& text) {
    if (!options.quiet) {
        platform::showMessage(text, platform::MessageButtons::ok);
    }
}

// The answer to the overwrite question: given on the command line, or asked; never yes unasked.
bool overwriteAllowed() {
    if (options.overwrite != OverwriteChoice::ask) {
        return options.overwrite == OverwriteChoice::yes;
    }
    return !options.quiet && platform::showMessage(shellText(kOverwriteQuestion), platform::MessageButtons::yesNo);
}

// One line per entry: its name as stored, control bytes made visible, so no name can pass for two
// or act on a terminal.
std::vector<std::string> listingOf(const ArchiveReader& reader) {
    std::vector<std::string> lines;
    lines.reserve(reader.names.size());
    for (size_t i = 0; i < reader.names.size(); ++i) {
        lines.push_back(visibleText(reader.nameText(i)));
    }
    return lines;
}

}  // namespace

int32_t onProgress(uint32_t done, uint32_t total) {
    barDone = done;
    barTotal = total;
    platform::drawBar();
    return 1;
}

int32_t onNotify(int32_t code, std::string text) {
    const EventDecision decision = decideEvent(code);
    run.failed = run.failed || decision.runFails;
    if (code == notifyFileCrcError) {
        run.brokenFiles.push_back(text);
        if (!options.quiet) {
            platform::showFileMessage(shellText(decision.message) + "\n" + shownPath(text), run.brokenFiles.size() == 1);
        }
    } else if (code == notifyWriteFailed) {
        tell(writeFailureText(text, run.reader != nullptr ? run.reader->systemError : 0));
    } else if (decision.message != nullptr) {
        tell(shellText(decision.message));
    }
    return decision.answer;
}

int32_t onKeepGoing() {
    return platform::keepGoing() ? 1 : 0;
}

namespace {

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
RunOutcome ended(const ArchiveReader& reader, bool readerFailed) {
    RunOutcome outcome;
    if (readerFailed && reader.failure == ReaderFailure::interrupted) {
        outcome.exitCode = exitCancelled;
        return outcome;
    }
    if (readerFailed) {
        outcome.details = readerFailureText(reader);
    }
    if (!run.brokenFiles.empty()) {
        outcome.details += (outcome.details.empty() ? "" : "\n") + brokenFilesText(run.brokenFiles);
    }
    outcome.exitCode = readerFailed || run.failed ? exitFailed : exitDone;
    return outcome;
}

RunOutcome extractInto(const std::string& destination) {
    std::string archivePath;
    // A path the platform cannot hand over whole (too long for its buffer) is a failed run, not a
    // truncated path that might name some other file.
    if (!platform::executablePath(&archivePath)) {
        return failed(std::string());
    }
    ArchiveReader reader;
    run.reader = &reader;
    if (reader.allocateBuffers() == 0) {
        return failed(shellText(kNoMemoryMessage));
    }
    // Later blocks' stages 1 and 2 on every processor (within the limit); on one processor, or
    // when no thread starts, interleaved on this thread; without even a spare record buffer, in
    // turn. Every event, message and write stays on this thread either way. Declared after the
    // reader, whose buffers it reads, so that it ends first.
    ReadAhead ahead(reader.workBuffers(), decodeWorkers());
    if (ahead.ready()) reader.blockAhead = &ahead;
    reader.passwordGiven = 0;
    reader.progressCallback = onProgress;
    reader.notifyCallback = onNotify;
    reader.keepGoingCallback = onKeepGoing;
    reader.setArchivePath(archivePath);
    reader.destinationPath = destination;
    reader.archiveOffset = int32_t(archiveStart());
    if (reader.loadCatalog() == 0) {
        return failed(readerFailureText(reader));
    }
    if (options.mode == StubMode::list) {
        // What would run afterwards is said after the names, apart from them.
        const std::string note = settings.programPlace == ProgramPlace::none || options.quiet
                                     ? std::string()
                                     : shellText(kRunsAfterLabel) + programDescription(settings, options.programArguments);
        platform::showList(listingOf(reader), windowTitle(settings), options.quiet, note);
        return RunOutcome();
    }
    if (options.mode == StubMode::test) {
        reader.testOnly = 1;
    } else {
        // Nothing is written, nor asked, when what the run would write cannot fit.
        uint64_t free = 0;
        const uint64_t needed = reader.selectedBytes();
        if (freeSpaceBelow(destination, &free) && needed > free) {
            return failed(noRoomText(destination, needed, free));
        }
        if (reader.anyOutputExists() != 0 && !overwriteAllowed()) {
            RunOutcome declined;
            declined.exitCode = exitCancelled;
            return declined;
        }
    }
    const bool readerFailed = reader.extractAll() == 0;
    const RunOutcome outcome = ended(reader, readerFailed);
    if (outcome.exitCode == exitDone) {
        barDone = 0;
        platform::drawBar();
    }
    return outcome;
}

// The destination of an extraction: -o as given; else the folder the settings name (the
// executable's own without one), taken as it is when quiet or set so, else offered first to the
// user, whose answer it is. A setting that names no folder here fails with *failure saying why.
platform::Pick chooseFolder(std::string* destination, std::string* failure) {
    if (options.destination != nullptr) {
        return platform::systemPathFromNative(*options.destination, destination) ? platform::Pick::chosen
                                                                                      : platform::Pick::failed;
    }
    std::string offered = moduleFolder;
    if (!settings.destination.empty() &&
        !settingFolder(settings, platform::pathStyle(), platform::environmentVariable, moduleFolder, &offered,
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
int32_t runProgramAfter(const std::string& destination) {
    std::string program = programBelow(settings, destination);
    uint32_t systemError = 0;
    int32_t exitCode = exitFailed;
    platform::closeProgressWindow();
    std::vector<std::string> arguments = settings.programArguments;
    arguments.insert(arguments.end(), options.programArguments.begin(), options.programArguments.end());
    const bool found = settings.programPlace != ProgramPlace::systemPath ||
                       platform::findProgram(settings.program, &program, &systemError);
    if (found && platform::runProgram(program, arguments, destination, &exitCode, &systemError)) {
        return exitCode;
    }
    const std::string shown = settings.programPlace == ProgramPlace::systemPath && !found ? visibleText(program)
                                                                                          : shownPath(program);
    tell(shellText(kRunFailedMessage) + "\n" + shown + "\n" + platform::systemErrorText(systemError));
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

}  // namespace

RunOutcome runExtraction(std::string destination) {
    // Memory running out for a path or a name list ends the run as a failure the user is told of,
    // not through the silent end of the program.
    try {
        run = RunRecord();
        RunOutcome outcome = extractInto(destination);
        run.reader = nullptr;
        return outcome;
    } catch (...) {
        run.reader = nullptr;
        return failed(shellText(kNoMemoryMessage));
    }
}

int32_t startStub(const platform::StartInfo& start) {
    try {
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
            tell(shellText(kFailureMessage) + "\n" + shellText(kSettingsDamagedMessage));
            return exitFailed;
        }
        platform::watchStopRequests();
        std::string executable;
        const bool havePath = platform::executablePath(&executable);
        if (havePath) {
            moduleFolder = folderOfPath(executable);
        }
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
            pick = chooseFolder(&destination, &pickFailure);
        }
        if (pick == platform::Pick::cancelled) {
            return stoppedExitCode(exitCancelled);
        }
        const RunOutcome outcome = pick == platform::Pick::failed ? failed(pickFailure) : runExtraction(destination);
        const int32_t exitCode = stoppedExitCode(outcome.exitCode);
        if (exitCode == exitFailed) {
            tell(shellText(kFailureMessage) + (outcome.details.empty() ? "" : "\n" + outcome.details));
        }
        // Only after a whole, successful extraction, never one tested, listed, stopped or failed.
        if (exitCode == exitDone && options.mode == StubMode::extract && programToRun && !options.skipProgram) {
            return runProgramAfter(destination);
        }
        return exitCode;
    } catch (...) {
        // Any exception ends the program quietly, as a failure.
    }
    return exitFailed;
}
