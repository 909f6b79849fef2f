// The lines that name what failed (see FailureReport.h).
#include "FailureReport.h"

#include "ReadOutcome.h"
#include "ShellTexts.h"
#include "VisibleText.h"
#include "platform_fs.h"

namespace {

// Japanese until setShellLanguage changes it, and shared by every later shellText call in the
// program.
StubLanguage shellLanguage = StubLanguage::japanese;

}  // namespace

void setShellLanguage(StubLanguage language) {
    shellLanguage = language;
}

std::string shellText(const char* cp932) {
    if (shellLanguage == StubLanguage::english) {
        for (const EnglishText& text : kEnglishTexts) {
            // The match is by address, not by content: kCountUnit and kMoreUnit hold the same
            // bytes yet map to different English words. A pointer with no entry in kEnglishTexts,
            // such as kWindowTitle, falls through to the CP932 conversion even in English.
            if (text.cp932 == cp932) return text.english;
        }
    }
    return platform::readableFromCp932(cp932);
}

std::string shownPath(const std::string& systemPath) {
    return visibleText(platform::nativePathFromSystem(systemPath));
}

std::string groupedNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right, so earlier positions do not shift: 1234567 gets one at 4
    // ("1234,567"), then one at 1 ("1,234,567"). With three digits or fewer, the number is left
    // alone.
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::string brokenFilesText(const std::vector<std::string>& systemPaths) {
    std::string text = shellText(kBrokenFilesLabel) + groupedNumber(systemPaths.size()) + shellText(kCountUnit);
    // With 12 broken files, 10 paths are named and the line below counts the other 2.
    for (size_t i = 0; i < systemPaths.size() && i < kNamedBrokenFiles; ++i) {
        text += "\n" + shownPath(systemPaths[i]);
    }
    if (systemPaths.size() > kNamedBrokenFiles) {
        text += "\n" + shellText(kMoreLabel) + groupedNumber(systemPaths.size() - kNamedBrokenFiles) +
                shellText(kMoreUnit);
    }
    return text;
}

std::string noRoomText(const std::string& destination, uint64_t needed, uint64_t free) {
    return shellText(kNoRoomMessage) + "\n" + shownPath(destination) + "\n" + shellText(kNeededLabel) +
           groupedNumber(needed) + shellText(kBytesUnit) + "\n" + shellText(kFreeLabel) + groupedNumber(free) +
           shellText(kBytesUnit);
}

namespace {

// A file and, below it, why: the system's own text for its error code, or one of ours.
std::string fileAndReason(const std::string& path, const std::string& reason) {
    // With an empty reason the path stands alone, with no trailing empty line.
    return reason.empty() ? shownPath(path) : shownPath(path) + "\n" + reason;
}

std::string systemReason(uint32_t systemError) {
    // Error code 0 gives no reason, so fileAndReason shows only the file.
    return systemError == 0 ? std::string() : platform::systemErrorText(systemError);
}

}  // namespace

std::string writeFailureText(const std::string& outputPath, uint32_t systemError) {
    return shellText(kWriteFailedMessage) + "\n" + fileAndReason(outputPath, systemReason(systemError));
}

std::string readerFailureText(const ReadOutcome& outcome, const std::string& archivePath) {
    const std::string& detail = outcome.detail;
    switch (outcome.failure) {
    // A stop the user asked for has nothing to explain.
    case ReaderFailure::interrupted:
        return std::string();
    case ReaderFailure::unsafeName:
        // The name as the archive holds it: no path of ours yet.
        return visibleText(detail) + "\n" + shellText(kUnsafeNameMessage);
    case ReaderFailure::dataDamaged:
    // A wrong password is reported with the same damaged-data text; detail names the file.
    case ReaderFailure::wrongPassword:
        return fileAndReason(detail, shellText(kDataDamagedMessage));
    case ReaderFailure::passwordMissing:
        return fileAndReason(detail, shellText(kEncipheredMessage));
    case ReaderFailure::writeFailed:
    case ReaderFailure::stopped:
        // Here detail names the file, and the system's text follows only for a nonzero
        // systemError.
        return fileAndReason(detail, systemReason(outcome.systemError));
    case ReaderFailure::noBuffers:
    case ReaderFailure::noMemory:
        return shellText(kNoMemoryMessage);
    // These failures, and none, concern the archive itself, so they name archivePath rather than
    // detail.
    case ReaderFailure::none:
    case ReaderFailure::openFailed:
    case ReaderFailure::notAnArchive:
    case ReaderFailure::headerTruncated:
    case ReaderFailure::headerMalformed:
    case ReaderFailure::headerRefused:
        break;
    }
    return fileAndReason(archivePath, shellText(kNoArchiveMessage));
}
