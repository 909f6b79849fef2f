// The user interface on a terminal: the destination and the overwrite answer are read from stdin,
// messages and the bar go to stderr in UTF-8. There is no window; the bar is a line of text, redrawn
// in place on a terminal and written once, where the run ended, to a file or a pipe. Ctrl-C (and
// SIGTERM, SIGHUP) asks the run to stop where it is; a second one ends the program at once.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FailureReport.h"
#include "ProgressBar.h"
#include "ShellTexts.h"
#include "platform_fs.h"
#include "platform_ui.h"

namespace {

// Each text column stands for this many pixel columns of the window's bar.
constexpr int32_t kPixelsPerColumn = 8;
constexpr int32_t kColumns = int32_t(kBarWidth) / kPixelsPerColumn;

// The terminal's state, owned by this file as the window is owned by the Win32 side.
struct Console {
    bool windowOpen = false;
    bool barOnTerminal = false;  // stderr is a terminal: the bar is redrawn in place as it grows
    int32_t drawnColumns = -1;   // -1: no bar on the current line (elsewhere: none held back)
};
Console console;

// The signal that asked to stop, written by its handler and read by the run.
volatile sig_atomic_t stopSignalNumber = 0;

void onStopSignal(int signalNumber) {
    stopSignalNumber = signalNumber;
}

std::string barText(int32_t columns) {
    std::string text = "[";
    text.append(size_t(columns), '#');
    text.append(size_t(kColumns - columns), '.');
    text.push_back(']');
    return text;
}

// Ends the bar's line before other output. Off a terminal the bar was held back until now: it is
// written once, as far as the run got.
void endBarLine() {
    if (console.drawnColumns >= 0) {
        if (!console.barOnTerminal) {
            std::fputs(barText(console.drawnColumns).c_str(), stderr);
        }
        std::fputc('\n', stderr);
        console.drawnColumns = -1;
    }
}

// "~" or "~/..." typed at the folder question means the home folder, as a shell would take it.
std::string expandHome(const std::string& typed) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0' || typed.empty() || typed[0] != '~' ||
        (typed.size() > 1 && typed[1] != '/')) {
        return typed;
    }
    return std::string(home) + typed.substr(1);
}

// One line from stdin without its line end; false at end of input. Input that does not come from
// a terminal is not echoed, so the line end is written for it to keep the messages apart.
bool readLine(std::string* line) {
    line->clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        line->push_back(char(c));
    }
    // Interrupted while typing: what was typed so far is no answer.
    if (stopSignalNumber != 0) {
        std::fputc('\n', stderr);
        return false;
    }
    if (!isatty(STDIN_FILENO)) {
        std::fputc('\n', stderr);
    }
    return c == '\n' || !line->empty();
}

}  // namespace

namespace platform {

std::vector<std::string> programArguments(const StartInfo& start) {
    std::vector<std::string> arguments;
    for (int i = 1; i < start.argumentCount; ++i) {
        arguments.emplace_back(start.arguments[i]);
    }
    return arguments;
}

bool createProgressWindow(const StartInfo& start, const std::string& title, uint32_t width, uint32_t height,
                          bool programIcon) {
    (void)start;
    (void)width;
    (void)height;
    (void)programIcon;
    std::fprintf(stderr, "%s\n", title.c_str());
    console.windowOpen = true;
    console.barOnTerminal = isatty(STDERR_FILENO) != 0;
    return true;
}

void closeProgressWindow() {
    endBarLine();
    console.windowOpen = false;
}

void drawBar(uint32_t done, uint32_t total) {
    if (!console.windowOpen) {
        return;
    }
    const int32_t columns = barWidth(done, total) / kPixelsPerColumn;
    if (columns == console.drawnColumns) {
        return;
    }
    if (!console.barOnTerminal) {
        // The bar is cleared at the end of a successful run: its one line, full, goes out now.
        if (columns == 0 && console.drawnColumns > 0) {
            endBarLine();
        } else {
            console.drawnColumns = columns;
        }
        return;
    }
    if (columns == 0 && console.drawnColumns > 0) {
        // The bar is cleared at the end of a run: take the line away rather than leave it empty.
        std::fprintf(stderr, "\r%*s\r", kColumns + 2, "");
        console.drawnColumns = -1;
        return;
    }
    std::fputs(("\r" + barText(columns)).c_str(), stderr);
    std::fflush(stderr);
    console.drawnColumns = columns;
}

bool showMessage(const std::string& text, MessageButtons buttons) {
    endBarLine();
    std::fprintf(stderr, "%s: %s\n", shellText(kMessageCaption).c_str(), text.c_str());
    if (buttons != MessageButtons::yesNo) {
        return false;
    }
    std::fputs("[y/N] ", stderr);
    std::fflush(stderr);
    std::string answer;
    if (!readLine(&answer)) {
        return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

void showFileMessage(const std::string& text, bool firstOfRun) {
    (void)firstOfRun;
    showMessage(text, MessageButtons::ok);
}

void showList(const std::vector<std::string>& lines, const std::string& title, bool quiet, const std::string& note) {
    (void)title;
    (void)quiet;
    endBarLine();
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    if (!note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
}

void showUsage(const std::string& text, bool asked, bool quiet) {
    (void)quiet;
    std::fputs(text.c_str(), asked ? stdout : stderr);
    std::fflush(asked ? stdout : stderr);
}

Pick chooseDestination(const std::string& initialFolder, std::string* folder) {
    endBarLine();
    const std::string offered = initialFolder.empty() ? std::string() : nativePathFromSystem(initialFolder);
    std::fprintf(stderr, "%s [%s]: ", shellText(kBrowseCaption).c_str(), offered.c_str());
    std::fflush(stderr);
    std::string line;
    if (!readLine(&line)) {
        return Pick::cancelled;
    }
    if (line.empty()) {
        if (initialFolder.empty()) {
            return Pick::cancelled;
        }
        *folder = initialFolder;
        return Pick::chosen;
    }
    return systemPathFromNative(expandHome(line), folder) ? Pick::chosen : Pick::failed;
}

void watchStopRequests() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal gives up its read and the run ends. Reset
    // to the default at once, so a second Ctrl-C ends a program that does not stop.
    action.sa_flags = SA_RESETHAND;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

bool keepGoing() {
    if (stopSignalNumber == 0) {
        return true;
    }
    // The bar's line ends, so that whatever the shell says next starts a line of its own.
    endBarLine();
    return false;
}

StopRequest stopRequest() {
    return stopSignalNumber == 0 ? StopRequest::none : StopRequest::signal;
}

int32_t stopSignal() {
    return int32_t(stopSignalNumber);
}

uint32_t workerCap() {
    const char* text = std::getenv("QZA_SFX_WORKERS");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value <= 0xFFFF ? uint32_t(value) : 0;
}

}  // namespace platform
