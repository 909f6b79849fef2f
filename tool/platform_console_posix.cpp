// POSIX side of the tool's console boundary: termios for echo-less input, chmod for the execute bits.
#include "platform_console.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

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
// the unfinished file in one of two buffers (the one not published is the one written), so the
// handler never reads a path being changed.
termios savedTerminal{};
std::atomic<bool> echoIsOff{false};
constexpr size_t kPathBytes = 4096;
char unfinished[2][kPathBytes];
std::atomic<int> unfinishedIndex{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void say(const char* text, size_t length) {
    while (length != 0) {
        const ssize_t written = ::write(2, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void onInterruption(int signalNumber) {
    if (echoIsOff.load()) tcsetattr(0, TCSANOW, &savedTerminal);
    const int index = unfinishedIndex.load();
    static const char kLead[] = "\nqza: interrupted";
    say(kLead, sizeof kLead - 1);
    if (index >= 0 && ::unlink(unfinished[index]) == 0) {
        static const char kRemoved[] = "; removed the unfinished '";
        say(kRemoved, sizeof kRemoved - 1);
        say(unfinished[index], std::strlen(unfinished[index]));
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
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setUnfinishedFile(const std::string& nativePath) {
    if (nativePath.empty() || nativePath.size() >= kPathBytes) {
        unfinishedIndex.store(-1);
        return;
    }
    const int next = unfinishedIndex.load() == 0 ? 1 : 0;
    std::memcpy(unfinished[next], nativePath.c_str(), nativePath.size() + 1);
    unfinishedIndex.store(next);
}

bool makeExecutable(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0) return false;
    mode_t mode = info.st_mode & 07777;
    // Execute wherever reading is allowed: owner, group, others.
    mode |= (mode & 0444) >> 2;
    return ::chmod(nativePath.c_str(), mode) == 0;
}

}  // namespace console
