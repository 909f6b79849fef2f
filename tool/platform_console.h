// The tool's boundary with the operating system beyond files: its own arguments, the terminal
// (is there one, echo-less input, output of UTF-8 text), the standard streams as an archive's source
// or destination, where temporary files go, interruptions and the executable bit of a made file.
// Text crossing this boundary is UTF-8 on every platform.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform_fs.h"

namespace console {

enum class Stream { input, output, error };

// The program's arguments (without the program name) in UTF-8. On Windows they are read from the
// wide command line, so names in any script survive whatever the ANSI code page.
std::vector<std::string> programArguments(int argc, char** argv);

bool isTerminal(Stream stream);

// Writes UTF-8 text to standard output or standard error (as wide text on a Windows console).
void write(Stream stream, const std::string& utf8);

// Reads one line typed on the terminal (without its line end). With echo off the typed characters
// are not shown; the terminal is put back as it was on every way out. False at end of input.
bool readLine(std::string* utf8, bool echo);

// Bytes to standard output as they are (no text conversion, on a Windows console neither). False
// when they could not all be written, a reader that went away (a broken pipe) included: from the
// first call on, that no longer ends the program.
bool writeBytes(const void* bytes, size_t count);

// A handle of its own on standard input, to read an archive from (the caller closes it);
// kInvalidHandle when there is none.
platform::FileHandle openStandardInput();

// The folder for temporary files (a system path): TMPDIR or /tmp on POSIX, the user's temporary
// folder on Windows.
std::string temporaryFolder();

// Ctrl-C and termination (SIGINT, SIGTERM; the console's control events on Windows): from
// watchInterruption on, they remove the file named by setUnfinishedFile, say so on standard error
// in one line (naming the file, or saying that it could not be removed), put the terminal's echo
// back, and end the program: exit code 128 plus the signal on POSIX (130 for Ctrl-C), 130 on Windows.
void watchInterruption();
// The file that is being written and would be left unfinished: the member name of folder, which
// stays open until clearUnfinishedFile. It is removed relative to the folder, so a path of any
// length that could be written can be taken back.
void setUnfinishedFile(const platform::Folder& folder, const std::string& name);
void clearUnfinishedFile();

// Lets the open file be run (POSIX execute bits where read bits are set; nothing to do on Windows).
bool makeExecutable(platform::FileHandle file);

}  // namespace console
