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

int32_t onProgress(uint32_t done, uint32_t total) {
    barDone = done;
    barTotal = total;
    platform::drawBar();
    return 1;
}

int32_t onNotify(int32_t code, std::string text) {
    (void)text;
    const EventDecision decision = decideEvent(code);
    if (decision.message != nullptr) {
        platform::showMessage(decision.message, platform::MessageButtons::ok);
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
        return 0;
    }
    ArchiveReader reader;
    if (reader.allocateBuffers() == 0) {
        return 0;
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
        return 0;
    }
    if (reader.anyOutputExists() != 0 &&
        !platform::showMessage(kOverwriteQuestion, platform::MessageButtons::yesNo)) {
        return 1;
    }
    if (reader.extractAll() == 0) {
        return 0;
    }
    reader.blockAhead = nullptr;
    reader.releaseBuffers();
    barDone = 0;
    platform::drawBar();
    return 1;
}

}  // namespace

int32_t runExtraction(std::string destination) {
    // Memory running out for a path or a name list ends the run as a failure the user is told of,
    // not through the silent end of the program.
    try {
        return extractInto(destination);
    } catch (...) {
        return 0;
    }
}

int32_t startStub(const platform::StartInfo& start) {
    try {
        std::string executable;
        const bool havePath = platform::executablePath(&executable);
        if (havePath) {
            moduleFolder = folderOfPath(executable);
        }
        if (!platform::createProgressWindow(start, kWindowTitle, kBarWidth, kBarHeight)) {
            return 0;
        }
        // Without its own path the program cannot find its archive: say so at once rather than
        // ask for a folder that would never be used.
        if (!havePath) {
            platform::showMessage(kFailureMessage, platform::MessageButtons::ok);
            return 0;
        }
        std::string destination;
        const platform::Pick pick = platform::chooseDestination(moduleFolder, &destination);
        if (pick == platform::Pick::cancelled) {
            return 0;
        }
        if (pick == platform::Pick::failed || runExtraction(destination) == 0) {
            platform::showMessage(kFailureMessage, platform::MessageButtons::ok);
        }
    } catch (...) {
        // Any exception ends the program quietly, with the same exit code as every other path.
    }
    return 0;
}
