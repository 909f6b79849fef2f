// The headers of a PE image as "qza sfx" reads and changes them, on a stub made by hand: the layout
// read back, a section appended where the format wants it (or refused where there is no room), and
// the image checksum as the system computes it.
#include "PeImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeTestImage.h"

namespace {

TEST(PeImage, TheLayoutOfAStubReadsAsMade) {
    const std::vector<uint8_t> image = pe_test::stubImage();
    PeLayout layout;
    std::string error;
    ASSERT_TRUE(readPeLayout(image, &layout, &error)) << error;
    EXPECT_EQ(layout.sectionTable, pe_test::kSectionTable);
    EXPECT_EQ(layout.checksumField, pe_test::kOptionalHeader + 64);
    EXPECT_EQ(layout.fileAlignment, 0x200u);
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[1].name, ".rsrc");
    EXPECT_EQ(layout.rawEnd, image.size());
    uint32_t address = 0;
    uint32_t size = 0;
    dataDirectory(image, layout, kResourceDirectory, &address, &size);
    EXPECT_EQ(address, pe_test::kResourceAddress);
    uint32_t offset = 0;
    EXPECT_TRUE(fileOffsetOf(layout, address, size, &offset));
    EXPECT_EQ(offset, layout.sections[1].rawOffset);
    EXPECT_FALSE(fileOffsetOf(layout, address, size + 0x1000, &offset));
}

TEST(PeImage, AnythingThatIsNoImageIsRefused) {
    const std::vector<uint8_t> good = pe_test::stubImage();
    std::vector<uint8_t> noPe = good;
    noPe[pe_test::kNewHeader] = 'X';
    std::vector<uint8_t> farHeader = good;
    storeLE32(farHeader.data() + 0x3C, 0xFFFFFFF0);
    std::vector<uint8_t> oddMagic = good;
    oddMagic[pe_test::kOptionalHeader] = 0x07;
    std::vector<uint8_t> manySections = good;
    storeLE16(manySections.data() + pe_test::kNewHeader + 6, 0xFFFF);
    std::vector<uint8_t> sectionPastEnd = good;
    storeLE32(sectionPastEnd.data() + pe_test::kSectionTable + 40 + 16, 0x100000);
    std::vector<uint8_t> badAlignment = good;
    storeLE32(badAlignment.data() + pe_test::kOptionalHeader + 36, 0x300);
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 0x3F), "not a Windows program (no MZ header)"},
        {std::vector<uint8_t>(100, 0x7F), "not a Windows program (no MZ header)"},
        {noPe, "not a Windows program (no PE header)"},
        {farHeader, "not a Windows program (no PE header)"},
        {oddMagic, "its optional header is of an unknown kind"},
        {manySections, "its section table runs past its end"},
        {sectionPastEnd, "its section .rsrc runs past its end"},
        {badAlignment, "its alignments are no powers of two"},
    };
    for (const auto& c : cases) {
        PeLayout layout;
        std::string error;
        EXPECT_FALSE(readPeLayout(c.first, &layout, &error)) << c.second;
        EXPECT_EQ(error, c.second);
    }
}

TEST(PeImage, AnAppendedSectionLiesWhereTheFormatWantsIt) {
    std::vector<uint8_t> image = pe_test::stubImage();
    image.resize(image.size() + 0x400, 0);  // the build's padding: zeros, which the section replaces
    PeLayout layout;
    std::string error;
    ASSERT_TRUE(readPeLayout(image, &layout, &error));
    const uint32_t oldEnd = layout.rawEnd;
    const uint32_t address = nextSectionAddress(layout);
    EXPECT_EQ(address, 0x3000u);
    const std::vector<uint8_t> contents(0x345, 0x5A);
    ASSERT_TRUE(appendSection(&image, layout, ".rsrc", contents, kReadOnlyDataSection, &error)) << error;
    const pe_test::Image read{image};
    ASSERT_EQ(read.sectionCount(), 3u);
    EXPECT_EQ(read.sectionName(2), ".rsrc");
    EXPECT_EQ(read.sectionField(2, 8), 0x345u);      // virtual size
    EXPECT_EQ(read.sectionField(2, 12), 0x3000u);    // address
    EXPECT_EQ(read.sectionField(2, 16), 0x400u);     // bytes in the file, whole file-alignment units
    EXPECT_EQ(read.sectionField(2, 20), oldEnd);     // right behind the last section
    EXPECT_EQ(read.sectionField(2, 36), 0x40000040u);
    EXPECT_EQ(read.field(56), 0x4000u);              // SizeOfImage
    EXPECT_EQ(image.size(), oldEnd + 0x400u);
    EXPECT_EQ(image[oldEnd], 0x5A);
    EXPECT_EQ(image[oldEnd + 0x345], 0);
    setDataDirectory(&image, layout, kResourceDirectory, address, 0x345);
    EXPECT_EQ(read.field(112 + 16), 0x3000u);
    EXPECT_EQ(read.field(112 + 20), 0x345u);
}

TEST(PeImage, NoRoomForAnotherSectionIsRefusedAndTheImageKept) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        const char* reason;
    };
    std::vector<uint8_t> usedRoom = pe_test::stubImage();
    usedRoom[pe_test::kSectionTable + 2 * 40 + 3] = 1;  // something of the linker's behind the table
    std::vector<uint8_t> trailing = pe_test::stubImage();
    trailing.push_back(7);  // bytes behind the last section that are not the build's zeros
    const Case cases[] = {
        {"headers end at the section table",
         pe_test::stubImage(pe_test::stubResources(), pe_test::kSectionTable + 2 * 40),
         "its headers leave no room for another section"},
        {"the room after the table in use", usedRoom, "its headers leave no room for another section"},
        {"data after the last section", trailing, "data that qza does not know follows its last section"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = c.image;
        PeLayout layout;
        std::string error;
        ASSERT_TRUE(readPeLayout(image, &layout, &error)) << c.what;
        EXPECT_FALSE(appendSection(&image, layout, ".rsrc", {1, 2, 3}, kReadOnlyDataSection, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
        EXPECT_EQ(image, c.image) << c.what;
    }
}

TEST(PeImage, TheChecksumIsTheSystemsWhateverThePieces) {
    // Words 0x0201, 0x0403, the field's 4 bytes counted as 0, then 0xFFFF and a last odd byte 0x05:
    // 0x0201 + 0x0403 + 0xFFFF = 0x10603, folded 0x0604, plus 0x0005, plus 11 bytes of length.
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0x05};
    PeChecksum whole(4);
    whole.add(bytes.data(), bytes.size());
    EXPECT_EQ(whole.value(), 0x0604u + 0x0005u + 11u);
    for (size_t split = 0; split <= bytes.size(); ++split) {
        PeChecksum pieces(4);
        pieces.add(bytes.data(), split);
        pieces.add(bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(pieces.value(), whole.value()) << split;
    }
    // The field's own bytes never count, whatever they hold.
    std::vector<uint8_t> other = bytes;
    other[4] = 0x12;
    other[7] = 0x34;
    PeChecksum again(4);
    again.add(other.data(), other.size());
    EXPECT_EQ(again.value(), whole.value());
}

}  // namespace
