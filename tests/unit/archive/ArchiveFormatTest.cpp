// Entry record layout and the entry-name check that keeps restored files inside the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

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
        EXPECT_EQ(qza::isSafeEntryName(c.name, 0), c.safe) << c.label;
    }
}

}  // namespace

namespace {

struct FaultCase {
    std::string name;
    qza::NameFault fault;
    uint32_t flags = 0;  // kEntryUtf8Name: the name is UTF-8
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
        // Judged on the text the name is restored as: a lead byte takes the byte after it in the
        // checker as in the conversion (F6 5C is one character of the user-defined rows, no
        // separator), and bytes that are no CP932 text are refused as such.
        {"\xF6\x5C\\x", NameFault::none},
        {"\xFC\x4B", NameFault::none},  // the last character CP932 defines
        {"\x81", NameFault::notText},
        {"a\x81 b", NameFault::notText},
        {"\x85\x40", NameFault::notText},  // a lead byte whose row holds nothing there
        {"\x80", NameFault::notText},
        {std::string("del\x7F", 4), NameFault::controlByte},
        // UTF-8 names (flagged): the same rules on the same text.
        {"caf\xC3\xA9.txt", NameFault::none, qza::kEntryUtf8Name},
        {"\xED\x95\x9C\\\xF0\x9F\x98\x80", NameFault::none, qza::kEntryUtf8Name},  // 한\😀
        {"..\\caf\xC3\xA9", NameFault::leavesDestination, qza::kEntryUtf8Name},
        {"Z\xC3\xAB\\CON.txt", NameFault::deviceName, qza::kEntryUtf8Name},
        {"caf\xC3\xA9 \\x", NameFault::trailingDotOrSpace, qza::kEntryUtf8Name},
        {"c1\xC2\x9B", NameFault::controlByte, qza::kEntryUtf8Name},
        {"\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x8E", NameFault::none, qza::kEntryUtf8Name},  // full-width "con"
        {"caf\xC3", NameFault::notUtf8, qza::kEntryUtf8Name},
        {"\xC0\xAF", NameFault::notUtf8, qza::kEntryUtf8Name},  // an overlong '/'
        {"\xE3\x5C", NameFault::notUtf8, qza::kEntryUtf8Name},  // a lead byte before a backslash
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qza::entryNameFault(c.name, c.flags), c.fault);
        EXPECT_EQ(qza::isSafeEntryName(c.name, c.flags), c.fault == NameFault::none);
    }
}

size_t levelsOf(const std::string& utf8) {
    return size_t(std::count(utf8.begin(), utf8.end(), '\\')) + 1;
}

// UTF-8 names read as CP932 by a reader that knows no UTF-8 flag: they never gain a separator, so
// such a reader stays inside its destination (or finds no text and writes nothing); the writer's
// check accepts exactly the names for which that holds. Seeded names from a pool with ASCII,
// separators, dots and characters of every width.
TEST(ArchiveFormat, Utf8NamesReadAsCp932GainNoSeparator) {
    const char* const pool[] = {"a", "Z", ".", "\\", " ", "\xC3\xA9", "\xC3\xAB", "\xE3\x81\x81", "\xE3\x82\xBD",
                                "\xE8\xA1\xA8", "\xED\x95\x9C", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xCE\xA9",
                                "\xD0\x96", "\xEF\xBD\xB1"};
    const uint32_t seed = 20261213;
    std::mt19937 random(seed);
    size_t readable = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string name;
        const int length = 1 + int(random() % 12);
        for (int k = 0; k < length; ++k) name += pool[random() % (sizeof pool / sizeof pool[0])];
        if (!qza::isSafeEntryName(name, qza::kEntryUtf8Name)) continue;
        std::string asCp932;
        if (!qza::entryNameText(name, 0, &asCp932)) {
            EXPECT_TRUE(qza::isSafeForPlainReaders(name));
            continue;
        }
        ++readable;
        ASSERT_LE(levelsOf(asCp932), levelsOf(name)) << "seed " << seed << ": " << name;
        EXPECT_EQ(qza::isSafeForPlainReaders(name), qza::isSafeEntryName(name, 0)) << "seed " << seed << ": " << name;
    }
    EXPECT_GT(readable, 100u) << "too few names read as CP932 to show anything";
}

}  // namespace
