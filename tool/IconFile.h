// An icon file (.ico) as "qza sfx --icon" takes it: its images, each a bitmap or a PNG, and the
// icon group resource that names them in an executable. Layouts are the .ico format's and the
// group resource's: a 6-byte head (0, 1, the count), then 16-byte entries in the file and 14-byte
// entries in the group, whose last field is the image's resource number instead of its offset.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct IconImage {
    uint8_t width = 0;   // 0 stands for 256
    uint8_t height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    std::vector<uint8_t> data;  // what an icon resource holds: the image as the file has it
};

// The images of an icon file. False, with a one-line reason, for a file that is no icon file: a
// head other than 0 and 1, no image, an entry whose bytes lie outside the file, or image bytes
// that are neither a bitmap (a 40, 108 or 124-byte header) nor a PNG.
bool readIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images, std::string* error);

// The icon group resource for images stored as icon resources numbered firstNumber, firstNumber+1...
std::vector<uint8_t> iconGroupData(const std::vector<IconImage>& images, uint32_t firstNumber);

// The resource numbers an icon group names, in its order (none for a malformed group).
std::vector<uint32_t> iconGroupNumbers(const std::vector<uint8_t>& group);
