// Reading and changing a PE image's headers (see PeImage.h). Field offsets are the PE/COFF
// format's: the DOS header's e_lfanew at 0x3C, the COFF header behind "PE\0\0", the optional
// header's fields by their offsets in it.
#include "PeImage.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace {

// These are the sizes and field offsets of the PE/COFF headers. The COFF fields are counted from
// the COFF header's start and the optional-header fields from the optional header's start.
constexpr uint32_t kDosHeaderBytes = 0x40;
constexpr uint32_t kNewHeaderField = 0x3C;   // e_lfanew
constexpr uint32_t kCoffHeaderBytes = 20;
constexpr uint32_t kSectionCountField = 2;   // in the COFF header
constexpr uint32_t kOptionalSizeField = 16;  // in the COFF header
// The optional header's first field tells PE32 from PE32+; the two kinds differ in where the data
// directories start, at 96 or at 112.
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// In the optional header:
constexpr uint32_t kInitialisedDataField = 8;
constexpr uint32_t kSectionAlignmentField = 32;
constexpr uint32_t kFileAlignmentField = 36;
constexpr uint32_t kImageSizeField = 56;
constexpr uint32_t kHeadersSizeField = 60;
constexpr uint32_t kChecksumField = 64;
constexpr uint32_t kPe32Directories = 96;       // NumberOfRvaAndSizes just before them
constexpr uint32_t kPe32PlusDirectories = 112;
constexpr uint32_t kDirectoryBytes = 8;

// Rounds up to a multiple of a non-zero alignment. Example: alignUp(0x1234, 0x200) is 0x1400, and
// an already aligned value stays as it is.
uint64_t alignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Tests the half-open range [from, to); both ends must lie within the vector.
bool allZero(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return std::all_of(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to),
                       [](uint8_t b) { return b == 0; });
}

// Stores the reason and returns false, so each check can fail in a single return statement.
bool fail(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

}  // namespace

// Each offset is checked against the image size before it is read. Sizes are held in 64 bits, so
// adding a 32-bit offset and a length cannot wrap.
bool readPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error) {
    *layout = PeLayout();
    const uint64_t size = image.size();
    if (size < kDosHeaderBytes || image[0] != 'M' || image[1] != 'Z') {
        return fail(error, "not a Windows program (no MZ header)");
    }
    // e_lfanew points at the "PE\0\0" signature, and the COFF header follows its four bytes.
    const uint64_t coff = uint64_t(loadLE32(image.data() + kNewHeaderField)) + 4;
    if (coff + kCoffHeaderBytes > size || std::memcmp(image.data() + coff - 4, "PE\0\0", 4) != 0) {
        return fail(error, "not a Windows program (no PE header)");
    }
    const uint32_t sectionCount = loadLE16(image.data() + coff + kSectionCountField);
    const uint32_t optionalSize = loadLE16(image.data() + coff + kOptionalSizeField);
    const uint64_t optional = coff + kCoffHeaderBytes;
    // An optional header shorter than 96 bytes cannot hold even a PE32 header up to its
    // directories.
    if (optional + optionalSize > size || optionalSize < kPe32Directories) {
        return fail(error, "its optional header is cut short");
    }
    const uint32_t magic = loadLE16(image.data() + optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic) {
        return fail(error, "its optional header is of an unknown kind");
    }
    const uint32_t directories = magic == kPe32Magic ? kPe32Directories : kPe32PlusDirectories;
    // NumberOfRvaAndSizes, the count of 8-byte directory entries, sits in the 4 bytes just before
    // them; all the entries must fit inside the optional header.
    const uint64_t directoryCount = loadLE32(image.data() + optional + directories - 4);
    if (directories + directoryCount * kDirectoryBytes > optionalSize) {
        return fail(error, "its data directories run past its optional header");
    }
    layout->optionalHeader = uint32_t(optional);
    layout->directories = uint32_t(optional + directories);
    layout->directoryCount = uint32_t(directoryCount);
    layout->checksumField = uint32_t(optional + kChecksumField);
    layout->sectionAlignment = loadLE32(image.data() + optional + kSectionAlignmentField);
    layout->fileAlignment = loadLE32(image.data() + optional + kFileAlignmentField);
    layout->headersSize = loadLE32(image.data() + optional + kHeadersSizeField);
    // Both alignments must be non-zero powers of two, and the section alignment must be no smaller
    // than the file alignment; alignUp and appendSection rely on this.
    if (!isPowerOfTwo(layout->fileAlignment) || !isPowerOfTwo(layout->sectionAlignment) ||
        layout->sectionAlignment < layout->fileAlignment) {
        return fail(error, "its alignments are no powers of two");
    }
    const uint64_t table = optional + optionalSize;
    if (table + uint64_t(sectionCount) * kSectionHeaderBytes > size) {
        return fail(error, "its section table runs past its end");
    }
    layout->sectionTable = uint32_t(table);
    // rawEnd starts at SizeOfHeaders, so an image with no section data still ends after its
    // headers; a section with no raw bytes adds nothing to it.
    uint64_t rawEnd = layout->headersSize;
    uint64_t virtualEnd = 0;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint8_t* header = image.data() + table + uint64_t(i) * kSectionHeaderBytes;
        PeSection section;
        // The 8-byte name field need not end in a zero; strnlen stops at 8.
        section.name.assign(reinterpret_cast<const char*>(header), strnlen(reinterpret_cast<const char*>(header), 8));
        section.virtualSize = loadLE32(header + 8);
        section.virtualAddress = loadLE32(header + 12);
        section.rawSize = loadLE32(header + 16);
        section.rawOffset = loadLE32(header + 20);
        section.characteristics = loadLE32(header + 36);
        if (section.rawSize != 0 && uint64_t(section.rawOffset) + section.rawSize > size) {
            return fail(error, "its section " + section.name + " runs past its end");
        }
        if (section.rawSize != 0) rawEnd = std::max<uint64_t>(rawEnd, uint64_t(section.rawOffset) + section.rawSize);
        // The virtual extent takes the larger of VirtualSize and SizeOfRawData, so a section whose
        // raw data is longer than its virtual size still counts in full.
        virtualEnd = std::max<uint64_t>(
            virtualEnd, uint64_t(section.virtualAddress) + std::max(section.virtualSize, section.rawSize));
        layout->sections.push_back(section);
    }
    // Each section has already been checked, so rawEnd can exceed the size only through
    // SizeOfHeaders. A virtual end past 4 GiB could not be stored in 32 bits.
    if (rawEnd > size || virtualEnd > 0xFFFFFFFFu) {
        return fail(error, "its sections run past its end");
    }
    layout->rawEnd = uint32_t(rawEnd);
    layout->virtualEnd = uint32_t(virtualEnd);
    return true;
}

