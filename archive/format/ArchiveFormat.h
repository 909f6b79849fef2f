// The QZA container layout shared by the reader and the writer: the 16-byte head, the 32-byte entry
// record, the name block trailer, and the flag bits.
#pragma once
#include <cstdint>
#include <string>

namespace qza {

// The head begins with these three bytes and the version digit.
constexpr char kMagic[] = "QZA";
constexpr uint32_t kMagicBytes = 3;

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
// The name is UTF-8, for a name CP932 cannot write; without it a name is CP932. Readers of the plain
// format never test this bit: they take such a name as CP932 (see isSafeForPlainReaders).
constexpr uint32_t kEntryUtf8Name = 8;

// ArchiveEntry::reserved: 0, nothing stored (the plain format, and archives made on Windows); with
// kEntryModeStored, the POSIX permission bits of the file (kEntryModeBits) below it.
constexpr uint32_t kEntryModeStored = 0x80000000;
constexpr uint32_t kEntryModeBits = 0777;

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
// The key text of an enciphered entry of a "QZA0" archive, each of which has a keystream of its own:
// the pass phrase followed by the entry's name as stored.
std::string entryKeyText(const std::string& password, const std::string& storedName);

// An entry's name as text (UTF-8), by the entry's flags: CP932 decoded strictly (the one conversion
// every reader uses, so a double-byte character whose trail byte has the value of a backslash is
// that character, never a separator), or a flagged UTF-8 name checked to be UTF-8. False when the
// bytes are no such text.
bool entryNameText(const std::string& name, uint32_t flags, std::string* utf8);

// The name as text for showing it: entryNameText, or where the bytes are no such text a readable
// form (U+FFFD for what is no CP932, escapes for what is no UTF-8). Never fails.
std::string readableEntryName(const std::string& name, uint32_t flags);

// What makes a name unsafe, for telling the user: none for a safe name.
enum class NameFault {
    none,
    empty,              // no name at all
    notText,            // bytes that are no CP932 text
    notUtf8,            // a name flagged as UTF-8 whose bytes are no UTF-8
    controlByte,        // a control character: below 0x20, DEL, or U+0080 to U+009F
    leavesDestination,  // an empty level (a leading, trailing or doubled '\'), "..", a colon or a '/'
    deviceName,         // a level Windows takes for a device (CON, NUL, COM1...)
    trailingDotOrSpace, // a level ending in a dot or a space, which Windows drops
    reservedCharacter,  // one of * ? " < > |
};

// Whether the name can be restored below a destination folder and means the same file on every
// platform, judged on its text (entryNameText): not empty; folder levels separated by single
// backslashes (no empty level, so no leading or trailing backslash); no level "." or ".." or ending
// in a dot or space (Windows drops those); no level that Windows takes for a device (CON, NUL,
// COM1...); no colon, '/', control character or any of * ? " < > |.
NameFault entryNameFault(const std::string& name, uint32_t flags);
inline bool isSafeEntryName(const std::string& name, uint32_t flags) {
    return entryNameFault(name, flags) == NameFault::none;
}

// A flagged UTF-8 name as a reader of the plain format sees it, taking its bytes for CP932: either no
// text at all (that reader then writes nothing under it) or a safe name. Read as Shift-JIS, UTF-8
// can only lose separators (a byte of a character pairing with a backslash after it), never gain
// them; the writer still refuses any name for which this does not hold.
bool isSafeForPlainReaders(const std::string& utf8Name);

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
