// A small Windows stub made by hand from the PE/COFF rules for the tool's tests (headers, a data
// section with the stub's two records, a resource section), and a reader of resources written
// from the same rules, apart from the tool's own, to read back what the tool built.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "ResourceTree.h"
#include "StubConfig.h"
#include "StubRecordLayout.h"
#include "VersionRecord.h"

namespace pe_test {

// 0x3C holds this value: the PE signature sits at byte 0x40, right behind the 64-byte DOS header.
constexpr uint32_t kNewHeader = 0x40;
// 4 bytes of signature and 20 of COFF header come before the optional header.
constexpr uint32_t kOptionalHeader = kNewHeader + 24;
constexpr uint32_t kOptionalBytes = 112 + 16 * 8;  // PE32+ with 16 data directories
// 0x58 + 0xF0 = 0x148. The two section headers fill 0x148 to 0x198, and a third would end at
// 0x1C0, still inside 0x200 bytes of headers.
constexpr uint32_t kSectionTable = kOptionalHeader + kOptionalBytes;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kDataAddress = 0x1000;
constexpr uint32_t kDataOffset = 0x200;
// .rsrc sits one section alignment above .data.
constexpr uint32_t kResourceAddress = 0x2000;

// Rounds up to a multiple of a nonzero alignment: alignUp(0x345, 0x200) = 0x400, and an aligned
// value stays as it is.
inline uint32_t alignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The icon of the stub as built: group 101 (Japanese) naming icon 1.
inline std::vector<Resource> stubResources() {
    std::vector<Resource> resources;
    Resource icon;
    // Type 3 is an icon image; its 40 bytes start with 40, the size field of a bitmap header.
    icon.type = ResourceId::of(3);
    icon.name = ResourceId::of(1);
    icon.language = 0x411;
    icon.data.assign(40, 0);
    icon.data[0] = 40;
    resources.push_back(icon);
    Resource group;
    // Type 14 is an icon group.
    group.type = ResourceId::of(14);
    group.name = ResourceId::of(101);
    group.language = 0x411;
    // A group of one: 32x32, 16 colours, 1 plane, 4 bits, 40 bytes, naming icon 1 above.
    group.data = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 40, 0, 0, 0, 1, 0};
    resources.push_back(group);
    VersionBlock record = newVersionRecord();
    setVersionText(&record, "FileDescription", "QZA self-extractor");
    setVersionText(&record, "ProductName", "QZA");
    Resource version;
    // Type 16 is the version record.
    version.type = ResourceId::of(16);
    version.name = ResourceId::of(1);
    version.language = 0x409;
    version.data = writeVersionRecord(record);
    resources.push_back(version);
    Resource manifest;
    // Type 24 is the manifest, 100 filler bytes.
    manifest.type = ResourceId::of(24);
    manifest.name = ResourceId::of(1);
    manifest.language = 0x409;
    manifest.data.assign(100, 'm');
    resources.push_back(manifest);
    return resources;
}

// Fills the 40-byte header at index with name, virtual size, address, raw size, raw offset and, at
// byte 36, flags for initialized readable data. The name is copied without its terminator, so it
// must be at most 8 characters; the rest stays as the fresh image's zeros.
inline void putSection(std::vector<uint8_t>* image, uint32_t index, const char* name, uint32_t virtualSize,
                       uint32_t address, uint32_t rawSize, uint32_t rawOffset) {
    uint8_t* header = image->data() + kSectionTable + index * 40;
    std::memcpy(header, name, std::strlen(name));
    storeLE32(header + 8, virtualSize);
    storeLE32(header + 12, address);
    storeLE32(header + 16, rawSize);
    storeLE32(header + 20, rawOffset);
    storeLE32(header + 36, 0x40000040);
}

// The stub: headers of headersSize bytes (0x200, or less to leave no room for another section
// header), .data at 0x200 with the archiveStart and configuration records, .rsrc behind it with
// resources; its archiveStart is its own length.
inline std::vector<uint8_t> stubImage(const std::vector<Resource>& resources = stubResources(),
                                      uint32_t headersSize = 0x200) {
    const uint32_t dataBytes = qza::kStubRecordBytes + qza::kStubConfigRecordBytes;
    // .rsrc's file offset follows .data, rounded up to whole 0x200 units.
    const uint32_t resourceOffset = kDataOffset + alignUp(dataBytes, kFileAlignment);
    // The tree is built for kResourceAddress, because its data entries hold image addresses.
    const std::vector<uint8_t> tree = buildResourceSection(resources, kResourceAddress);
    // The file ends at .rsrc's raw end, so the last section ends exactly at the file's end.
    const uint32_t length = resourceOffset + alignUp(uint32_t(tree.size()), kFileAlignment);
    std::vector<uint8_t> image(length, 0);
    image[0] = 'M';
    image[1] = 'Z';
    storeLE32(image.data() + 0x3C, kNewHeader);
    std::memcpy(image.data() + kNewHeader, "PE\0\0", 4);
    // Machine 0x8664 (x64), with 2 sections.
    storeLE16(image.data() + kNewHeader + 4, 0x8664);
    storeLE16(image.data() + kNewHeader + 6, 2);
    storeLE16(image.data() + kNewHeader + 20, kOptionalBytes);
    uint8_t* optional = image.data() + kOptionalHeader;
    // 0x20B marks PE32+, whose data directories start at byte 112 of the optional header.
    storeLE16(optional, 0x20B);
    storeLE32(optional + 32, kSectionAlignment);
    storeLE32(optional + 36, kFileAlignment);
    // SizeOfImage is .rsrc's end rounded up to 0x1000: a tree of 0x300 bytes gives 0x3000, the
    // address a next section gets.
    storeLE32(optional + 56, alignUp(kResourceAddress + uint32_t(tree.size()), kSectionAlignment));
    // SizeOfHeaders; a value below 0x1C0 leaves no room for a third section header.
    storeLE32(optional + 60, headersSize);
    storeLE32(optional + 108, 16);
    // Data directory 2 is the resource table; 8 bytes per directory hold its address and size.
    storeLE32(optional + 112 + 2 * 8, kResourceAddress);
    storeLE32(optional + 112 + 2 * 8 + 4, uint32_t(tree.size()));
    putSection(&image, 0, ".data", dataBytes, kDataAddress, alignUp(dataBytes, kFileAlignment), kDataOffset);
    putSection(&image, 1, ".rsrc", uint32_t(tree.size()), kResourceAddress, alignUp(uint32_t(tree.size()), kFileAlignment),
               resourceOffset);
    std::memcpy(image.data() + kDataOffset, "QZASTART", 8);
    // The archive start is the image's own length, so an archive appended to the file starts right
    // behind it.
    storeLE32(image.data() + kDataOffset + 8, length);
    uint8_t* config = image.data() + kDataOffset + qza::kStubRecordBytes;
    std::memcpy(config, "QZACONFG", 8);
    storeLE16(config + 8, qza::kStubConfigVersion);
    std::memcpy(image.data() + resourceOffset, tree.data(), tree.size());
    return image;
}

