// The QZA container layout shared by the reader and the writer: the 16-byte head, the 32-byte entry
// record, the name block trailer, and the flag bits.
#pragma once
#include <cstdint>
#include <string>

namespace qza {

constexpr uint32_t kHeadBytes = 16;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kTrailerBytes = 8;   // checkWord, headerCrc
constexpr uint32_t kMaxNameBytes = 255;

// headerFlags
constexpr uint32_t kHeaderHasCrc = 2;
constexpr uint32_t kHeaderEnciphered = 4;

// ArchiveEntry::flags
constexpr uint32_t kEntryCompressed = 1;
constexpr uint32_t kEntryHasCrc = 2;
constexpr uint32_t kEntryEnciphered = 4;

// Where the stub's archive begins when the stub is exactly this long.
constexpr uint32_t kDefaultArchiveStart = 0x16000;

// Stored entry data of a "QZA0" archive moves through the block output buffer in chunks of this size;
// the encoder mirrors that buffer, so the writer must feed it the same chunks.
constexpr uint32_t kStoredChunkBytes = 0x100000;

// The reader seeks with signed 32-bit positions: no byte of an archive may lie beyond this.
constexpr int64_t kMaxArchiveOffset = 0x7FFFFFFF;

// The pass phrase that keys entry data: the password, or the default phrase when it is empty.
std::string passPhrase(const std::string& password);
// The key text of an enciphered header: the pass phrase followed by the header label.
std::string headerKeyText(const std::string& password);

// True when the name can be restored below a destination folder and means the same file on every
// platform: not empty; folder levels separated by single backslashes (no empty level, so no leading
// or trailing backslash); no level "." or ".." or ending in a dot or space (Windows drops those);
// no level that Windows takes for a device (CON, NUL, COM1...); no colon, '/', control byte below
// 0x20 or any of * ? " < > |. Two-byte Shift-JIS characters are stepped over whole, so a trail byte
// with the value of a backslash or '|' is part of its character, not a separator.
bool isSafeEntryName(const std::string& name);

// What makes a name unsafe, for telling the user: none for a safe name.
enum class NameFault {
    none,
    empty,              // no name at all
    controlByte,        // a byte below 0x20
    leavesDestination,  // an empty level (a leading, trailing or doubled '\'), "..", a colon or a '/'
    deviceName,         // a level Windows takes for a device (CON, NUL, COM1...)
    trailingDotOrSpace, // a level ending in a dot or a space, which Windows drops
    reservedCharacter,  // one of * ? " < > |
};
NameFault entryNameFault(const std::string& name);

}  // namespace qza

// The 32-byte entry record, kept exactly as stored (deciphered).
struct ArchiveEntry {
    uint32_t flags = 0;
    uint32_t crc = 0;
    uint32_t reserved = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t attributes = 0;
    uint64_t lastWriteTime = 0;  // FILETIME
};

ArchiveEntry loadEntry(const uint8_t* bytes);         // from 32 stored bytes
void storeEntry(const ArchiveEntry& entry, uint8_t* bytes);
