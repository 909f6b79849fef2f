// The shared work of "qza create" and "qza sfx": check where the archive goes, gather the files,
// settle the password, write.
#include "ArchiveBuild.h"

#include <algorithm>
#include <memory>

#include "ArchiveWriter.h"
#include "Commands.h"
#include "FileCollection.h"
#include "InterruptibleOutputs.h"
#include "LittleEndian.h"
#include "Paths.h"
#include "PasswordSource.h"
#include "PeImage.h"
#include "RunSummary.h"
#include "SfxConfig.h"
#include "SolidOrder.h"
#include "TerminalProgress.h"
#include "platform_console.h"
#include "platform_fs.h"
#include "platform_thread.h"

namespace {

constexpr uint32_t kCopyBytes = 1 << 20;

// The password for enciphering: from the file, or asked twice on the terminal; with neither, the
// format's default pass phrase (empty), which is said on standard error.
bool choosePassword(const CommandLine& commandLine, std::string* password, std::string* error) {
    if (!commandLine.passwordFile.empty()) return readPasswordFile(commandLine.passwordFile, password, error);
    if (!console::isTerminal(console::Stream::input)) {
        reportNote("no password given: enciphering with the format's default pass phrase");
        password->clear();
        return true;
    }
    std::string again;
    if (!promptPassword("Password (empty for the default pass phrase): ", password) ||
        !promptPassword("Password again: ", &again)) {
        *error = "no password was typed";
        return false;
    }
    if (*password != again) {
        *error = "the two passwords differ";
        return false;
    }
    return true;
}

// -v: the name of each file as the writer reaches it, told by how many input bytes it has read.
class NameTeller {
public:
    explicit NameTeller(const std::vector<WriterInput>& inputs) : inputs_(inputs) {}
    void reached(uint64_t done) {
        while (next_ < inputs_.size() && startOfNext_ <= done) {
            reportVerbose(platform::nativePathFromSystem(platform::readableFromCp932(inputs_[next_].name)));
            startOfNext_ += inputs_[next_++].size;
        }
    }
    void finish() { reached(UINT64_MAX); }

private:
    const std::vector<WriterInput>& inputs_;
    size_t next_ = 0;
    uint64_t startOfNext_ = 0;
};

// The image checksum of a Windows self-extractor made for a product, over the whole file as the
// system computes it (a signing tool computes it again over the signed file): read back from the
// open file and written into its field there.
bool writeImageChecksum(platform::FileHandle file, uint32_t field) {
    uint64_t size = 0;
    if (!platform::fileSize(file, &size) || !platform::seekFile(file, 0)) return false;
    PeChecksum checksum(field);
    std::vector<uint8_t> chunk(kCopyBytes);
    for (uint64_t done = 0; done < size;) {
        const uint32_t got = platform::readFile(file, chunk.data(), uint32_t(std::min<uint64_t>(kCopyBytes, size - done)));
        if (got == 0) return false;
        checksum.add(chunk.data(), got);
        done += got;
    }
    uint8_t value[4];
    storeLE32(value, checksum.value());
    return platform::seekFile(file, field) && platform::writeFile(file, value, 4) == 4;
}

// Where the archive goes: the file named on the command line, or standard output ("-"). Either way
// it is written into a temporary file made afresh (StagedOutputs.h), in the archive's own folder or
// in the folder for temporary files: the header, written last, comes first in the archive.
class ArchiveTarget {
public:
    explicit ArchiveTarget(const CommandLine& commandLine) : commandLine_(commandLine) {}
    ~ArchiveTarget() {
        output_.reset();
        platform::closeFolder(&folder_);
    }
    ArchiveTarget(const ArchiveTarget&) = delete;
    ArchiveTarget& operator=(const ArchiveTarget&) = delete;

    // Everything that can be known before the files are gathered: that the archive's path can hold
    // a file (nothing but a file or a link is replaced), that its folder is there, that no operand
    // is the archive itself; then the temporary file is made. False with *error set.
    bool open(std::string* error);
    SystemFile& file() { return output_->file; }
    // System paths that must not go into the archive: the archive and its temporary file.
    std::vector<std::string> ownPaths() const;
    // Puts the complete archive in place (executable for a self-extractor), or copies it to standard
    // output. False with *error set.
    bool finish(bool executable, uint64_t* archiveBytes, std::string* error);

private:
    bool openFileTarget(std::string* error);
    bool openStandardOutput(std::string* error);
    bool makeTemporaryFile(const std::string& shownTarget, std::string* error);
    bool copyToStandardOutput(std::string* error);

