// Entry records, key texts and the entry-name check shared by the archive reader and writer.
#include "ArchiveFormat.h"

#include <cstring>

#include "KeystreamCipher.h"
#include "LittleEndian.h"
#include "Utf8.h"
#include "VisibleText.h"
#include "platform_fs.h"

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
    return password.empty() ? std::string(kDefaultPassPhrase) : password;
}

std::string headerKeyText(const std::string& password) {
    return passPhrase(password) + kHeaderKeyLabel;
}

std::string entryKeyText(const std::string& password, const std::string& storedName) {
    return passPhrase(password) + storedName;
}

namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A level whose part before the first dot names a DOS device opens that device on Windows.
bool isDeviceName(const std::string& level) {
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
        return base[3] >= '0' && base[3] <= '9';
    }
    return false;
}

NameFault levelFault(const std::string& level) {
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

bool isControl(uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// The checks on a name's text, character by character: in UTF-8 no byte of a longer character has
// the value of an ASCII one, so separators and reserved characters are found by their bytes alone.
NameFault textFault(const std::string& text) {
    std::string level;
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        uint32_t c = 0;
        utf8::decode(text, &position, &c);
        if (c == '\\') {
            const NameFault fault = levelFault(level);
            if (fault != NameFault::none) {
                return fault;
            }
            level.clear();
            continue;
        }
        if (isControl(c)) {
            return NameFault::controlByte;
        }
        if (c == ':' || c == '/') {
            return NameFault::leavesDestination;
        }
        if (c < 0x80 && std::strchr("*?\"<>|", int(c)) != nullptr) {
            return NameFault::reservedCharacter;
        }
        level.append(text, start, position - start);
    }
    return levelFault(level);
}

}  // namespace

bool entryNameText(const std::string& name, uint32_t flags, std::string* utf8) {
    if (flags & kEntryUtf8Name) {
        if (!utf8::isText(name)) {
            return false;
        }
        *utf8 = name;
        return true;
    }
    return platform::utf8FromCp932(name, utf8);
}

std::string readableEntryName(const std::string& name, uint32_t flags) {
    std::string text;
    if (entryNameText(name, flags, &text)) {
        return text;
    }
    return (flags & kEntryUtf8Name) ? visibleText(name) : platform::readableFromCp932(name);
}

NameFault entryNameFault(const std::string& name, uint32_t flags) {
    if (name.empty()) {
        return NameFault::empty;
    }
    std::string text;
    if (!entryNameText(name, flags, &text)) {
        return (flags & kEntryUtf8Name) ? NameFault::notUtf8 : NameFault::notText;
    }
    return textFault(text);
}

bool isSafeForPlainReaders(const std::string& utf8Name) {
    const NameFault asCp932 = entryNameFault(utf8Name, 0);
    return asCp932 == NameFault::none || asCp932 == NameFault::notText;
}

}  // namespace qza
