// Reading an archive for the command line: how each event of the reader is answered, and how a
// failure is put into one line.
#include "ReaderSession.h"

#include <algorithm>
#include <cstdio>

#include "ArchiveLocator.h"
#include "Commands.h"
#include "EntryFormat.h"
#include "DataExtent.h"
#include "EntrySelection.h"
#include "SystemFile.h"
#include "PasswordSource.h"
#include "Paths.h"
#include "ReadAhead.h"
#include "platform_console.h"
#include "platform_fs.h"
#include "platform_thread.h"

// The progress bar is drawn only when standard error is a terminal and neither -q nor -v was
// given, so it never lands in a redirected log or between verbose name lines.
ReaderSession::ReaderSession(const CommandLine& commandLine)
    : commandLine_(commandLine),
      progress_(console::isTerminal(console::Stream::error) && commandLine.verbosity == Verbosity::normal) {
    // The reader reports its questions and progress to this session: catalogGoOn, entryStarting,
    // outputExists, fileCrcFailed and progress below are called from inside loadCatalog and
    // extractAll.
    reader_.options.events = this;
}

ReaderSession::~ReaderSession() = default;

bool ReaderSession::open() {
    fromStandardInput_ = commandLine_.archive == "-";
    shownArchive_ = fromStandardInput_ ? std::string("standard input") : quoted(commandLine_.archive);
    // The password file is read before the header is loaded. Because headerPasswordGiven is then
    // already set, the passwordNeeded question is answered without prompting. The one password
    // serves both the header and the entries.
    if (!commandLine_.passwordFile.empty()) {
        if (!readPasswordFile(commandLine_.passwordFile, &reader_.options.password, &message_)) return false;
        passwordKnown_ = true;
        reader_.options.passwordGiven = 1;
        reader_.options.headerPasswordGiven = 1;
    }
    // Standard input is read once from its first byte. A terminal holds no archive, and no offset
    // can be skipped to.
    if (fromStandardInput_) {
        if (console::isTerminal(console::Stream::input)) {
            message_ = "standard input is a terminal: pipe an archive in, or name its file";
            return false;
        }
        if (commandLine_.offset != 0) {
            message_ = "--offset cannot skip into standard input: the archive must begin at its first byte";
            return false;
        }
        const platform::FileHandle input = console::openStandardInput();
        if (input == platform::kInvalidHandle) {
            message_ = "cannot read standard input: " + platform::systemErrorText(platform::lastSystemError());
            return false;
        }
        reader_.setArchiveStream(input);
        reader_.options.archiveOffset = 0;
    } else {
        std::string systemPath;
        if (!platform::systemPathFromNative(commandLine_.archive, &systemPath)) {
            message_ = "cannot open " + shownArchive_ + ": no usable path";
            return false;
        }
        // describeUnreadable returns true when it found a problem and has written message_.
        if (describeUnreadable(systemPath, &message_)) return false;
        int32_t offset = commandLine_.offset;
        // An explicit --offset is used as given, even 0. Without one, locateArchive searches the
        // file for where the archive begins, for example behind a self-extractor stub.
        if (!commandLine_.offsetGiven && !locateArchive(systemPath, &offset, &message_)) return false;
        reader_.setArchivePath(systemPath);
        reader_.options.archiveOffset = offset;
    }
    // loadCatalog may call catalogGoOn. The flags set there decide which header message
    // describeFailure gives.
    if (!reader_.loadCatalog()) {
        message_ = describeFailure();
        return false;
    }
    return true;
}

bool ReaderSession::dataReadable() {
    // Only format version 1 is accepted from standard input. Every other version, including an
    // unknown digit read as format 0, needs seeking.
    if (!fromStandardInput_ || reader_.catalog().formatVersion == 1) return true;
    message_ = "standard input holds a \"QZA0\" archive, whose files are found by seeking: give it as a file";
    return false;
}

bool ReaderSession::select() {
    // Cleared first so a previous selection does not linger. An empty vector means every entry is
    // selected, as isSelected reads it.
    reader_.options.selected.clear();
    EntrySelection selection(commandLine_.selection, commandLine_.excludes);
    if (selection.selectsAll()) return true;
    reader_.options.selected.resize(reader_.catalog().names.size());
    for (size_t i = 0; i < reader_.catalog().names.size(); ++i) {
        reader_.options.selected[i] = selection.selects(reader_.catalog().nameText(i)) ? 1 : 0;
    }
    const std::vector<std::string> unmatched = selection.unmatched();
    // Only the first unmatched operand is named. For example, with "b" and "c" both unmatched the
    // message is "'b' matches nothing in 'x.qza' (nor 1 more)".
    if (!unmatched.empty()) {
        message_ = quoted(unmatched[0]) + " matches nothing in " + shownArchive_;
        if (unmatched.size() > 1) message_ += " (nor " + std::to_string(unmatched.size() - 1) + " more)";
        return false;
    }
    return true;
}

