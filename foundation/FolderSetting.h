// A folder as a packager writes it into a self-extractor ("qza sfx --dest"), turned into the folder
// it names on the machine where the self-extractor runs: the environment variables of that system
// expanded, and a relative folder taken below a base (the self-extractor's own folder). Pure text
// work, the same for the stub that resolves a setting and the tool that checks one.
#pragma once
#include <string>

// Which system's spelling a setting uses: Windows, "%NAME%" and "C:\..." or "\\server\..."; POSIX,
// "$NAME" or "${NAME}" and "/...".
enum class PathStyle { windows, posix };

// A variable's value where the setting is resolved: false when it is not set.
using VariableLookup = bool (*)(const std::string& name, std::string* value);

enum class FolderSettingResult {
    resolved,
    unsetVariable,  // *detail: the variable as written ("%TEMP%", "$HOME"), not set or empty there
    malformed,      // *detail: what is wrong; a stray '%' or '$', an empty name, a Windows folder
                    // relative to a drive ("C:x", "\x") rather than to the base
};

// Resolves setting in style: every variable replaced by its value (values are not expanded again),
// then, when the result is relative, joined to nativeBase (a folder in the same style) with the
// style's separator. *folder gets the native path, not yet cleaned of "." and "..". An empty
// setting is malformed.
FolderSettingResult resolveFolderSetting(const std::string& setting, PathStyle style, VariableLookup lookup,
                                         const std::string& nativeBase, std::string* folder, std::string* detail);
