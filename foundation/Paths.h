// Path functions of the foundation library. Paths are CP932 byte strings with '\' separators.
#pragma once
#include <cstdint>
#include <string>

#include "SjisText.h"

// Folder of the running executable without a trailing backslash; set once at start-up.
extern std::string moduleFolder;

// Sets moduleFolder from the executable's full path, cut before its last backslash found by the
// Shift-JIS-aware search (a byte search would cut inside a name such as ソフト.exe). A path without
// a backslash is kept whole.
std::string folderOfPath(const std::string& executablePath);

// A network path (leading "\\") or a path with a colon anywhere stays as it is; anything else is
// taken relative to moduleFolder.
std::string makeAbsolutePath(const std::string& path);
int32_t pathExists(const std::string& path);         // 1 when a file or folder is there
int32_t createDirectories(const std::string& path);  // 1 when a folder exists there afterwards
