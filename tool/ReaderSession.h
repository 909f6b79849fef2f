// One archive opened for list, test or extract: finding the archive in its file, passwords, the
// reader's events answered for a command-line user, and the one-line failure message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "CommandLine.h"
#include "InterruptibleOutputs.h"
#include "TerminalProgress.h"

// What is wrong with an unsafe entry name, as the end of "holds an entry name that ...".
std::string nameFaultText(qza::NameFault fault);

class ReaderSession : private ExtractionEvents {
public:
    explicit ReaderSession(const CommandLine& commandLine);
    ~ReaderSession();
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // Locates the archive, reads the password file if one was named, loads the header (asking on the
    // terminal for a header password when needed). The archive "-" is standard input, read once
    // from its first byte. False with failureMessage() set on failure.
    bool open();
    // Whether the files' data can be read as the archive comes: always from a file; from standard
    // input only for "QZA1", whose data follows its header in order ("QZA0" finds each file by
    // seeking). False with failureMessage() set when not.
    bool dataReadable();
    bool fromStandardInput() const { return fromStandardInput_; }
    // The archive as messages show it: its path quoted, or "standard input".
    const std::string& shownArchive() const { return shownArchive_; }
    // Marks for the run the entries that the NAME|PATTERN operands and --exclude choose
    // (nothing marked when all are). False, with failureMessage() set, when an operand matches none.
    bool select();
    bool isSelected(size_t index) const {
        return reader_.options.selected.empty() || reader_.options.selected[index] != 0;
    }
    // Makes sure that enciphered entries can be read: a password given, or asked on the terminal.
    bool ensureEntryPassword();
    // Outputs of the run staged (written under temporary names, renamed once checked); keepBroken:
    // a file that fails its CRC check stays.
    void stageOutputs(bool keepBroken);
    // Runs extractAll with the progress bar; false with failureMessage() set when the run failed.
    bool run();

    const std::string& failureMessage() const { return message_; }
    // Entries (output paths as the user writes them) whose restored contents failed the CRC check.
    const std::vector<std::string>& crcFailures() const { return crcFailures_; }
    bool anyEntryEnciphered() const;
    // What the run has handled so far: files restored (or tested) and their bytes, and the
    // existing files left as they were.
    uint64_t filesDone() const { return filesDone_; }
    uint64_t bytesDone() const { return bytesDone_; }
    uint64_t filesLeft() const { return filesLeft_; }

    // The archive as open() found it: its file, where it begins there, and its catalogue.
    const std::string& archivePath() const { return reader_.archivePath(); }
    int32_t archiveOffset() const { return reader_.options.archiveOffset; }
    const Catalog& catalog() const { return reader_.catalog(); }
    // The run restores nothing: every selected entry is decoded and checked.
    void testOnly() { reader_.options.testOnly = true; }
    // The folder the run restores into (a system path), and what it needs there.
    void setDestination(const std::string& systemPath) { reader_.options.destinationPath = systemPath; }
    uint64_t selectedBytes() const { return reader_.selectedBytes(); }
    // Whether anything stands where a selected entry would be restored (false for a name that
    // cannot be restored safely, which then fails the run).
    bool anyOutputExists() { return reader_.anyOutputExists() != 0; }

    ExistingFiles existing = ExistingFiles::overwrite;  // answer to outputs met during the run

private:
    bool catalogGoOn(CatalogQuestion question) override;
    void entryStarting(size_t index, const std::string& outputPath) override;
    ExistingAnswer outputExists(size_t index, const std::string& outputPath) override;
    void fileCrcFailed(size_t index, const std::string& outputPath) override;
    void progress(uint32_t done, uint32_t total) override { progress_.update(done, total); }
    std::string describeFailure() const;
    // True when a file that fails its CRC check is removed rather than kept.
    bool crcFileRemoved() const;
    // The archive's version digit as shown in a message ('7', or 0x07 for a byte that is no letter).
    std::string versionDigit() const;
    // "'ARCHIVE' is truncated at byte N" (N: the file's size).
    std::string truncationNote() const;
    // Why an output could not be written, after "cannot write 'PATH'".
    std::string writeFailureCause() const;

    ArchiveReader reader_;
    const CommandLine& commandLine_;
    bool fromStandardInput_ = false;
    std::string shownArchive_;
    bool passwordKnown_ = false;
    // The header questions asked while loading, for the failure message.
    bool passwordAsked_ = false;
    bool wrongPasswordSeen_ = false;
    bool catalogCrcFailed_ = false;
    std::vector<std::string> crcFailures_;
    size_t currentEntry_ = 0;  // of the last entryStarting
    uint64_t filesDone_ = 0;
    uint64_t bytesDone_ = 0;
    uint64_t filesLeft_ = 0;
    std::string message_;
    TerminalProgress progress_;
    InterruptibleOutputs staging_;
};
