// Path functions of the foundation library over system paths: UTF-8 byte strings with '\'
// separators (see platform_fs.h). In UTF-8 the byte 0x5C is never part of another character, so
// every search for a separator here is a plain byte search.
#pragma once
#include <cstdint>
#include <string>

// The folder of the running executable without a trailing backslash, as the system names it: found
// at the first call (make that call before starting threads) and the same for the rest of the
// process; empty when the system cannot tell. Relative paths resolve against it, never against the
// current folder, which whoever started the program chose.
const std::string& programFolder();

// The executable's full path cut before its last backslash; a path without one is kept whole.
std::string folderOfPath(const std::string& executablePath);

// Index of the last backslash of a system path, or -1.
int32_t lastSeparator(const std::string& systemPath);

// A network path (leading "\\") or a path with a colon anywhere stays as it is; anything else is
// taken relative to programFolder().
std::string makeAbsolutePath(const std::string& path);
// True when path lies below folder: every level of folder, then at least one more. Both are final
// paths the system gave for open handles (normalized, in the same form and case), so they are
// compared byte for byte; an empty folder has nothing below it.
bool isPathBelow(const std::string& folder, const std::string& path);
int32_t pathExists(const std::string& path);         // 1 when a file or folder is there
int32_t createDirectories(const std::string& path);  // 1 when a folder exists there afterwards

// A path as messages show it: in the form its user writes it (no "Z:\" drive on POSIX), control
// bytes made visible (VisibleText.h), in single quotes.
std::string quotedPath(const std::string& systemPath);
