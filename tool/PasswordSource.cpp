// Reading passwords from a file or from the terminal.
#include "PasswordSource.h"

#include <vector>

#include "SystemFile.h"
#include "VisibleText.h"
#include "platform_console.h"
#include "platform_fs.h"

namespace {

// A password file is a few bytes; anything much larger is a mistake (a wrong file named).
constexpr uint32_t kLargestPasswordFile = 64 * 1024;

}  // namespace

// At most one line feed is stripped: "pw\n" gives "pw", "pw\n\n" gives "pw\n", and "pw\r\n" keeps
// its carriage return.
std::string passwordFromFileBytes(const std::string& bytes) {
    if (!bytes.empty() && bytes.back() == '\n') return bytes.substr(0, bytes.size() - 1);
    return bytes;
}

bool readPasswordFile(const std::string& nativePath, std::string* password, std::string* error) {
    std::string systemPath;
    SystemFile file;
    // The native path is converted first; a failed conversion or open gives the same message as a
    // failed read.
    if (!platform::systemPathFromNative(nativePath, &systemPath) || !file.open(systemPath, SystemFile::OpenMode::read)) {
        *error = "cannot read the password file '" + visibleText(nativePath) + "'";
        return false;
    }
    uint32_t size = file.fileSize();
    // The limit is 64 KiB, so a file of exactly 65536 bytes is still read.
    if (size > kLargestPasswordFile) {
        *error = "the password file '" + visibleText(nativePath) + "' is larger than 64 KiB";
        return false;
    }
    std::vector<char> bytes(size);
    // An empty file skips the read and yields an empty password. A short read is a failure rather
    // than a partial password.
    if (size != 0 && file.read(bytes.data(), size) != size) {
        *error = "cannot read the password file '" + visibleText(nativePath) + "'";
        return false;
    }
    *password = passwordFromFileBytes(std::string(bytes.begin(), bytes.end()));
    return true;
}

bool promptPassword(const std::string& prompt, std::string* password) {
    // Without a terminal nothing is written and false is returned, so piped input is never taken
    // as a password. The prompt goes to the error stream, leaving standard output to the command.
    if (!console::isTerminal(console::Stream::input)) return false;
    console::write(console::Stream::error, prompt);
    return console::readLine(password, false);
}
