// Entry record layout and the entry-name check that keeps restored files inside the destination.
#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveFormat.h"
#include "LittleEndian.h"

namespace {

TEST(ArchiveFormat, EntryFieldsSitAtTheirOffsets) {
    uint8_t bytes[32];
    for (uint8_t i = 0; i < 32; ++i) bytes[i] = i;
    const ArchiveEntry entry = loadEntry(bytes);
    EXPECT_EQ(entry.flags, 0x03020100u);
    EXPECT_EQ(entry.crc, 0x07060504u);
    EXPECT_EQ(entry.reserved, 0x0B0A0908u);
    EXPECT_EQ(entry.packedSize, 0x0F0E0D0Cu);
    EXPECT_EQ(entry.size, 0x13121110u);
    EXPECT_EQ(entry.attributes, 0x17161514u);
    EXPECT_EQ(entry.lastWriteTime, 0x1F1E1D1C1B1A1918ull);
    uint8_t again[32] = {};
    storeEntry(entry, again);
    EXPECT_EQ(0, memcmp(bytes, again, 32));
}

TEST(ArchiveFormat, KeyTexts) {
    EXPECT_EQ(qza::passPhrase(""), "PlumKestrelHollow");
    EXPECT_EQ(qza::passPhrase("pw"), "pw");
    EXPECT_EQ(qza::headerKeyText(""), "PlumKestrelHollowLintel");
    EXPECT_EQ(qza::headerKeyText("pw"), "pwLintel");
}

struct NameCase {
    const char* label;
    std::string name;
    bool safe;
};

TEST(ArchiveFormat, EntryNameSafety) {
    const NameCase cases[] = {
        {"plain file", "a.txt", true},
        {"nested", "dir\\sub\\file.bin", true},
        {"dots inside", "a..b\\.hidden", true},
        {"trail byte 0x5C ends a level", "\x95\x5C\\x", true},            // 表\x
        {"trail byte 0x5C ends the name", "dir\\\x83\x5C", true},         // dir\ソ
        {"trail byte 0x7C is no pipe", "\x83\x7C", true},                 // ポ
        {"255 bytes", std::string(255, 'n'), true},
        {"empty", "", false},
        {"leading backslash", "\\etc\\passwd", false},
        {"network path", "\\\\host\\share\\f", false},
        {"trailing backslash", "dir\\", false},
        {"doubled backslash", "a\\\\b", false},
        {"dot level", ".\\a", false},
        {"dot dot level", "a\\..\\..\\b", false},
        {"dot dot alone", "..", false},
        {"dot dot after a trail byte 0x5C", "\x95\x5C\\..", false},
        {"drive letter", "C:\\x", false},
        {"stream", "a.txt:zone", false},
        {"slash", "a/b", false},
        {"slash parent", "../b", false},
        {"control byte", std::string("a\x01", 2), false},
        {"nul byte", std::string("a\0b", 3), false},
        {"star", "*.txt", false},
        {"question mark", "a?", false},
        {"double quote", "a\"b", false},
        {"less than", "a<b", false},
        {"greater than", "a>b", false},
        {"pipe", "a|b", false},
        {"trailing dot", "name.", false},
        {"trailing space", "dir \\f", false},
        {"device", "CON", false},
        {"device with extension", "sub\\nul.txt", false},
        {"numbered device", "com1", false},
        {"not a device", "console", true},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(qza::isSafeEntryName(c.name), c.safe) << c.label;
    }
}

}  // namespace

namespace {

struct FaultCase {
    std::string name;
    qza::NameFault fault;
};

TEST(ArchiveFormat, NameFaultsSayWhatIsWrong) {
    using qza::NameFault;
    const FaultCase cases[] = {
        {"a\\b.txt", NameFault::none},
        {"\x95\x5C\\\x83\x5C.txt", NameFault::none},  // trail bytes 0x5C are no separators
        {"", NameFault::empty},
        {std::string("a\x1b[31m", 6), NameFault::controlByte},
        {std::string("a\x1f", 2), NameFault::controlByte},  // the last control byte
        {"a\\..\\b", NameFault::leavesDestination},
        {"..", NameFault::leavesDestination},
        {"\\abs", NameFault::leavesDestination},
        {"dir\\", NameFault::leavesDestination},
        {"a\\\\b", NameFault::leavesDestination},
        {"C:x", NameFault::leavesDestination},
        {"a/b", NameFault::leavesDestination},
        {"dir\\CON", NameFault::deviceName},
        {"com1.txt", NameFault::deviceName},
        // Every digit makes a port, 0 included; the part before the first dot counts, spaces
        // before that dot dropped; the console's own names too.
        {"COM0", NameFault::deviceName},
        {"lpt0.txt", NameFault::deviceName},
        {"COM9", NameFault::deviceName},
        {"LPT9.log", NameFault::deviceName},
        {"CON .txt", NameFault::deviceName},
        {"CONIN$", NameFault::deviceName},
        {"dir\\conout$.txt", NameFault::deviceName},
        {"COM10", NameFault::none},
        {"LPTX", NameFault::none},
        {"CONIN", NameFault::none},
        {"x.", NameFault::trailingDotOrSpace},
        {".", NameFault::trailingDotOrSpace},
        {"x \\y", NameFault::trailingDotOrSpace},
        {"a|b", NameFault::reservedCharacter},
        {"a?b", NameFault::reservedCharacter},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qza::entryNameFault(c.name), c.fault);
        EXPECT_EQ(qza::isSafeEntryName(c.name), c.fault == NameFault::none);
    }
}

}  // namespace