bool ReaderSession::anyEntryEnciphered() const {
    return std::any_of(reader_.catalog().entries.begin(), reader_.catalog().entries.end(),
                       [](const ArchiveEntry& e) { return (e.flags & qza::kEntryEnciphered) != 0; });
}

bool ReaderSession::ensureEntryPassword() {
    // Only the entry password is set here. The header password, if any, was settled while open()
    // loaded the catalogue.
    if (passwordKnown_ || !anyEntryEnciphered()) return true;
    if (!promptPassword("Password for the enciphered files of " + shownArchive_ + ": ", &reader_.options.password)) {
        message_ = "the archive holds enciphered files and no password was given "
                   "(use --password-file F, or run on a terminal to be asked)";
        return false;
    }
    passwordKnown_ = true;
    reader_.options.passwordGiven = 1;
    return true;
}

bool ReaderSession::run() {
    // The buffers are allocated once and kept, so a second run reuses them.
    if (!reader_.buffersReady() && !reader_.allocateBuffers()) {
        message_ = "not enough memory for the work buffers";
        return false;
    }
    // The question flags and counters are reset so that a failure message and the totals describe
    // this run only.
    passwordAsked_ = wrongPasswordSeen_ = catalogCrcFailed_ = false;
    filesDone_ = bytesDone_ = filesLeft_ = 0;
    // More than one thread: later blocks' first two stages run ahead on workers; otherwise each
    // block's walk is interleaved with the next one's stage 1 on this thread.
    uint32_t threads = static_cast<uint32_t>(commandLine_.threads);
    // A thread count of 0 means one worker per logical processor, capped at
    // ReadAhead::kMaxWorkers.
    if (threads == 0) threads = platform::logicalProcessors();
    reader_.options.readAhead = true;
    reader_.options.workers = std::min(threads, ReadAhead::kMaxWorkers);
    int32_t result = reader_.extractAll();
    // The unfinished-file line and the progress bar are cleared before any failure message is
    // composed and printed, so the message starts on a clean line.
    console::clearUnfinishedFile();
    progress_.finish();
    if (!result) {
        message_ = describeFailure();
        return false;
    }
    return true;
}

void ReaderSession::fileCrcFailed(size_t, const std::string& outputPath) {
    // The bar is ended first so the error starts on its own line. The path is kept in the user's
    // native form for the final report.
    progress_.finish();
    crcFailures_.push_back(platform::nativePathFromSystem(outputPath));
    console::write(console::Stream::error, "qza: CRC error: " + visibleText(crcFailures_.back()) +
                                               (crcFileRemoved() ? " (removed)\n" : "\n"));
}

void ReaderSession::entryStarting(size_t index, const std::string&) {
    // The entry is counted as done, with its catalogue size, as soon as it starts. outputExists
    // takes the count back when the file is skipped.
    currentEntry_ = index;
    ++filesDone_;
    bytesDone_ += reader_.catalog().entries[index].size;
    if (commandLine_.verbosity == Verbosity::verbose) {
        progress_.finish();
        reportVerbose(platform::nativePathFromSystem(reader_.catalog().nameText(index)));
    }
}

ExistingAnswer ReaderSession::outputExists(size_t index, const std::string&) {
    // Any answer other than skip means overwrite.
    if (existing != ExistingFiles::skip) return ExistingAnswer::overwrite;
    // The entry was counted as done when it started; it is left instead.
    if (filesDone_ != 0 && index == currentEntry_) {
        --filesDone_;
        bytesDone_ -= reader_.catalog().entries[index].size;
        ++filesLeft_;
    }
    return ExistingAnswer::skip;
}

