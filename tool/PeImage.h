// The parts of a Windows executable (PE/COFF image) that "qza sfx" changes when it makes the
// Windows stub into a product's self-extractor: the section table, the data directories (the
// resource tree's, the certificate table's) and the image's checksum. Read from and written into
// the image's bytes; every offset and size is checked against them before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Data directories by their index in the optional header.
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kCertificateDirectory = 4;

constexpr uint32_t kSectionHeaderBytes = 40;
// Initialised data that is read, never written or run: what a resource section is.
constexpr uint32_t kReadOnlyDataSection = 0x40000040;

struct PeSection {
    std::string name;  // up to 8 bytes, as stored without the padding zeros
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
};

struct PeLayout {
    uint32_t optionalHeader = 0;  // file offsets
    uint32_t sectionTable = 0;
    uint32_t directories = 0;     // the first data directory
    uint32_t directoryCount = 0;
    uint32_t checksumField = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t headersSize = 0;     // SizeOfHeaders: where the first section may begin at the soonest
    uint32_t rawEnd = 0;          // the end of the last section's bytes in the file
    uint32_t virtualEnd = 0;      // the end of the last section in memory
    std::vector<PeSection> sections;
};

// Reads the headers and the section table of image. False, with a one-line reason, for anything
// that is no PE image or whose headers and sections do not fit in it.
bool readPeLayout(const std::vector<uint8_t>& image, PeLayout* layout, std::string* error);

// A data directory's address (an RVA; the certificate table's is a file offset) and size.
void dataDirectory(const std::vector<uint8_t>& image, const PeLayout& layout, uint32_t index, uint32_t* address,
                   uint32_t* size);
void setDataDirectory(std::vector<uint8_t>* image, const PeLayout& layout, uint32_t index, uint32_t address,
                      uint32_t size);

// The file offset of size bytes at rva, when they lie within one section's bytes in the file.
bool fileOffsetOf(const PeLayout& layout, uint32_t rva, uint32_t size, uint32_t* offset);

// Where a section appended to the image would lie in memory.
uint32_t nextSectionAddress(const PeLayout& layout);

// Appends a section of contents (made for the address nextSectionAddress gives) behind the last
// section's bytes, which must end the image (only zeros after them), with its header in the room
// left after the section table: the image's size, section count and initialised data grow with
// it. False, with a one-line reason and the image untouched, when there is no such room.
bool appendSection(std::vector<uint8_t>* image, const PeLayout& layout, const std::string& name,
                   const std::vector<uint8_t>& contents, uint32_t characteristics, std::string* error);

// The image checksum as the system computes it over a whole file: 16-bit words added with their
// carries folded back, the checksum field itself counted as 0, plus the file's length. Fed with the
// file's bytes from its first on, in pieces of any size.
class PeChecksum {
public:
    explicit PeChecksum(uint64_t checksumField) : field_(checksumField) {}
    void add(const uint8_t* bytes, size_t count);
    uint32_t value() const;

private:
    uint64_t field_;
    uint64_t position_ = 0;
    uint32_t sum_ = 0;
};
