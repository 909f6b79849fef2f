// The self-extractor's settings meet a POSIX system (see platform_ui.h): "$NAME" variables, the
// program found in PATH's absolute folders, started with fork and execv (no shell in between) in
// the destination, and waited for.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform_fs.h"
#include "platform_ui.h"

namespace platform {

PathStyle pathStyle() {
    return PathStyle::posix;
}

bool environmentVariable(const std::string& name, std::string* value) {
    const char* text = std::getenv(name.c_str());
    if (text == nullptr) return false;
    *value = text;
    return true;
}

bool findProgram(const std::string& name, std::string* program, uint32_t* systemError) {
    *systemError = ENOENT;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start < folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return systemPathFromNative(candidate, program);
        }
    }
    return false;
}

bool runProgram(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder, int32_t* exitCode, uint32_t* systemError) {
    // Everything the child needs is made before fork: between fork and exec only calls that are
    // safe there (chdir, execv, write, _exit).
    const std::string path = nativePathFromSystem(program);
    const std::string folder = nativePathFromSystem(workingFolder);
    std::vector<std::string> words(1, path);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    // The child reports why it could not start through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *systemError = uint32_t(errno);
        return false;
    }
    // What this program wrote so far comes before whatever the child writes.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        *systemError = uint32_t(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        int error = 0;
        if (chdir(folder.c_str()) != 0) {
            error = errno;
        } else {
            execv(path.c_str(), argv.data());
            error = errno;
        }
        ssize_t written;
        do {
            written = write(report[1], &error, sizeof error);
        } while (written < 0 && errno == EINTR);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A Ctrl-C reaches the child too (one process group): this program waits on for its end.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == ssize_t(sizeof error)) {
        *systemError = uint32_t(error);
        return false;
    }
    *exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

}  // namespace platform
