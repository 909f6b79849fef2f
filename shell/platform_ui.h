// The platform boundary for the user interface of the self-extractor: the progress window, the
// message boxes and the destination question. Texts crossing it are CP932 byte strings; the Win32
// side shows them through the wide functions, the POSIX side as UTF-8 on the terminal. Folders
// crossing it are system paths (UTF-8, see platform_fs.h), every character kept.
// Single-threaded: every call is made on the program's one thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// Creates and shows the progress window: the title (CP932) as caption and class name, a white
// client area of exactly width x height, centred. False when the window cannot be made.
bool createProgressWindow(const StartInfo& start, const std::string& title, uint32_t width, uint32_t height);

// Paints the whole bar afresh from barDone and barTotal (ProgressBar.h): black from the left, white
// for the rest. Does nothing before the window exists.
void drawBar();

enum class MessageButtons { ok, yesNo };

// A modal message captioned おしらせ, owned by the progress window. Returns true when the user
// answered Yes (always false for an OK box).
bool showMessage(const std::string& text, MessageButtons buttons);

// A text the user asked for (CP932): the list of entries, the usage. On Windows a message box
// like showMessage's, not shown when quiet; on a terminal it is the program's output and goes to
// standard output, quiet or not.
void showText(const std::string& text, bool quiet);

enum class Pick { chosen, cancelled, failed };

// Asks for the destination folder, offering initialFolder (a system path, may be empty) first. On
// Pick::chosen *folder holds the folder (a system path) exactly as the platform gave it;
// Pick::failed means the folder picked has no file-system path the program can use.
Pick chooseDestination(const std::string& initialFolder, std::string* folder);

// The cap on the workers that decode ahead, for benchmarks and tests only: the environment variable
// QZA_SFX_WORKERS as a number from 1 up; 0 when it is not set (no cap) or not such a number.
uint32_t workerCap();

}  // namespace platform
