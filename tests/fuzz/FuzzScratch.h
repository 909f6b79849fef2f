// A scratch folder per fuzzing process, for targets that must go through real files: the archive
// under test is written there, and extractions go into a fresh subfolder that is emptied afterwards.
#pragma once
#include <cstdint>
#include <string>

namespace fuzz {

// Native (UTF-8) path of this process's scratch folder; created on first use.
const std::string& scratchFolder();
// Writes bytes to <scratch>/name and returns the file's system (CP932) path.
std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size);
// Removes everything below a native path (the path itself too).
void removeTree(const std::string& nativePath);
// Names of the members of a native folder.
bool folderMembers(const std::string& nativePath, std::string* joined, size_t* count);

}  // namespace fuzz
