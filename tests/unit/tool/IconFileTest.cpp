// Icon files as --icon takes them, made by hand from the format: their images read whole (bitmaps
// and PNGs), every file that is no icon file refused with its reason, and the group resource that
// names the images in an executable.
#include "IconFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LittleEndian.h"

namespace {

// One directory entry and the image it points at; iconFile writes the fields into a 16-byte entry
// and appends data behind the directory.
struct Entry {
    uint8_t width;
    uint8_t height;
    uint16_t planes;
    uint16_t bitCount;
    std::vector<uint8_t> data;
};

// A 104-byte bitmap: a 40-byte header whose first field is its own size 40, planes 1 at byte 12
// and bitCount at byte 14, then 64 filler bytes. The group test's size of 104 comes from this
// total.
std::vector<uint8_t> bitmap(uint16_t bitCount) {
    std::vector<uint8_t> data(40 + 64, 0xAB);
    storeLE32(data.data(), 40);
    storeLE16(data.data() + 12, 1);
    storeLE16(data.data() + 14, bitCount);
    return data;
}

// A PNG image: the 8-byte PNG signature padded to 60 bytes, so only its start says what it is.
std::vector<uint8_t> png() {
    std::vector<uint8_t> data = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    data.resize(60, 0x11);
    return data;
}

// An icon file: the head, the entries, the images one after another.
std::vector<uint8_t> iconFile(const std::vector<Entry>& entries) {
    // The head takes 6 bytes (reserved 0, type 1, count) and each entry 16, all zero until filled;
    // three entries give 6 + 48 = 54 bytes.
    std::vector<uint8_t> file(6 + 16 * entries.size(), 0);
    storeLE16(file.data() + 2, 1);
    storeLE16(file.data() + 4, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* entry = file.data() + 6 + 16 * i;
        entry[0] = entries[i].width;
        entry[1] = entries[i].height;
        storeLE16(entry + 4, entries[i].planes);
        storeLE16(entry + 6, entries[i].bitCount);
        storeLE32(entry + 8, uint32_t(entries[i].data.size()));
        // Each image's offset is the file's length before it is appended, so images follow the
        // directory in entry order. With the first test's entries the bitmap starts at 54 and the
        // PNG at 54 + 104 = 158.
        storeLE32(entry + 12, uint32_t(file.size()));
        file.insert(file.end(), entries[i].data.begin(), entries[i].data.end());
    }
    return file;
}

// The first entry is a 16x16 bitmap, the second a PNG whose width byte 0 stands for 256, and the
// third a 32x32 bitmap entry that leaves planes and depth 0.
TEST(IconFile, ImagesAreReadWholeWithTheirSizes) {
    const std::vector<uint8_t> file =
        iconFile({{16, 16, 1, 4, bitmap(4)}, {0, 0, 1, 32, png()}, {32, 32, 0, 0, bitmap(24)}});
    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(readIconFile(file, &images, &error)) << error;
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[0].data, bitmap(4));
    EXPECT_EQ(images[1].width, 0);  // 256
    EXPECT_EQ(images[1].data, png());
    // An entry that leaves planes and depth 0 takes them from the bitmap's own header.
    EXPECT_EQ(images[2].planes, 1);
    EXPECT_EQ(images[2].bitCount, 24);
}

TEST(IconFile, AnythingElseIsRefusedWithItsReason) {
    const std::vector<uint8_t> good = iconFile({{16, 16, 1, 4, bitmap(4)}});
    std::vector<uint8_t> cursor = good;
    // Type 2 in the head marks a cursor file, which is refused with the same reason as any other
    // wrong head.
    cursor[2] = 2;
    std::vector<uint8_t> outside = good;
    // A size of 1000 reaches far past the 126-byte file (6 + 16 + 104).
    storeLE32(outside.data() + 6 + 8, 1000);
    std::vector<uint8_t> overDirectory = good;
    // An offset of 10 points inside the directory, which also counts as outside the file.
    storeLE32(overDirectory.data() + 6 + 12, 10);
    std::vector<uint8_t> empty = good;
    // An image of 0 bytes is refused with the same reason as one outside the file.
    storeLE32(empty.data() + 6 + 8, 0);
    std::vector<uint8_t> text(good.size(), 'x');
    std::vector<uint8_t> reserved = good;
    // The first word of the head is reserved and must be 0.
    reserved[0] = 1;
    // A head of 6 bytes with count 0 holds no image, and a count of 2 with only 8 bytes cannot
    // hold 32 bytes of entries.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, "it does not begin as an icon file does"},
        {{0, 0, 1}, "it does not begin as an icon file does"},
        {cursor, "it does not begin as an icon file does"},
        {reserved, "it does not begin as an icon file does"},
        {text, "it does not begin as an icon file does"},
        {{0, 0, 1, 0, 0, 0}, "it holds no image"},
        {{0, 0, 1, 0, 2, 0, 16, 16}, "its list of images runs past its end"},
        {outside, "its image 1 lies outside the file"},
        {overDirectory, "its image 1 lies outside the file"},
        {empty, "its image 1 lies outside the file"},
        {iconFile({{16, 16, 1, 4, bitmap(4)}, {16, 16, 1, 4, std::vector<uint8_t>(50, 'j')}}),
         "its image 2 is neither a bitmap nor a PNG"},
    };
    for (const auto& c : cases) {
        std::vector<IconImage> images;
        std::string error;
        EXPECT_FALSE(readIconFile(c.first, &images, &error)) << c.second;
        EXPECT_EQ(error, c.second);
        // A refused file adds no image, not even the good ones before the bad one, as the last
        // case checks.
        EXPECT_TRUE(images.empty());
    }
}

TEST(IconFile, TheGroupNamesEachImageByItsNumber) {
    std::vector<IconImage> images;
    std::string error;
    ASSERT_TRUE(readIconFile(iconFile({{16, 16, 1, 4, bitmap(4)}, {48, 48, 1, 32, png()}}), &images, &error));
    // Icon numbers count up from 7. Each 14-byte group entry repeats the first 12 bytes of the
    // file entry and ends in a 16-bit number instead of an offset.
    const std::vector<uint8_t> group = iconGroupData(images, 7);
    const std::vector<uint8_t> expected = {
        0, 0, 1, 0, 2, 0,                                    // head: an icon group of two
        16, 16, 0, 0, 1, 0, 4, 0, 104, 0, 0, 0, 7, 0,        // 16x16, 4 bits, 104 bytes, icon 7
        48, 48, 0, 0, 1, 0, 32, 0, 60, 0, 0, 0, 8, 0,        // 48x48, 32 bits, 60 bytes, icon 8
    };
    EXPECT_EQ(group, expected);
    EXPECT_EQ(iconGroupNumbers(group), (std::vector<uint32_t>{7, 8}));
    // A group one byte short of its entries yields no numbers at all.
    EXPECT_TRUE(iconGroupNumbers(std::vector<uint8_t>(group.begin(), group.end() - 1)).empty());
}

}  // namespace
