// The shared work of "qza create" and "qza sfx": gather the files, settle the password, write.
#include "ArchiveBuild.h"

#include <algorithm>
#include <thread>

#include "ArchiveWriter.h"
#include "Commands.h"
#include "FileCollection.h"
#include "KolFile.h"
#include "LittleEndian.h"
#include "PasswordSource.h"
#include "PeImage.h"
#include "RunSummary.h"
#include "SfxConfig.h"
#include "SolidOrder.h"
#include "TerminalProgress.h"
#include "platform_console.h"
#include "platform_fs.h"

namespace {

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
// system computes it (a signing tool computes it again over the signed file).
bool writeImageChecksum(const std::string& systemPath, uint32_t field) {
    KolFile file;
    if (!file.open(systemPath, 2)) return false;
    PeChecksum checksum(field);
    std::vector<uint8_t> chunk(1 << 20);
    for (uint32_t done = 0; done < file.fileSize();) {
        const uint32_t want = std::min<uint32_t>(uint32_t(chunk.size()), file.fileSize() - done);
        if (file.read(chunk.data(), want) != want) return false;
        checksum.add(chunk.data(), want);
        done += want;
    }
    uint8_t value[4];
    storeLE32(value, checksum.value());
    return file.seek(int32_t(field)) && file.write(value, 4) == 4;
}

}  // namespace

int buildArchive(const CommandLine& commandLine, const StubImage* stub) {
    const Stopwatch stopwatch;
    std::string archivePath;
    if (!platform::systemPathFromNative(commandLine.archive, &archivePath)) {
        return reportFailure("cannot write '" + commandLine.archive +
                             "': no usable path (a backslash inside a name, or too long)");
    }

    WriterOptions options;
    options.formatVersion = commandLine.formatVersion;
    options.compress = !commandLine.store;
    options.encipherHeader = commandLine.encryptHeader;
    options.encipherData = commandLine.encryptData;
    options.threads = commandLine.threads;
    options.level = commandLine.level;
    if (options.threads == 0) {
        unsigned cores = std::thread::hardware_concurrency();
        options.threads = cores == 0 ? 1 : static_cast<int32_t>(cores);
    }
    std::string error;
    if (commandLine.encryptHeader || commandLine.encryptData) {
        if (!choosePassword(commandLine, &options.password, &error)) return reportFailure(error);
    } else if (!commandLine.passwordFile.empty()) {
        reportNote("--password-file is not used without --encrypt-header or --encrypt-data");
    }

    std::vector<WriterInput> inputs;
    CollectOptions collect;
    collect.excludedSystemPath = archivePath;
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
    // The writer builds the archive under this name and renames it at the end.
    console::setUnfinishedFile(platform::nativePathFromSystem(archivePath + ".part"));
    int32_t written = stub == nullptr
                          ? writer.writeToPath(archivePath, inputs)
                          : writer.writeToPath(archivePath, stub->bytes, stub->archiveStart, inputs);
    console::setUnfinishedFile(std::string());
    progress.finish();
    if (written && verbose) names.finish();
    if (!written) return reportFailure(writer.errorMessage() + "; no archive was written");
    if (stub != nullptr && stub->checksumField != 0 && !writeImageChecksum(archivePath, stub->checksumField)) {
        platform::removeFile(archivePath);
        return reportFailure("cannot write the image checksum into '" + commandLine.archive +
                             "'; no self-extractor was written");
    }
    if (stub != nullptr && !console::makeExecutable(platform::nativePathFromSystem(archivePath))) {
        reportNote("cannot mark '" + commandLine.archive + "' executable");
    }
    uint64_t bytes = 0;
    for (const WriterInput& input : inputs) bytes += input.size;
    platform::FileInfo archiveInfo;
    std::string line = summaryLine("archived", inputs.size(), bytes, stopwatch.seconds());
    if (platform::statPath(archivePath, &archiveInfo)) line += " into " + shownSize(archiveInfo.size);
    reportSummary(line);
    if (!warnings.empty()) {
        reportNote("archived with warnings");
        return exitWarnings;
    }
    return exitSuccess;
}
