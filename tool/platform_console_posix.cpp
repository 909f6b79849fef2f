// POSIX side of the tool's console boundary: termios for echo-less input, signals, descriptors for
// the standard streams, fchmod for the execute bits.
#include "platform_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

#include "VisibleText.h"

namespace console {

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool isTerminal(Stream stream) {
    int fd = stream == Stream::input ? 0 : stream == Stream::output ? 1 : 2;
    return isatty(fd) == 1;
}

void write(Stream stream, const std::string& utf8) {
    std::FILE* target = stream == Stream::error ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), target);
    std::fflush(target);
}

namespace {

// What the signal handler needs, readable from it: the terminal's settings while echo is off, and
// the unfinished file in one of two records (the one not published is the one written). Once the
// handler has begun, nothing is written any more, so it never reads a record being changed, on
// whichever thread it runs.
termios savedTerminal{};
std::atomic<bool> echoIsOff{false};
struct Unfinished {
    int folder = -1;
    std::string name;   // the member name, as unlinkat takes it
    std::string shown;  // the whole path, as the message shows it
};
Unfinished unfinished[2];
std::atomic<int> unfinishedIndex{-1};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "written from a signal handler");

void say(const char* text, size_t length) {
    while (length != 0) {
        const ssize_t written = ::write(2, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void sayText(const std::string& text) { say(text.data(), text.size()); }

// Only calls that are safe in a signal handler, and reads of what was prepared before.
void onInterruption(int signalNumber) {
    ending.store(true);
    if (echoIsOff.load()) tcsetattr(0, TCSANOW, &savedTerminal);
    const int index = unfinishedIndex.load();
    static const char kLead[] = "\nqza: interrupted";
    say(kLead, sizeof kLead - 1);
    if (index >= 0) {
        const Unfinished& file = unfinished[index];
        static const char kRemoved[] = "; removed the unfinished '";
        static const char kKept[] = "; could not remove the unfinished '";
        if (::unlinkat(file.folder, file.name.c_str(), 0) == 0) {
            say(kRemoved, sizeof kRemoved - 1);
        } else {
            say(kKept, sizeof kKept - 1);
        }
        sayText(file.shown);
        say("'", 1);
    }
    say("\n", 1);
    _exit(128 + signalNumber);
}

// Restores the terminal's settings when the read ends, however it ends (an interruption included).
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(0, &savedTerminal) != 0) return;
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(0, TCSANOW, &quiet) == 0;
        echoIsOff.store(active_);
    }
    ~EchoOff() {
        if (!active_) return;
        echoIsOff.store(false);
        tcsetattr(0, TCSANOW, &savedTerminal);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
};

bool readRawLine(std::string* line) {
    line->clear();
    for (;;) {
        char c = 0;
        ssize_t got = ::read(0, &c, 1);
        if (got <= 0) return !line->empty();
        if (c == '\n') return true;
        line->push_back(c);
    }
}

}  // namespace

bool readLine(std::string* utf8, bool echo) {
    if (echo) return readRawLine(utf8);
    EchoOff quiet;
    return readRawLine(utf8);
}

void watchInterruption() {
    struct sigaction action {};
    action.sa_handler = onInterruption;
    // Either signal waits while the handler runs for the other.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setUnfinishedFile(const platform::Folder& folder, const std::string& name) {
    if (ending.load()) return;
    const int next = unfinishedIndex.load() == 0 ? 1 : 0;
    Unfinished& file = unfinished[next];
    file.folder = folder.handle >= 0 && folder.handle <= INT32_MAX ? int(folder.handle) : -1;
    file.name = name;
    file.shown = visibleText(platform::nativePathFromSystem(platform::memberPath(folder, name)));
    unfinishedIndex.store(next);
}

void clearUnfinishedFile() {
    if (!ending.load()) unfinishedIndex.store(-1);
}

bool writeBytes(const void* bytes, size_t count) {
    // A reader that goes away is a failure to report (and a temporary file to take back), not a
    // signal that ends the program at once.
    static const bool brokenPipeReported = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)brokenPipeReported;
    std::fflush(stdout);
    const char* next = static_cast<const char*>(bytes);
    while (count != 0) {
        const ssize_t written = ::write(1, next, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

platform::FileHandle openStandardInput() {
    const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? platform::kInvalidHandle : platform::FileHandle(fd);
}

std::string temporaryFolder() {
    const char* named = std::getenv("TMPDIR");
    std::string folder;
    if (named != nullptr && named[0] == '/' && platform::systemPathFromNative(named, &folder)) return folder;
    platform::systemPathFromNative("/tmp", &folder);
    return folder;
}

bool makeExecutable(platform::FileHandle file) {
    struct stat info {};
    const int fd = file >= 0 && file <= INT32_MAX ? int(file) : -1;
    if (::fstat(fd, &info) != 0) return false;
    mode_t mode = info.st_mode & 07777;
    // Execute wherever reading is allowed: owner, group, others.
    mode |= (mode & 0444) >> 2;
    return ::fchmod(fd, mode) == 0;
}

}  // namespace console
