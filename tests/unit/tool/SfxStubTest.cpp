// A stub made into a product's self-extractor, read back by the test's own reader of the format:
// the configuration record filled in, the Windows stub's icon group and version record replaced in
// a section of their own, its other resources kept, archiveStart following the new length; and
// every stub or icon that cannot take the settings refused, the stub left as it was.
#include "SfxStub.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "PeTestImage.h"
#include "StubRecordLayout.h"
#include "TempDir.h"
#include "VersionRecord.h"

namespace {

// A 72-byte image whose first four bytes hold 40, the size of a bitmap info header, with every
// other byte set to fill so that each image can be told apart.
std::vector<uint8_t> bitmapImage(uint8_t fill) {
    std::vector<uint8_t> data(40 + 32, fill);
    storeLE32(data.data(), 40);
    return data;
}

// An icon file of a 16x16 and a 32x32 bitmap.
std::vector<uint8_t> iconFile() {
    // Icon directory header: a reserved zero, type 1, then a count of 2, each a 16-bit
    // little-endian value.
    std::vector<uint8_t> file = {0, 0, 1, 0, 2, 0};
    const std::vector<uint8_t> images[2] = {bitmapImage(0x16), bitmapImage(0x32)};
    // The first image lies after the 6-byte header and two 16-byte entries, at offset 38.
    uint32_t offset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        const uint8_t size = i == 0 ? 16 : 32;
        // Entry: width and height, no palette, a reserved byte, 1 plane and 8 bits per pixel; the
        // byte size goes at 8 and the file offset at 12.
        std::vector<uint8_t> entry = {size, size, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        storeLE32(entry.data() + 8, uint32_t(images[i].size()));
        storeLE32(entry.data() + 12, offset);
        // Each image is 72 bytes, so the second one starts at 38 + 72 = 110.
        offset += uint32_t(images[i].size());
        file.insert(file.end(), entry.begin(), entry.end());
    }
    for (const std::vector<uint8_t>& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

// Writes the bytes under the directory's native path and returns the name as dir.system gives it,
// the form customizeStub is handed as the icon path.
std::string writeFile(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir.nativePath() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return dir.system(name);
}

StubImage stubOf(std::vector<uint8_t> bytes) {
    StubImage stub;
    // archiveStart starts at the stub's length, where an archive appended to the stub would begin.
    stub.archiveStart = uint32_t(bytes.size());
    stub.bytes = std::move(bytes);
    return stub;
}

// Returns the offset of the first 8-byte match, or bytes.size() when there is none; memcmp reads
// exactly 8 bytes, so the marker needs no terminator.
size_t find(const std::vector<uint8_t>& bytes, const char* marker) {
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, marker, 8) == 0) return i;
    }
    return bytes.size();
}

// Reads kStubConfigRecordBytes starting at the QZACONFG marker itself.
StubConfigStatus configOf(const StubImage& stub, StubConfig* config) {
    const size_t at = find(stub.bytes, "QZACONFG");
    return readStubConfig(stub.bytes.data() + at, qza::kStubConfigRecordBytes, config);
}

std::string versionValue(const std::vector<uint8_t>& record, const char* key) {
    VersionBlock block;
    std::string value;
    // "(none)" stands for a record that cannot be read or a missing key, so either failure shows
    // up in the comparison.
    return readVersionRecord(record, &block) && versionText(block, key, &value) ? value : "(none)";
}

TEST(SfxStub, WithoutSettingsTheStubIsUsedAsItIs) {
    StubImage stub = stubOf(pe_test::stubImage());
    const std::vector<uint8_t> before = stub.bytes;
    std::string error;
    ASSERT_TRUE(customizeStub(SfxSettings(), "", &stub, &error)) << error;
    EXPECT_EQ(stub.bytes, before);
    // With nothing to change, checksumField stays 0 and the bytes are untouched, yet the Windows
    // path style is still detected.
    EXPECT_EQ(stub.checksumField, 0u);
    EXPECT_EQ(stub.style, PathStyle::windows);
}

