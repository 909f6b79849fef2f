// Version records: a block made by hand from the format reads as written; what the tool changes
// (description, product name, versions) reads back, every other value kept, and the lengths and
// 4-byte boundaries stay the format's.
#include "VersionRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LittleEndian.h"

namespace {

// Appends each byte as one UTF-16LE unit, terminating zero included, so only ASCII text comes out
// right.
void putUnits(std::vector<uint8_t>* bytes, const char* text) {
    for (const char* c = text; ; ++c) {
        bytes->push_back(uint8_t(*c));
        bytes->push_back(0);
        if (*c == '\0') break;
    }
}

// VS_VERSION_INFO with a 52-byte fixed part and StringFileInfo > 040904B0 > CompanyName = "Acme",
// laid out by hand: key, 0, padding to 4, value, padding to 4, children.
std::vector<uint8_t> handMadeRecord() {
    std::vector<uint8_t> text;  // String: 6 + "CompanyName\0" (24) = 30, pad 2, value "Acme\0" (10) = 42
    text.resize(6);
    putUnits(&text, "CompanyName");
    // The key ends at 30 bytes; padding to 32 puts the value on a 4-byte boundary.
    text.resize(32, 0);
    putUnits(&text, "Acme");
    storeLE16(text.data(), uint32_t(text.size()));
    // Value length 5 counts UTF-16 units of "Acme\0", and type 1 marks the value as text.
    storeLE16(text.data() + 2, 5);
    storeLE16(text.data() + 4, 1);
    std::vector<uint8_t> table(6);
    // 24 bytes is already a multiple of 4, so the String block follows with no padding.
    putUnits(&table, "040904B0");  // 6 + 18 = 24
    table.insert(table.end(), text.begin(), text.end());
    storeLE16(table.data(), uint32_t(table.size()));
    storeLE16(table.data() + 4, 1);
    std::vector<uint8_t> strings(6);
    putUnits(&strings, "StringFileInfo");  // 6 + 30 = 36
    strings.insert(strings.end(), table.begin(), table.end());
    storeLE16(strings.data(), uint32_t(strings.size()));
    storeLE16(strings.data() + 4, 1);
    std::vector<uint8_t> root(6);
    putUnits(&root, "VS_VERSION_INFO");  // 6 + 32 = 38, pad to 40
    // 38 bytes are padded to 40 so the fixed part starts on a 4-byte boundary.
    root.resize(40, 0);
    std::vector<uint8_t> fixed(52, 0);
    storeLE32(fixed.data(), 0xFEEF04BD);
    storeLE32(fixed.data() + 8, 0x00010002);
    storeLE32(fixed.data() + 12, 0x00030004);
    root.insert(root.end(), fixed.begin(), fixed.end());
    root.insert(root.end(), strings.begin(), strings.end());
    storeLE16(root.data(), uint32_t(root.size()));
    // The root's value length is in bytes, 52, and its type stays 0 for binary.
    storeLE16(root.data() + 2, 52);
    return root;
}

TEST(VersionRecord, AHandMadeRecordReadsAsLaidOut) {
    VersionBlock record;
    ASSERT_TRUE(readVersionRecord(handMadeRecord(), &record));
    std::string value;
    ASSERT_TRUE(versionText(record, "CompanyName", &value));
    EXPECT_EQ(value, "Acme");
    EXPECT_FALSE(versionText(record, "ProductName", &value));
    uint16_t parts[4];
    ASSERT_TRUE(fixedFileVersion(record, parts));
    // Parts come from the halves' 16-bit words: 0x00010002 gives 1 and 2, and 0x00030004 gives 3
    // and 4.
    EXPECT_EQ(parts[0], 1);
    EXPECT_EQ(parts[3], 4);
    // Written again unchanged, it is the same bytes.
    EXPECT_EQ(writeVersionRecord(record), handMadeRecord());
}

TEST(VersionRecord, ChangedValuesReadBackAndTheRestIsKept) {
    VersionBlock record;
    ASSERT_TRUE(readVersionRecord(handMadeRecord(), &record));
    setVersionText(&record, "FileDescription", "製品 Setup 😀");
    setVersionText(&record, "CompanyName", "Müller");
    // 65535 is the largest value a 16-bit part can take.
    const uint16_t parts[4] = {2, 5, 1, 65535};
    ASSERT_TRUE(setFixedVersions(&record, parts));
    const std::vector<uint8_t> bytes = writeVersionRecord(record);
    // The root's length field must equal the size actually written.
    EXPECT_EQ(loadLE16(bytes.data()), bytes.size());
    VersionBlock back;
    ASSERT_TRUE(readVersionRecord(bytes, &back));
    std::string value;
    ASSERT_TRUE(versionText(back, "FileDescription", &value));
    EXPECT_EQ(value, "製品 Setup 😀");
    ASSERT_TRUE(versionText(back, "CompanyName", &value));
    EXPECT_EQ(value, "Müller");
    uint16_t read[4];
    ASSERT_TRUE(fixedFileVersion(back, read));
    EXPECT_EQ(std::vector<uint16_t>(read, read + 4), std::vector<uint16_t>(parts, parts + 4));
    // The product version sits beside the file version in the fixed part.
    EXPECT_EQ(loadLE32(back.value.data() + 16), 0x00020005u);
    EXPECT_EQ(loadLE32(back.value.data() + 20), 0x0001FFFFu);
}

TEST(VersionRecord, ANewRecordHasTheFixedPartAndOneTable) {
    VersionBlock record = newVersionRecord();
    setVersionText(&record, "ProductName", "Product");
    VersionBlock back;
    ASSERT_TRUE(readVersionRecord(writeVersionRecord(record), &back));
    std::string value;
    ASSERT_TRUE(versionText(back, "ProductName", &value));
    EXPECT_EQ(value, "Product");
    uint16_t parts[4];
    EXPECT_TRUE(fixedFileVersion(back, parts));
    // The second child holds one entry whose value pairs language 0x0409 with code page 0x04B0.
    ASSERT_EQ(back.children.size(), 2u);
    ASSERT_EQ(back.children[1].children.size(), 1u);
    EXPECT_EQ(back.children[1].children[0].value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

TEST(VersionRecord, LengthsThatDoNotFitAreRefused) {
    const std::vector<uint8_t> good = handMadeRecord();
    std::vector<uint8_t> longRoot = good;
    storeLE16(longRoot.data(), uint32_t(good.size() + 4));
    std::vector<uint8_t> longChild = good;
    // Offset 92 is 40 + 52, the length field of StringFileInfo, set far past its parent's end.
    storeLE16(longChild.data() + 92, 0x400);  // StringFileInfo's length past its parent
    // The first 20 bytes cut the root's key off before its terminating zero.
    std::vector<uint8_t> noKeyEnd(good.begin(), good.begin() + 20);
    storeLE16(noKeyEnd.data(), 20);
    std::vector<uint8_t> bigValue = good;
    // The root's value length is raised to 0x300, well beyond what the record holds.
    storeLE16(bigValue.data() + 2, 0x300);
    for (const std::vector<uint8_t>* bytes : {&longRoot, &longChild, &noKeyEnd, &bigValue}) {
        VersionBlock record;
        EXPECT_FALSE(readVersionRecord(*bytes, &record));
    }
}

}  // namespace
