// Resolving a packager's folder setting (see FolderSetting.h).
#include "FolderSetting.h"

namespace {

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// Windows takes both '/' and '\' as separators; POSIX only '/', so a backslash there is an
// ordinary name byte.
bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the next variable's name starts and ends in text from at, and where the text goes on after
// it: Windows "%NAME%" (any characters but '%', '=' and controls, as the system allows, so that
// "%ProgramFiles(x86)%" is one); POSIX "$NAME" and "${NAME}" (letters, digits and '_', not first a
// digit). False when the variable is not well formed.
bool scanVariable(const std::string& text, size_t at, PathStyle style, size_t* nameStart, size_t* nameEnd,
                  size_t* next) {
    // A Windows name runs to the next '%': for "%TEMP%\x" at 0, close is 5, the name spans bytes 1
    // to 5 and scanning resumes at 6; "%%" gives an empty name, and a '%' with no partner fails.
    if (style == PathStyle::windows) {
        const size_t close = text.find('%', at + 1);
        if (close == std::string::npos || close == at + 1) return false;
        for (size_t i = at + 1; i < close; ++i) {
            if (text[i] == '=' || static_cast<unsigned char>(text[i]) < 0x20) return false;
        }
        *nameStart = at + 1;
        *nameEnd = close;
        *next = close + 1;
        return true;
    }
    // For "${HOME}/a" at 0, braced is true, the name spans 2 to 6, the '}' at 6 is stepped over
    // and next is 7; "$1" and "${}" fail because a name may not start with a digit or be empty.
    const bool braced = at + 1 < text.size() && text[at + 1] == '{';
    size_t end = at + (braced ? 2 : 1);
    *nameStart = end;
    if (end >= text.size() || !isNameStart(text[end])) return false;
    while (end < text.size() && isNameChar(text[end])) ++end;
    *nameEnd = end;
    if (braced) {
        // A braced name must end exactly at '}', so "${A-B}" fails, while the unbraced "$A-B"
        // reads the name A and leaves "-B" as text.
        if (end >= text.size() || text[end] != '}') return false;
        ++end;
    }
    *next = end;
    return true;
}

}  // namespace

// Every copied byte and every accepted value is non-empty, so a non-empty setting always expands
// to a non-empty string, and the expanded[0] reads below stay in range.
FolderSettingResult resolveFolderSetting(const std::string& setting, PathStyle style, VariableLookup lookup,
                                         const std::string& nativeBase, std::string* folder, std::string* detail) {
    if (setting.empty()) {
        *detail = "no folder";
        return FolderSettingResult::malformed;
    }
    const char mark = style == PathStyle::windows ? '%' : '$';
    std::string expanded;
    for (size_t at = 0; at < setting.size();) {
        if (setting[at] != mark) {
            expanded.push_back(setting[at++]);
            continue;
        }
        size_t nameStart = 0;
        size_t nameEnd = 0;
        size_t next = 0;
        // The detail counts bytes from 1: in "ab$" the stray '$' is the third byte, so the detail
        // says "at byte 3".
        if (!scanVariable(setting, at, style, &nameStart, &nameEnd, &next)) {
            *detail = std::string("a '") + mark + "' that starts no variable at byte " + std::to_string(at + 1);
            return FolderSettingResult::malformed;
        }
        std::string value;
        // An empty value is refused as if the variable were unset, even though it would expand to
        // nothing.
        if (!lookup(setting.substr(nameStart, nameEnd - nameStart), &value) || value.empty()) {
            *detail = setting.substr(at, next - at);
            return FolderSettingResult::unsetVariable;
        }
        expanded += value;
        at = next;
    }
    // A leading '/' makes a POSIX result absolute; anything else is joined to the base, so "data"
    // under "/opt/app" becomes "/opt/app/data".
    if (style == PathStyle::posix) {
        *folder = expanded[0] == '/' ? expanded : nativeBase + "/" + expanded;
        return FolderSettingResult::resolved;
    }
    // The result is kept as it is when it is "C:\x" or a network path like "\\server\x", with
    // either slash. A drive without a separator ("C:x"), a single leading separator, or a ':'
    // anywhere else is malformed. Anything else is joined to the base, so "Out" under "D:\App"
    // becomes "D:\App\Out".
    const bool drive = expanded.size() >= 2 && isDriveLetter(expanded[0]) && expanded[1] == ':';
    if (drive && expanded.size() >= 3 && isSeparator(expanded[2], style)) {
        *folder = expanded;
    } else if (expanded.size() >= 2 && isSeparator(expanded[0], style) && isSeparator(expanded[1], style)) {
        *folder = expanded;  // a network path
    } else if (drive || isSeparator(expanded[0], style) || expanded.find(':') != std::string::npos) {
        *detail = "'" + expanded + "' is relative to a drive rather than to the program's folder";
        return FolderSettingResult::malformed;
    } else {
        *folder = nativeBase + "\\" + expanded;
    }
    return FolderSettingResult::resolved;
}