    const CommandLine& commandLine_;
    bool toStandardOutput_ = false;
    std::string archivePath_;  // system path; empty for standard output
    platform::Folder folder_;
    InterruptibleOutputs outputs_;
    std::unique_ptr<StagedOutput> output_;
};

bool ArchiveTarget::open(std::string* error) {
    toStandardOutput_ = commandLine_.archive == "-";
    return toStandardOutput_ ? openStandardOutput(error) : openFileTarget(error);
}

bool ArchiveTarget::openStandardOutput(std::string* error) {
    if (console::isTerminal(console::Stream::output)) {
        *error = "standard output is a terminal: an archive is no text to show (redirect it to a file or a pipe)";
        return false;
    }
    const std::string temporary = console::temporaryFolder();
    if (temporary.empty() || !platform::openFolder(temporary, &folder_)) {
        const std::string shown = temporary.empty() ? std::string() : quotedPath(temporary) + " ";
        *error = "cannot open the folder for temporary files " + shown +
                 "in which the archive for standard output is built: " +
                 platform::systemErrorText(platform::lastSystemError());
        return false;
    }
    keepStandardOutputForData();
    return makeTemporaryFile("the archive for standard output", error);
}

bool ArchiveTarget::openFileTarget(std::string* error) {
    const std::string shown = quoted(commandLine_.archive);
    if (!platform::systemPathFromNative(commandLine_.archive, &archivePath_)) {
        *error = "cannot write " + shown + ": no usable path (a backslash inside a name, or too long)";
        return false;
    }
    platform::PathFacts archive;
    const bool exists = platform::examinePath(archivePath_, &archive);
    if (exists && archive.kind == platform::PathKind::folder) {
        *error = shown + " is a folder: the archive's file name comes first, then what to store (qza " +
                 verbName(commandLine_.verb) + " ARCHIVE PATH...)";
        return false;
    }
    if (exists && archive.kind == platform::PathKind::special && !archive.isLink) {
        *error = shown + " is a device, FIFO or socket, which the archive would replace (use '-' for standard output)";
        return false;
    }
    for (const std::string& operand : commandLine_.paths) {
        std::string systemPath;
        platform::PathFacts facts;
        if (!platform::systemPathFromNative(operand, &systemPath)) continue;
        const bool same = systemPath == archivePath_ ||
                          (exists && archive.kind == platform::PathKind::file &&
                           platform::examinePath(systemPath, &facts) && facts.kind == platform::PathKind::file &&
                           facts.volume == archive.volume && facts.fileId == archive.fileId);
        if (same) {
            *error = quoted(operand) + " is the archive being written: it cannot be stored in itself";
            return false;
        }
    }
    const std::string folder = folderOfPath(archivePath_);
    if (!platform::openFolder(folder, &folder_)) {
        const uint32_t cause = platform::lastSystemError();
        platform::PathFacts facts;
        if (platform::examinePath(folder, &facts) && facts.kind != platform::PathKind::folder) {
            *error = "cannot write " + shown + ": " + quotedPath(folder) + " is no folder";
        } else if (platform::isMissingError(cause)) {
            *error = "cannot write " + shown + ": its folder " + quotedPath(folder) + " does not exist";
        } else {
            *error = "cannot write " + shown + ": " + platform::systemErrorText(cause);
        }
        return false;
    }
    return makeTemporaryFile(shown, error);
}

bool ArchiveTarget::makeTemporaryFile(const std::string& shownTarget, std::string* error) {
    const int32_t separator = lastSeparator(archivePath_);
    const std::string leaf = separator < 0 ? std::string() : archivePath_.substr(size_t(separator) + 1);
    output_.reset(new StagedOutput(outputs_, folder_, leaf));
    if (output_->create()) return true;
    if (outputs_.namesRanOut) {
        *error = "cannot write " + shownTarget + ": every temporary name from .qza-1.part to .qza-1000.part in " +
                 quotedPath(folder_.path) + " is taken";
    } else {
        *error = "cannot write " + shownTarget + ": cannot make a file in " + quotedPath(folder_.path) + ": " +
                 platform::systemErrorText(output_->systemError);
    }
    return false;
}

std::vector<std::string> ArchiveTarget::ownPaths() const {
    std::vector<std::string> paths;
    if (!archivePath_.empty()) paths.push_back(archivePath_);
    if (output_ && !output_->temporaryName().empty()) {
        paths.push_back(platform::memberPath(folder_, output_->temporaryName()));
    }
    return paths;
}

bool ArchiveTarget::finish(bool executable, uint64_t* archiveBytes, std::string* error) {
    if (!platform::fileSize(file().handle(), archiveBytes)) *archiveBytes = 0;
    if (toStandardOutput_) {
        const bool copied = copyToStandardOutput(error);
        output_->discard();
        return copied;
    }
    if (executable && !console::makeExecutable(file().handle())) {
        reportNote("cannot mark " + quoted(commandLine_.archive) + " executable");
    }
    if (!output_->commit()) {
        *error = "cannot put the archive in place as " + quoted(commandLine_.archive) + ": " +
                 platform::systemErrorText(output_->systemError) + "; no archive was written";
        return false;
    }
    return true;
}

bool ArchiveTarget::copyToStandardOutput(std::string* error) {
    std::vector<uint8_t> buffer(kCopyBytes);
    if (!platform::seekFile(file().handle(), 0)) {
        *error = "cannot read back the archive for standard output: " +
                 platform::systemErrorText(platform::lastSystemError());
        return false;
    }
    for (;;) {
        const uint32_t got = platform::readFile(file().handle(), buffer.data(), kCopyBytes);
        if (got == 0) return true;
        if (!console::writeBytes(buffer.data(), got)) {
            *error = "cannot write the archive to standard output: " +
                     platform::systemErrorText(platform::lastSystemError());
            return false;
        }
    }
}

}  // namespace