// Returns whether loading the header goes on. Returning false makes loadCatalog fail, and
// describeFailure then reads the flags set here.
bool ReaderSession::catalogGoOn(CatalogQuestion question) {
    switch (question) {
    case CatalogQuestion::passwordNeeded: {
        passwordAsked_ = true;
        if (reader_.options.headerPasswordGiven) return true;
        // Without a terminal the format's default pass phrase is tried, as the self-extractor does;
        // a wrong guess then ends in the wrong-password refusal.
        if (!console::isTerminal(console::Stream::input)) return true;
        progress_.finish();
        std::string typed;
        // A prompt that yields nothing stops the load. Since passwordAsked_ is set and
        // headerPasswordGiven is not, the message becomes "no password was given".
        if (!promptPassword("Password for the archive " + shownArchive_ + ": ", &typed)) return false;
        // The same password opens the header and the entries.
        reader_.options.password = typed;
        reader_.options.headerPasswordGiven = 1;
        reader_.options.passwordGiven = 1;
        passwordKnown_ = true;
        return true;
    }
    case CatalogQuestion::unknownVersion:
        // As the self-extractor does: a version digit this program does not know is read as "QZA0".
        reportNote("unknown format version '" + versionDigit() + "', read as format 0");
        return true;
    // catalogCrcFailed_ lets describeFailure say the header fails its CRC check.
    case CatalogQuestion::crcFailed:
        catalogCrcFailed_ = true;
        return false;  // a command-line user gets a clear refusal rather than a guess
    case CatalogQuestion::wrongPassword:
        wrongPasswordSeen_ = true;
        return false;
    }
    // Reached only for a value outside the listed questions; loading stops.
    return false;
}

bool ReaderSession::crcFileRemoved() const {
    // In a test run nothing is written, so there is no file to remove. Otherwise a file that fails
    // its CRC check is removed unless the staging was told to keep broken files.
    return !staging_.keepBroken && !reader_.options.testOnly;
}

void ReaderSession::stageOutputs(bool keepBroken) {
    staging_.keepBroken = keepBroken;
    // The reader keeps a pointer to this member, so staging lives exactly as long as the session.
    reader_.options.staging = &staging_;
}

std::string nameFaultText(qza::NameFault fault) {
    switch (fault) {
    case qza::NameFault::empty: return "is empty";
    case qza::NameFault::notText: return "is no CP932 text";
    case qza::NameFault::notUtf8: return "is marked as UTF-8 but is no UTF-8";
    case qza::NameFault::controlByte: return "contains a control byte";
    case qza::NameFault::leavesDestination: return "leaves the destination";
    case qza::NameFault::deviceName: return "is a device name";
    case qza::NameFault::trailingDotOrSpace: return "has a level ending in a dot or a space";
    case qza::NameFault::reservedCharacter: return "contains a character Windows does not allow in names";
    case qza::NameFault::none: break;
    }
    // Reached for NameFault::none and any unlisted value.
    return "cannot be restored";
}

std::string ReaderSession::versionDigit() const {
    SystemFile file;
    uint8_t head[4] = {};
    // The archive is reopened to read its fourth byte, the version digit. Standard input cannot be
    // read again, so "?" is shown.
    if (fromStandardInput_ || !file.open(archivePath(), SystemFile::OpenMode::read) || !file.seek(archiveOffset()) ||
        file.read(head, 4) != 4) {
        return "?";
    }
    // Bytes 0x21 to 0x7E are shown as the character itself. Others are shown in hex, for example
    // byte 7 as "0x07", which fits the 8-byte buffer.
    if (head[3] >= 0x21 && head[3] < 0x7F) return std::string(1, static_cast<char>(head[3]));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", head[3]);
    return hex;
}

std::string ReaderSession::truncationNote() const {
    if (fromStandardInput_) return "standard input ends early";
    platform::FileInfo info;
    // When the file cannot be examined, the size shown is 0.
    const uint64_t size = platform::statPath(reader_.archivePath(), &info) ? info.size : 0;
    return shownArchive_ + " is truncated at byte " + std::to_string(size);
}

std::string ReaderSession::writeFailureCause() const {
    const ReadOutcome& outcome = reader_.outcome();
    // Running out of temporary names is the cause whatever system error came with it.
    if (staging_.namesRanOut) {
        return "every temporary name from .qza-1.part to .qza-1000.part in its folder is taken";
    }
    // A folder level that is a link is refused, whatever the system calls its refusal.
    const std::string& output = outcome.detail;
    const std::string destination = makeAbsolutePath(reader_.options.destinationPath);
    // The check applies only to outputs below the destination. The search begins one character
    // past the destination's length, skipping the separator that follows it. Each folder prefix is
    // then tested from the outermost in. For destination C:\out and output C:\out\a\b\f.txt,
    // C:\out\a and then C:\out\a\b are examined, and the first link found is reported.
    if (output.size() > destination.size() && output.compare(0, destination.size(), destination) == 0) {
        for (size_t at = output.find('\\', destination.size() + 1); at != std::string::npos;
             at = output.find('\\', at + 1)) {
            platform::PathFacts facts;
            if (platform::examinePath(output.substr(0, at), &facts) && facts.isLink) {
                return quotedPath(output.substr(0, at)) +
                       " is a link, and links below the destination are never followed";
            }
        }
    }
    // A write failure without a system error comes from a name that could not be converted.
    if (outcome.systemError == 0) return "its name is no CP932 text";
    return platform::systemErrorText(outcome.systemError);
}