void dataDirectory(const std::vector<uint8_t>& image, const PeLayout& layout, uint32_t index, uint32_t* address,
                   uint32_t* size) {
    *address = 0;
    *size = 0;
    // An index beyond the image's directory count reads as address 0 and size 0, the same as an
    // empty directory.
    if (index >= layout.directoryCount) return;
    const uint8_t* entry = image.data() + layout.directories + index * kDirectoryBytes;
    *address = loadLE32(entry);
    *size = loadLE32(entry + 4);
}

void setDataDirectory(std::vector<uint8_t>* image, const PeLayout& layout, uint32_t index, uint32_t address,
                      uint32_t size) {
    // A write past the directory count is skipped without notice; the caller cannot tell it from
    // success.
    if (index >= layout.directoryCount) return;
    uint8_t* entry = image->data() + layout.directories + index * kDirectoryBytes;
    storeLE32(entry, address);
    storeLE32(entry + 4, size);
}

bool fileOffsetOf(const PeLayout& layout, uint32_t rva, uint32_t size, uint32_t* offset) {
    for (const PeSection& section : layout.sections) {
        const uint64_t start = section.virtualAddress;
        // Only the part of a section backed by file bytes maps: the shorter of its virtual size
        // (or SizeOfRawData when the virtual size is 0) and its raw size. The whole range must fit
        // in one section, and the first such section wins. Example: a section at 0x1000 with
        // virtual size 0x300 and raw size 0x400 at file offset 0x600 maps 0x1100 to 0x700.
        const uint64_t end = start + std::min(section.virtualSize == 0 ? section.rawSize : section.virtualSize,
                                              section.rawSize);
        if (rva >= start && uint64_t(rva) + size <= end) {
            *offset = uint32_t(section.rawOffset + (rva - start));
            return true;
        }
    }
    return false;
}

uint32_t nextSectionAddress(const PeLayout& layout) {
    // Gives the first address after every section, rounded up to the section alignment. Example: a
    // virtual end of 0x5234 with alignment 0x1000 gives 0x6000.
    return uint32_t(alignUp(layout.virtualEnd, layout.sectionAlignment));
}