TEST(SfxStub, ALinuxStubGetsItsRecordFilledAndNothingElse) {
    std::vector<uint8_t> bytes(4096, 0);
    // The ELF magic is enough for the stub to be taken as a POSIX one; the record header at 200 is
    // the marker followed by layout 1.
    std::memcpy(bytes.data(), "\x7f" "ELF", 4);
    std::memcpy(bytes.data() + 100, "QZASTART", 8);
    std::memcpy(bytes.data() + 200, "QZACONFG\x01\x00", 10);
    StubImage stub = stubOf(bytes);
    SfxSettings settings;
    settings.title = "Product";
    settings.folder = "$HOME/product";
    settings.runGiven = true;
    settings.run = "product/setup.sh";
    std::string error;
    ASSERT_TRUE(customizeStub(settings, "", &stub, &error)) << error;
    EXPECT_EQ(stub.style, PathStyle::posix);
    // Nothing is added to a Linux stub, so archiveStart stays at the original 4096 bytes and there
    // is no checksum to update.
    EXPECT_EQ(stub.archiveStart, 4096u);
    EXPECT_EQ(stub.checksumField, 0u);
    StubConfig config;
    ASSERT_EQ(configOf(stub, &config), StubConfigStatus::read);
    EXPECT_EQ(config.title, "Product");
    EXPECT_EQ(config.program, "product\\setup.sh");
    // Every byte from 2048 past the record's marker onward must match the original, so filling the
    // record writes nothing beyond that range.
    EXPECT_EQ(std::vector<uint8_t>(stub.bytes.begin() + 200 + 2048, stub.bytes.end()),
              std::vector<uint8_t>(bytes.begin() + 200 + 2048, bytes.end()));
}

TEST(SfxStub, TheWindowsStubGetsItsIconAndVersionInASectionOfTheirOwn) {
    TempDir dir;
    const std::string icon = writeFile(dir, "product.ico", iconFile());
    StubImage stub = stubOf(pe_test::stubImage());
    const std::vector<uint8_t> manifest = pe_test::Image{stub.bytes}.resource(24, 1);
    SfxSettings settings;
    settings.title = "製品 Setup";
    settings.icon = "product.ico";
    settings.product = "Product";
    settings.productVersion = "2.5.1";
    settings.english = true;
    std::string error;
    ASSERT_TRUE(customizeStub(settings, icon, &stub, &error)) << error;
    const pe_test::Image read{stub.bytes};

    // The old resource section is renamed .rsrc0 and a new .rsrc is added last; the resource data
    // directory (at optional header offset 112 + 16) must hold the new section's virtual address
    // (section header field 12).
    ASSERT_EQ(read.sectionCount(), 3u);
    EXPECT_EQ(read.sectionName(1), ".rsrc0");
    EXPECT_EQ(read.sectionName(2), ".rsrc");
    EXPECT_EQ(read.field(112 + 16), read.sectionField(2, 12));
    // Group 101 names the two new images, numbered from 1 (the old icon 1 went with the old group).
    const std::vector<uint8_t> group = read.resource(14, 101);
    // A group is a 6-byte header with its count at 4 and then 14-byte entries whose first byte is
    // the width and whose id sits at 12.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(loadLE16(group.data() + 4), 2u);
    EXPECT_EQ(group[6], 16);
    EXPECT_EQ(loadLE16(group.data() + 6 + 12), 1u);
    EXPECT_EQ(group[6 + 14], 32);
    EXPECT_EQ(loadLE16(group.data() + 6 + 14 + 12), 2u);
    EXPECT_EQ(read.resource(3, 1), bitmapImage(0x16));
    EXPECT_EQ(read.resource(3, 2), bitmapImage(0x32));
    // The new group and images carry language 0x411; settings.english shows up in the
    // configuration record instead, as checked at the end.
    EXPECT_EQ(read.resourceLanguage(14, 101), 0x411u);
    EXPECT_EQ(read.resourceLanguage(3, 2), 0x411u);
    // The version record names the product; the manifest is kept as it was.
    const std::vector<uint8_t> version = read.resource(16, 1);
    // The title fills FileDescription, the product fills ProductName, and the one version fills
    // both FileVersion and ProductVersion.
    EXPECT_EQ(versionValue(version, "FileDescription"), "製品 Setup");
    EXPECT_EQ(versionValue(version, "ProductName"), "Product");
    EXPECT_EQ(versionValue(version, "FileVersion"), "2.5.1");
    EXPECT_EQ(versionValue(version, "ProductVersion"), "2.5.1");
    EXPECT_EQ(read.resource(24, 1), manifest);
    // The archive starts right behind the new image, in whole sectors, and the record says so.
    EXPECT_EQ(stub.archiveStart, stub.bytes.size());
    EXPECT_EQ(stub.archiveStart % 512, 0u);
    EXPECT_EQ(loadLE32(stub.bytes.data() + find(stub.bytes, "QZASTART") + 8), stub.archiveStart);
    // checksumField gives the offset of the optional header's checksum, 64 bytes in, for the
    // caller to fill in.
    EXPECT_EQ(stub.checksumField, pe_test::kOptionalHeader + 64);
    StubConfig config;
    ASSERT_EQ(configOf(stub, &config), StubConfigStatus::read);
    EXPECT_EQ(config.title, "製品 Setup");
    EXPECT_EQ(config.language, StubLanguage::english);
}