std::string ReaderSession::describeFailure() const {
    const ReadOutcome& outcome = reader_.outcome();
    // An unsafe name is shown as the archive holds it; anything else is an output path.
    const std::string detail = visibleText(outcome.failure == ReaderFailure::unsafeName
                                               ? outcome.detail
                                               : platform::nativePathFromSystem(outcome.detail));
    const std::string& archive = shownArchive_;
    // Each reader failure maps to one line naming the archive as shownArchive_ shows it.
    switch (outcome.failure) {
    case ReaderFailure::none:
        return "the archive " + archive + " could not be read";
    case ReaderFailure::openFailed:
        return "cannot open " + archive;
    case ReaderFailure::notAnArchive:
        if (fromStandardInput_) {
            return "standard input does not begin with a QZA archive (a self-extractor is searched in a file only)";
        }
        return archive + " has no QZA archive at offset " + std::to_string(reader_.options.archiveOffset);
    case ReaderFailure::headerTruncated:
        return truncationNote() + ": its header runs past the end of the file";
    case ReaderFailure::headerMalformed:
        return "the header of " + archive + " is damaged: its sizes do not fit together";
    case ReaderFailure::headerRefused:
        // The checks run in order. A header password that was needed but never supplied comes
        // first. A wrong-password refusal without a known password means the default pass phrase
        // was tried, so it too reads as no password given. The CRC failure follows.
        if (passwordAsked_ && !reader_.options.headerPasswordGiven) {
            return "the header of " + archive + " is enciphered and no password was given "
                   "(use --password-file F, or run on a terminal to be asked)";
        }
        if (wrongPasswordSeen_) {
            if (!passwordKnown_) {
                return "the header of " + archive + " is enciphered and no password was given "
                       "(use --password-file F, or run on a terminal to be asked)";
            }
            return "wrong password for " + archive;
        }
        if (catalogCrcFailed_) return "the header of " + archive + " fails its CRC check: the archive is damaged";
        return "the header of " + archive + " was refused";
    case ReaderFailure::unsafeName:
        return archive + " holds an entry name that " + nameFaultText(outcome.nameFault) + ": '" + detail + "'";
    case ReaderFailure::dataDamaged: {
        // A record cut short may be the end of a truncated file or a damaged length: the record
        // heads tell which.
        if ((outcome.blockError == BlockError::truncated || outcome.blockError == BlockError::io) &&
            measureDataExtent(archivePath(), archiveOffset(), catalog()).status == DataExtent::Status::truncated) {
            return truncationNote() + ": the data of '" + detail + "' is cut short";
        }
        std::string cause;
        // A nonzero failedBlock is shown with its number. Otherwise only the kind of block error
        // is shown, if there is one.
        if (outcome.failedBlock != 0) {
            cause = ": block " + std::to_string(outcome.failedBlock) + ": " + blockErrorText(outcome.blockError);
        } else if (outcome.blockError != BlockError::none) {
            cause = ": " + std::string(outcome.blockError == BlockError::truncated ? "truncated"
                                                                                  : blockErrorText(outcome.blockError));
        }
        // With enciphered entries present, a wrong password is offered as a possible cause next to
        // damage.
        if (anyEntryEnciphered()) {
            return "the data of '" + detail + "' cannot be decoded" + cause +
                   " (the archive is damaged or the password is wrong)";
        }
        return "the data of '" + detail + "' is damaged" + cause;
    }
    case ReaderFailure::passwordMissing:
        return "'" + detail + "' is enciphered and no password was given";
    case ReaderFailure::writeFailed:
        return "cannot write '" + detail + "': " + writeFailureCause();
    case ReaderFailure::stopped:
        return "stopped at '" + detail + "'";
    case ReaderFailure::interrupted:
        return "interrupted at '" + detail + "'";
    case ReaderFailure::wrongPassword:
        return "wrong password for " + archive + ": the enciphered data of '" + detail +
               "' does not decode with it (or the archive is damaged)";
    case ReaderFailure::noBuffers:
        return "not enough memory for the work buffers";
    case ReaderFailure::noMemory:
        return "not enough memory to read " + archive;
    }
    // Reached only for a failure value outside the listed cases.
    return "the archive " + archive + " could not be read";
}
