// POSIX side of the tool's console boundary: termios for echo-less input, chmod for the execute bits.
#include "platform_console.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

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

// Restores the terminal's settings when the read ends, however it ends.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(0, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(0, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(0, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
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

bool makeExecutable(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0) return false;
    mode_t mode = info.st_mode & 07777;
    // Execute wherever reading is allowed: owner, group, others.
    mode |= (mode & 0444) >> 2;
    return ::chmod(nativePath.c_str(), mode) == 0;
}

}  // namespace console
