// The QZA container layout shared by the reader and the writer: the 16-byte head, the 32-byte entry
// record, the name block trailer, and the flag bits.
#pragma once
#include <cstdint>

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
