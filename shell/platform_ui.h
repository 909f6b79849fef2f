// The platform boundary for the user interface of the self-extractor: the progress window, the
// messages, the list of files, the destination question and the user's wish to stop. Texts crossing
// it are UTF-8 (the shell turns its own CP932 texts into UTF-8 first); the Win32 side shows them
// through the wide functions, the POSIX side on the terminal. Folders crossing it are system paths
// (UTF-8, see platform_fs.h), every character kept. Every call is made on the program's one
// extracting thread (the decoding workers never call in here).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "FolderSetting.h"

namespace platform {

// What the entry point received: the instance handle and show command of a windowed Windows
// program (unused on POSIX); the arguments of a console program (unused on Windows, where the
// wide command line is read instead).
struct StartInfo {
    void* instance = nullptr;
    int32_t showCommand = 0;
    int argumentCount = 0;
    char** arguments = nullptr;
};

// The program's arguments after its own name: UTF-8 on Windows (every character kept), the bytes
// as given on POSIX.
std::vector<std::string> programArguments(const StartInfo& start);

// Creates and shows the progress window: the title as caption and class name, a white client
// area of exactly width x height, centred; with programIcon the program's own icon (its resource
// 101, the product's for a self-extractor made for one) rather than the system's application icon.
// False when the window cannot be made.
bool createProgressWindow(const StartInfo& start, const std::string& title, uint32_t width, uint32_t height,
                          bool programIcon);

// Takes the progress window away before the program run after restoring starts (on a terminal:
// ends the bar's line); messages after it have no owner. Nothing to do when there is none.
void closeProgressWindow();

// Paints the whole bar afresh for done of total (barWidth in ProgressBar.h): black from the left,
// white for the rest; the window keeps the values for repainting. Does nothing before it exists.
void drawBar(uint32_t done, uint32_t total);

enum class MessageButtons { ok, yesNo };

// A modal message captioned おしらせ, owned by the progress window. Returns true when the user
// answered Yes (always false for an OK box).
bool showMessage(const std::string& text, MessageButtons buttons);

// A message that may come once for each of many files in one run (a file that fails its CRC
// check): on a terminal each is a line; as boxes only the first of the run is shown, since the
// run's closing message names them all.
void showFileMessage(const std::string& text, bool firstOfRun);

// The names of the archive's files, one per line as they are to be shown. On Windows a window
// that holds any number of them (scrolling, on screen, closed by the user), not shown when quiet;
// on a terminal they are the program's output and go to standard output, quiet or not. A note
// (empty: none) follows them: as the window's last line, or on standard error, apart from the names.
void showList(const std::vector<std::string>& lines, const std::string& title, bool quiet, const std::string& note);

// The usage: asked for (-h), or after a command line the program refuses. On Windows a box, or,
// when quiet, text on the standard output (asked) or standard error (refused) where the program
// has one, never a box; on a terminal standard output (asked) or standard error (refused).
void showUsage(const std::string& text, bool asked, bool quiet);

enum class Pick { chosen, cancelled, failed };

// Asks for the destination folder, offering initialFolder (a system path, may be empty) first. On
// Pick::chosen *folder holds the folder (a system path) exactly as the platform gave it;
// Pick::failed means the folder picked has no file-system path the program can use. An initial
// folder that does not exist yet is offered as it is on a terminal; a folder dialog, which can
// only select folders that exist, makes its missing levels for the question and removes them
// again (while empty) unless the answer is that folder or one below it.
Pick chooseDestination(const std::string& initialFolder, std::string* folder);

// The user's wish to stop a run: the progress window's close box answered yes (Windows), or a
// signal (POSIX: Ctrl-C, SIGTERM, SIGHUP; a second one ends the program at once).
enum class StopRequest { none, user, signal };

// From now on, a stop the user asks for is noted rather than ending the program.
void watchStopRequests();
// Asked between pieces of the run's work: the window's pending messages are handled first (so it
// repaints and its close box answers while files are restored); false once a stop was asked for.
bool keepGoing();
StopRequest stopRequest();
// The number of the signal that asked to stop (0 when none did).
int32_t stopSignal();

// The cap on the workers that decode ahead, for benchmarks and tests only: the environment variable
// QZA_SFX_WORKERS as a number from 1 up; 0 when it is not set (no cap) or not such a number.
uint32_t workerCap();

// The settings of a self-extractor made for a product meet the system here.

// How this system spells folders and environment variables in a folder setting.
PathStyle pathStyle();
// An environment variable's value (UTF-8 on Windows; the bytes on POSIX). False when it is not set.
bool environmentVariable(const std::string& name, std::string* value);
// The program called name (one level, no separator) in the absolute folders of the system's path
// (PATH), in their order; an empty or relative folder there is skipped, so the current folder never
// counts. Windows adds ".exe" to a name without an extension; POSIX takes only a file this user may
// execute. *program: a system path. False, with the system's error code for a missing file in
// *systemError, when no folder holds it.
bool findProgram(const std::string& name, std::string* program, uint32_t* systemError);
// Runs program (a system path) directly, no command interpreter in between: its own path as the
// first word, then arguments, each one word as it is; in workingFolder (a system path); standard
// handles and environment as this program's. Waits for it to end; *exitCode is its exit code (POSIX:
// 128 plus the signal that ended it). False, with the system's error code in *systemError, when it
// could not be started (Windows: a batch file, which would run through the command interpreter,
// is refused as no program).
bool runProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, int32_t* exitCode, uint32_t* systemError);

}  // namespace platform
