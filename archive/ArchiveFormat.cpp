// Entry records, key texts and the entry-name check shared by the archive reader and writer.
#include "ArchiveFormat.h"

#include <cstring>

#include "KeystreamCipher.h"
#include "LittleEndian.h"
#include "SjisText.h"

// Reads the 32-byte record as six little-endian 32-bit words at offsets 0 to 20, then the 64-bit
// write time at 24, so the caller must supply at least kEntryBytes bytes.
ArchiveEntry loadEntry(const uint8_t* bytes) {
    ArchiveEntry entry;
    entry.flags = loadLE32(bytes);
    entry.crc = loadLE32(bytes + 4);
    entry.reserved = loadLE32(bytes + 8);
    entry.packedSize = loadLE32(bytes + 12);
    entry.size = loadLE32(bytes + 16);
    entry.attributes = loadLE32(bytes + 20);
    entry.lastWriteTime = loadLE64(bytes + 24);
    return entry;
}

// Writes the same layout that loadEntry reads, so storing an entry and loading it back gives the
// same fields.
void storeEntry(const ArchiveEntry& entry, uint8_t* bytes) {
    storeLE32(bytes, entry.flags);
    storeLE32(bytes + 4, entry.crc);
    storeLE32(bytes + 8, entry.reserved);
    storeLE32(bytes + 12, entry.packedSize);
    storeLE32(bytes + 16, entry.size);
    storeLE32(bytes + 20, entry.attributes);
    storeLE64(bytes + 24, entry.lastWriteTime);
}

namespace qza {

std::string passPhrase(const std::string& password) {
    // An empty password falls back to kDefaultPassPhrase, so data and header keys always start
    // with some phrase.
    return password.empty() ? std::string(kDefaultPassPhrase) : password;
}

std::string headerKeyText(const std::string& password) {
    return passPhrase(password) + kHeaderKeyLabel;
}

namespace {

char upperAscii(char c) {
    // Only ASCII letters are folded, so bytes above 0x7F, such as Shift-JIS bytes, pass through
    // unchanged.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A level whose part before the first dot names a DOS device opens that device on Windows.
bool isDeviceName(const std::string& level) {
    // With no dot, find gives npos and the whole level is kept; for example "con .txt" becomes
    // "con ", then "CON", a device.
    std::string base = level.substr(0, level.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (char& c : base) {
        c = upperAscii(c);
    }
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (base == device) {
            return true;
        }
    }
    // Current Windows reserves COM0 and LPT0 as well.
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        // Only four-character names qualify, so "COM9" is a device but "COM10" is not.
        return base[3] >= '0' && base[3] <= '9';
    }
    return false;
}

NameFault levelFault(const std::string& level) {
    // An empty level comes from a leading, doubled or trailing backslash.
    if (level.empty() || level == "..") {
        return NameFault::leavesDestination;
    }
    // Covers "." too: Windows strips trailing dots and spaces from a level.
    const char last = level.back();
    if (last == '.' || last == ' ') {
        return NameFault::trailingDotOrSpace;
    }
    return isDeviceName(level) ? NameFault::deviceName : NameFault::none;
}

}  // namespace

NameFault entryNameFault(const std::string& name) {
    if (name.empty()) {
        return NameFault::empty;
    }
    std::string level;
    const size_t length = name.size();
    size_t i = 0;
    while (i < length) {
        const uint8_t c = static_cast<uint8_t>(name[i]);
        // A lead byte counts as a pair only when a valid trail byte follows; a lone lead byte at
        // the end is judged as a single byte.
        if (isLeadByte(c) && i + 1 < length && isTrailByte(static_cast<uint8_t>(name[i + 1]))) {
            level.append(name, i, 2);
            i += 2;
            continue;
        }
        if (c == '\\') {
            const NameFault fault = levelFault(level);
            if (fault != NameFault::none) {
                return fault;
            }
            level.clear();
        } else if (c < 0x20) {
            return NameFault::controlByte;
        } else if (c == ':' || c == '/') {
            return NameFault::leavesDestination;
        } else if (std::strchr("*?\"<>|", c) != nullptr) {
            return NameFault::reservedCharacter;
        } else {
            level.push_back(static_cast<char>(c));
        }
        ++i;
    }
    // The last level has no backslash after it, so it is checked here; a trailing backslash leaves
    // it empty, which gives leavesDestination.
    return levelFault(level);
}

bool isSafeEntryName(const std::string& name) {
    return entryNameFault(name) == NameFault::none;
}

}  // namespace qza
