// What the self-extractor's messages say below their first line: which file failed and why, in
// UTF-8 as texts cross the user-interface boundary. The same on every platform.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ReadOutcome.h"
#include "StubConfig.h"

// The language of the shell's texts for the rest of the program (Japanese until set).
void setShellLanguage(StubLanguage language);
// One of the shell's own texts (one of ShellTexts.h, named by its address) as it crosses the
// boundary, in the program's language: the CP932 text in UTF-8, or its English counterpart.
std::string shellText(const char* cp932);

// A path as messages show it: in the form its user writes it, control bytes made visible.
std::string shownPath(const std::string& systemPath);

// A count in digits grouped by threes: "1,234,567".
std::string groupedNumber(uint64_t number);

// The files that failed their CRC check (system paths): "壊れているファイル: N 個", then each
// name, at most kNamedBrokenFiles of them, then "ほか M 個" for the rest.
constexpr size_t kNamedBrokenFiles = 10;
std::string brokenFilesText(const std::vector<std::string>& systemPaths);

// The destination cannot hold what the run would write: the destination, what it needs and what
// is free.
std::string noRoomText(const std::string& destination, uint64_t needed, uint64_t free);

// The write-failure message: its first line, the file, and the system's reason when there is one.
std::string writeFailureText(const std::string& outputPath, uint32_t systemError);

// Why the reader's last operation failed (its failure, detail and systemError), as lines below the
// run's failure message; empty when the user stopped the run. archivePath is named when the
// archive itself could not be read.
std::string readerFailureText(const ReadOutcome& outcome, const std::string& archivePath);