// Reading back, by the format's rules alone.
struct Image {
    // This is a reference, so the Image must not outlive the vector, and it sees later changes
    // made to it.
    const std::vector<uint8_t>& bytes;

    // e_lfanew at 0x3C, plus 24 bytes of signature and COFF header.
    uint32_t optional() const { return loadLE32(bytes.data() + 0x3C) + 24; }
    // NumberOfSections sits 18 bytes before the optional header, at COFF byte 2.
    uint32_t sectionCount() const { return loadLE16(bytes.data() + optional() - 18); }
    // The table follows the optional header, whose size sits 4 bytes before it.
    uint32_t sectionTable() const { return optional() + loadLE16(bytes.data() + optional() - 4); }
    uint32_t field(uint32_t offset) const { return loadLE32(bytes.data() + optional() + offset); }
    std::string sectionName(uint32_t index) const {
        const char* name = reinterpret_cast<const char*>(bytes.data() + sectionTable() + index * 40);
        // A name that fills all 8 bytes has no terminator, so at most 8 bytes are read.
        return std::string(name, strnlen(name, 8));
    }
    uint32_t sectionField(uint32_t index, uint32_t offset) const {
        return loadLE32(bytes.data() + sectionTable() + index * 40 + offset);
    }
    // The file offset of an image address, through the section that holds it; 0 when none does.
    uint32_t fileOffset(uint32_t address) const {
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            const uint32_t start = sectionField(i, 12);
            // Bounds come from the raw size; for example, address 0x2010 in .rsrc maps to its raw
            // offset + 0x10.
            if (address >= start && address < start + sectionField(i, 16)) return sectionField(i, 20) + address - start;
        }
        return 0;
    }
    // The data of the resource type/number in its first language; empty when there is none.
    std::vector<uint8_t> resource(uint32_t type, uint32_t number) const {
        const uint32_t root = fileOffset(field(112 + 2 * 8));
        // With no section holding the resource table, there is no data.
        if (root == 0) return {};
        uint32_t directory = root;
        const uint32_t wanted[2] = {type, number};
        for (const uint32_t id : wanted) {
            // Named entries come first, so only the ID entries after them are searched.
            const uint32_t named = loadLE16(bytes.data() + directory + 12);
            const uint32_t count = named + loadLE16(bytes.data() + directory + 14);
            uint32_t next = 0;
            for (uint32_t i = named; i < count; ++i) {
                const uint8_t* entry = bytes.data() + directory + 16 + i * 8;
                // The high bit marks a subdirectory, and the rest is an offset from the resource
                // root; a later match overwrites an earlier one.
                if (loadLE32(entry) == id) next = root + (loadLE32(entry + 4) & 0x7FFFFFFF);
            }
            if (next == 0) return {};
            directory = next;
        }
        // Past type and number, the first entry of the language directory leads to the data entry,
        // which holds an image address and then a size.
        const uint32_t leaf = root + loadLE32(bytes.data() + directory + 16 + 4);
        const uint32_t data = fileOffset(loadLE32(bytes.data() + leaf));
        const uint32_t size = loadLE32(bytes.data() + leaf + 4);
        return std::vector<uint8_t>(bytes.begin() + data, bytes.begin() + data + size);
    }
    uint32_t resourceLanguage(uint32_t type, uint32_t number) const {
        const uint32_t root = fileOffset(field(112 + 2 * 8));
        uint32_t directory = root;
        // Unlike resource, every entry is compared here, named ones included.
        for (const uint32_t id : {type, number}) {
            const uint32_t count = loadLE16(bytes.data() + directory + 12) + loadLE16(bytes.data() + directory + 14);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* entry = bytes.data() + directory + 16 + i * 8;
                if (loadLE32(entry) == id) directory = root + (loadLE32(entry + 4) & 0x7FFFFFFF);
            }
        }
        // The ID of the language directory's first entry.
        return loadLE32(bytes.data() + directory + 16);
    }
};

}  // namespace pe_test