int buildArchive(const CommandLine& commandLine, const StubImage* stub) {
    const Stopwatch stopwatch;
    std::string error;
    ArchiveTarget target(commandLine);
    if (!target.open(&error)) return reportFailure(error + "; no archive was written");

    WriterOptions options;
    options.formatVersion = commandLine.formatVersion;
    options.compress = !commandLine.store;
    options.encipherHeader = commandLine.encryptHeader;
    options.encipherData = commandLine.encryptData;
    options.threads = commandLine.threads;
    options.level = commandLine.level;
    if (options.threads == 0) {
        options.threads = static_cast<int32_t>(platform::logicalProcessors());
    }
    if (commandLine.encryptHeader || commandLine.encryptData) {
        if (!choosePassword(commandLine, &options.password, &error)) return reportFailure(error);
    } else if (!commandLine.passwordFile.empty()) {
        reportNote("--password-file is not used without --encrypt-header or --encrypt-data");
    }

    std::vector<WriterInput> inputs;
    CollectOptions collect;
    collect.excludedSystemPaths = target.ownPaths();
    collect.noFollow = commandLine.noFollow;
    collect.cp932Only = commandLine.cp932Only;
    collect.excludes = commandLine.excludes;
    std::vector<std::string> warnings;
    if (!collectFiles(commandLine.paths, collect, &inputs, &error, &warnings)) {
        // The outcome closes the first line; a list of refused files follows it.
        const size_t lineEnd = error.find('\n');
        error.insert(lineEnd == std::string::npos ? error.size() : lineEnd, "; no archive was written");
        return reportFailure(error);
    }
    for (const std::string& warning : warnings) reportNote(warning);
    if (stub != nullptr) {
        std::string note;
        if (!checkStoredProgram(stub->config, stub->style, inputs, &error, &note)) {
            return reportFailure(error + "; no self-extractor was written");
        }
        if (!note.empty()) reportNote(note);
    }
    // Only a solid stream gains from the order; each entry of a "QZA0" archive is coded by itself.
    if (commandLine.formatVersion == 1 && !commandLine.pathOrder) orderByKind(&inputs);

    ArchiveWriter writer(options);
    TerminalProgress progress(console::isTerminal(console::Stream::error) && verbosity() == Verbosity::normal);
    NameTeller names(inputs);
    const bool verbose = verbosity() == Verbosity::verbose;
    writer.setProgress([&](uint64_t done, uint64_t total) {
        if (verbose) names.reached(done);
        progress.update(done, total);
    });
    const int32_t written = stub == nullptr
                                ? writer.writeToFile(target.file(), 0, inputs)
                                : writer.writeToFile(target.file(), stub->bytes, stub->archiveStart, inputs);
    progress.finish();
    if (!written) return reportFailure(writer.errorMessage() + "; no archive was written");
    if (stub != nullptr && stub->checksumField != 0 && !writeImageChecksum(target.file().handle(), stub->checksumField)) {
        return reportFailure("cannot write the image checksum into the self-extractor: " +
                             platform::systemErrorText(platform::lastSystemError()) + "; no archive was written");
    }
    if (verbose) names.finish();
    uint64_t archiveBytes = 0;
    if (!target.finish(stub != nullptr, &archiveBytes, &error)) return reportFailure(error);
    uint64_t bytes = 0;
    for (const WriterInput& input : inputs) bytes += input.size;
    reportSummary(summaryLine("archived", inputs.size(), bytes, stopwatch.seconds()) + " into " +
                  shownSize(archiveBytes));
    if (!warnings.empty()) {
        reportNote("archived with warnings");
        return exitWarnings;
    }
    return exitSuccess;
}