TEST(SfxStub, ATitleAloneRenamesTheProductAndKeepsTheIcon) {
    StubImage stub = stubOf(pe_test::stubImage());
    const std::vector<uint8_t> group = pe_test::Image{stub.bytes}.resource(14, 101);
    SfxSettings settings;
    settings.title = "Patch";
    std::string error;
    ASSERT_TRUE(customizeStub(settings, "", &stub, &error)) << error;
    const pe_test::Image read{stub.bytes};
    // With no icon given, the icon group is carried over unchanged, and the title also stands in
    // as the product name.
    EXPECT_EQ(read.resource(14, 101), group);
    EXPECT_EQ(versionValue(read.resource(16, 1), "FileDescription"), "Patch");
    EXPECT_EQ(versionValue(read.resource(16, 1), "ProductName"), "Patch");
}

TEST(SfxStub, WhatCannotTakeTheSettingsIsRefusedAndTheStubKept) {
    TempDir dir;
    const std::string goodIcon = writeFile(dir, "good.ico", iconFile());
    const std::string notIcon = writeFile(dir, "photo.ico", std::vector<uint8_t>(64, 0xFF));
    std::vector<uint8_t> noRecord = pe_test::stubImage();
    // Changing the marker's first byte leaves the record unfindable.
    noRecord[find(noRecord, "QZACONFG")] = 'X';
    std::vector<uint8_t> laterLayout = pe_test::stubImage();
    // The byte right after the marker is the record's layout number; 2 is a layout this code
    // refuses.
    laterLayout[find(laterLayout, "QZACONFG") + 8] = 2;
    std::vector<uint8_t> signedStub = pe_test::stubImage();
    // A nonzero size in the security data directory (entry 4) marks the stub as signed.
    storeLE32(signedStub.data() + pe_test::kOptionalHeader + 112 + 4 * 8 + 4, 0x100);
    std::vector<uint8_t> linuxStub(4096, 0);
    std::memcpy(linuxStub.data(), "\x7f" "ELF", 4);
    std::memcpy(linuxStub.data() + 200, "QZACONFG\x01\x00", 10);
    struct Case {
        const char* what;
        std::vector<uint8_t> stub;
        const char* icon;
        // iconPath is kept apart from icon because the messages name the icon as its user wrote
        // it.
        std::string iconPath;
        const char* error;
    };
    const Case cases[] = {
        {"no room in the headers", pe_test::stubImage(pe_test::stubResources(), pe_test::kSectionTable + 80),
         "good.ico", goodIcon,
         "the stub cannot take the new resources: its headers leave no room for another section"},
        {"an icon that is none", pe_test::stubImage(), "photo.ico", notIcon,
         "'photo.ico' is no icon file: it does not begin as an icon file does"},
        {"an icon that is not there", pe_test::stubImage(), "gone.ico", dir.system("gone.ico"),
         "cannot read the icon 'gone.ico'"},
        {"a stub without a record", noRecord, "good.ico", goodIcon, "the stub has no configuration record"},
        {"a record of a later layout", laterLayout, "good.ico", goodIcon, "configuration record has layout 2"},
        {"a signed stub", signedStub, "good.ico", goodIcon, "it is signed"},
        {"an icon for Linux", linuxStub, "good.ico", goodIcon, "--icon is for the Windows stub"},
    };
    for (const Case& c : cases) {
        StubImage stub = stubOf(c.stub);
        SfxSettings settings;
        settings.icon = c.icon;
        std::string error;
        EXPECT_FALSE(customizeStub(settings, c.iconPath, &stub, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // After each refusal the stub's bytes and archiveStart keep their original length.
        EXPECT_EQ(stub.bytes.size(), c.stub.size()) << c.what;
        EXPECT_EQ(stub.archiveStart, c.stub.size()) << c.what;
    }
}

}  // namespace