bool appendSection(std::vector<uint8_t>* image, const PeLayout& layout, const std::string& name,
                   const std::vector<uint8_t>& contents, uint32_t characteristics, std::string* error) {
    // The layout must have been read from this image. It is not updated here, so after a success
    // it no longer matches the image and must be read again before another change.
    const uint64_t tableEnd = layout.sectionTable + uint64_t(layout.sections.size()) * kSectionHeaderBytes;
    uint64_t firstBytes = layout.headersSize;
    for (const PeSection& section : layout.sections) {
        if (section.rawSize != 0) firstBytes = std::min<uint64_t>(firstBytes, section.rawOffset);
    }
    // The new header goes right after the last one. It must end before the first section's raw
    // bytes (or SizeOfHeaders, when that is smaller), and the slot it takes must be all zero, so
    // no header byte is overwritten.
    if (tableEnd + kSectionHeaderBytes > firstBytes || !allZero(*image, tableEnd, tableEnd + kSectionHeaderBytes)) {
        return fail(error, "its headers leave no room for another section");
    }
    // Any non-zero byte past the last section's end refuses the append. Zero padding there is
    // allowed; the resize below cuts it or extends it.
    if (!allZero(*image, layout.rawEnd, image->size())) {
        return fail(error, "data that qza does not know follows its last section");
    }
    // The raw bytes start at the file-aligned end of the last section and fill whole
    // file-alignment units; VirtualSize, written below, is the unpadded length.
    const uint64_t rawOffset = alignUp(layout.rawEnd, layout.fileAlignment);
    const uint64_t rawSize = alignUp(contents.size(), layout.fileAlignment);
    const uint64_t address = nextSectionAddress(layout);
    const uint64_t imageSize = alignUp(address + contents.size(), layout.sectionAlignment);
    // The name must fit the 8-byte field with no room needed for a zero, and the section count
    // must stay below the 16-bit field's limit.
    if (name.size() > 8 || layout.sections.size() >= 0xFFFF || rawOffset + rawSize > 0x7FFFFFFF ||
        imageSize > 0xFFFFFFFFu) {
        return fail(error, "another section would make it too large");
    }
    // Resizing to rawOffset drops only zeros (checked above) or adds zero padding; the contents
    // follow and are padded with zeros up to rawSize.
    image->resize(size_t(rawOffset), 0);
    image->insert(image->end(), contents.begin(), contents.end());
    image->resize(size_t(rawOffset + rawSize), 0);
    uint8_t* header = image->data() + tableEnd;
    // The name field's bytes past the name stay zero, as the slot was checked to be.
    std::memcpy(header, name.data(), name.size());
    storeLE32(header + 8, uint32_t(contents.size()));
    storeLE32(header + 12, uint32_t(address));
    storeLE32(header + 16, uint32_t(rawSize));
    storeLE32(header + 20, uint32_t(rawOffset));
    storeLE32(header + 36, characteristics);
    uint8_t* coff = image->data() + layout.optionalHeader - kCoffHeaderBytes;
    // The COFF header sits just before the optional header. The section count, SizeOfImage and
    // SizeOfInitializedData are updated here; SizeOfHeaders and the checksum are left unchanged.
    storeLE16(coff + kSectionCountField, uint32_t(layout.sections.size() + 1));
    uint8_t* optional = image->data() + layout.optionalHeader;
    storeLE32(optional + kImageSizeField, uint32_t(imageSize));
    storeLE32(optional + kInitialisedDataField, loadLE32(optional + kInitialisedDataField) + uint32_t(rawSize));
    return true;
}

void PeChecksum::add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i, ++position_) {
        // The four bytes of the checksum field count as zero, so an image that holds an old
        // checksum sums as if the field were empty. position_ runs on across calls, so the image
        // may be fed in pieces of any length, odd ones included.
        const bool inField = position_ >= field_ && position_ < field_ + 4;
        const uint32_t byte = inField ? 0 : bytes[i];
        // Little-endian words: an even position is a word's low byte.
        sum_ += (position_ & 1) == 0 ? byte : byte << 8;
        // Folding the carry back in after each byte keeps the sum a 16-bit ones'-complement sum
        // that cannot overflow.
        sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    }
}

uint32_t PeChecksum::value() const {
    // Two folds leave 16 bits, and the byte count is added last. Example: the bytes 0x01 and 0x02
    // make the word 0x0201, so the value is 0x0201 + 2 = 0x0203; value can be read at any point
    // without changing the sum.
    const uint32_t folded = (sum_ & 0xFFFF) + (sum_ >> 16);
    return uint32_t(((folded & 0xFFFF) + (folded >> 16)) + position_);
}
