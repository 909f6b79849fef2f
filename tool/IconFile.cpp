// Reading icon files and writing icon group resources (see IconFile.h).
#include "IconFile.h"

#include <cstring>

#include "LittleEndian.h"

namespace {

// The .ico head is 6 bytes, each file entry 16 bytes and each group entry 14 bytes; kIconType is
// the head's second field, which is 1 for icons.
constexpr uint32_t kHeadBytes = 6;
constexpr uint32_t kFileEntryBytes = 16;
constexpr uint32_t kGroupEntryBytes = 14;
constexpr uint32_t kIconType = 1;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A bitmap image starts with its header's own size as a little-endian 32-bit word. Only the three
// sizes the header names are taken, and data shorter than 40 bytes never passes.
bool isBitmapHeader(const std::vector<uint8_t>& data) {
    if (data.size() < 40) return false;
    const uint32_t headerBytes = loadLE32(data.data());
    return headerBytes == 40 || headerBytes == 108 || headerBytes == 124;
}

bool isPng(const std::vector<uint8_t>& data) {
    return data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

}  // namespace

bool readIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images, std::string* error) {
    images->clear();
    // The first field must be 0 and the second kIconType; a file shorter than the head fails
    // before any field is read.
    if (file.size() < kHeadBytes || loadLE16(file.data()) != 0 || loadLE16(file.data() + 2) != kIconType) {
        *error = "it does not begin as an icon file does";
        return false;
    }
    const uint32_t count = loadLE16(file.data() + 4);
    if (count == 0) {
        *error = "it holds no image";
        return false;
    }
    // The sum is widened to 64 bits so that the count (at most 65535, from a 16-bit field) times
    // 16 cannot wrap. Example: 3 images need 6 + 48 = 54 bytes.
    if (kHeadBytes + uint64_t(count) * kFileEntryBytes > file.size()) {
        *error = "its list of images runs past its end";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = file.data() + kHeadBytes + i * kFileEntryBytes;
        const uint64_t size = loadLE32(entry + 8);
        const uint64_t offset = loadLE32(entry + 12);
        // An image must be non-empty, start after the entry list and end inside the file; images
        // may share bytes, since nothing checks for overlap. On every failure the images gathered
        // so far are cleared, so a false return leaves the vector empty.
        if (size == 0 || offset < kHeadBytes + uint64_t(count) * kFileEntryBytes || offset + size > file.size()) {
            *error = "its image " + std::to_string(i + 1) + " lies outside the file";
            images->clear();
            return false;
        }
        IconImage image;
        image.width = entry[0];
        image.height = entry[1];
        image.colorCount = entry[2];
        image.planes = uint16_t(loadLE16(entry + 4));
        image.bitCount = uint16_t(loadLE16(entry + 6));
        image.data.assign(file.begin() + std::ptrdiff_t(offset), file.begin() + std::ptrdiff_t(offset + size));
        if (!isPng(image.data) && !isBitmapHeader(image.data)) {
            *error = "its image " + std::to_string(i + 1) + " is neither a bitmap nor a PNG";
            images->clear();
            return false;
        }
        // Some files leave the entry's planes and depth 0: the bitmap's own header has them.
        if (image.bitCount == 0 && isBitmapHeader(image.data)) {
            // A 40-byte header has the planes at offset 12 and the depth at offset 14, and the 108
            // and 124-byte headers keep the same fields at those offsets.
            image.planes = uint16_t(loadLE16(image.data.data() + 12));
            image.bitCount = uint16_t(loadLE16(image.data.data() + 14));
        }
        images->push_back(std::move(image));
    }
    return true;
}

std::vector<uint8_t> iconGroupData(const std::vector<IconImage>& images, uint32_t firstNumber) {
    // The group is zero-filled, so the head's first field and each entry's byte 3 stay 0. Example:
    // 3 images make 6 + 3 * 14 = 48 bytes.
    std::vector<uint8_t> group(kHeadBytes + images.size() * kGroupEntryBytes, 0);
    storeLE16(group.data() + 2, kIconType);
    storeLE16(group.data() + 4, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t* entry = group.data() + kHeadBytes + i * kGroupEntryBytes;
        entry[0] = images[i].width;
        entry[1] = images[i].height;
        entry[2] = images[i].colorCount;
        storeLE16(entry + 4, images[i].planes);
        storeLE16(entry + 6, images[i].bitCount);
        // Bytes 8 to 11 hold the image's size, as in the file entry. Bytes 12 and 13 take the
        // resource number where the file had its 32-bit offset, so three images with firstNumber 5
        // get 5, 6 and 7.
        storeLE32(entry + 8, uint32_t(images[i].data.size()));
        storeLE16(entry + 12, uint32_t(firstNumber + i));
    }
    return group;
}

std::vector<uint32_t> iconGroupNumbers(const std::vector<uint8_t>& group) {
    std::vector<uint32_t> numbers;
    // Only the count and the entries' length are checked, not the head's 0 and 1. A short group,
    // one whose entries run past its end, or a count of 0 all yield no numbers.
    if (group.size() < kHeadBytes) return numbers;
    const uint32_t count = loadLE16(group.data() + 4);
    if (kHeadBytes + uint64_t(count) * kGroupEntryBytes > group.size()) return numbers;
    for (uint32_t i = 0; i < count; ++i) {
        numbers.push_back(loadLE16(group.data() + kHeadBytes + i * kGroupEntryBytes + 12));
    }
    return numbers;
}
