// Resource trees: what the tool builds reads back the same, through its own reader and through the
// test's reader of the format's rules; entries are ordered as the format wants them; the data lies
// where the leaves say; and a malformed tree is refused, never followed in circles.
#include "ResourceTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeTestImage.h"

namespace {

ResourceId named(const char* text) {
    ResourceId id;
    id.named = true;
    for (const char* c = text; *c != '\0'; ++c) id.name.push_back(uint16_t(*c));
    return id;
}

Resource resource(ResourceId type, ResourceId name, uint32_t language, size_t bytes, uint8_t fill) {
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = language;
    r.codePage = fill;
    r.data.assign(bytes, fill);
    return r;
}

bool same(const Resource& a, const Resource& b) {
    return a.type == b.type && a.name == b.name && a.language == b.language && a.codePage == b.codePage &&
           a.data == b.data;
}

TEST(ResourceTree, WhatIsBuiltReadsBackInTheFormatsOrder) {
    // Given out of order: numbers, names in mixed case, two languages of one name.
    const std::vector<Resource> given = {
        resource(ResourceId::of(16), ResourceId::of(1), 0x409, 7, 1),
        resource(ResourceId::of(3), ResourceId::of(2), 0x411, 13, 2),
        resource(named("png"), named("LOGO"), 0, 5, 3),
        resource(ResourceId::of(3), ResourceId::of(1), 0x411, 1, 4),
        resource(named("PNG"), named("banner"), 0, 3, 5),
        resource(ResourceId::of(3), ResourceId::of(1), 0x409, 9, 6),
        resource(ResourceId::of(24), ResourceId::of(1), 0x409, 0, 7),
    };
    const std::vector<uint8_t> image = pe_test::stubImage(given);
    PeLayout layout;
    std::string error;
    ASSERT_TRUE(readPeLayout(image, &layout, &error)) << error;
    std::vector<Resource> back;
    ASSERT_TRUE(readResources(image, layout, &back, &error)) << error;
    // Names first (letters compared in either case), then numbers; languages ascending.
    const size_t order[] = {4, 2, 5, 3, 1, 0, 6};
    ASSERT_EQ(back.size(), given.size());
    for (size_t i = 0; i < back.size(); ++i) EXPECT_TRUE(same(back[i], given[order[i]])) << i;
    // The test's own reader finds each number where the leaves say, on 8-byte boundaries.
    const pe_test::Image read{image};
    EXPECT_EQ(read.resource(3, 2), given[1].data);
    EXPECT_EQ(read.resource(3, 1), given[5].data);  // the first language: 0x409
    EXPECT_EQ(read.resourceLanguage(3, 1), 0x409u);
    EXPECT_EQ(read.resource(16, 1), given[0].data);
    EXPECT_TRUE(read.resource(16, 2).empty());
}

TEST(ResourceTree, LeavesAddressTheirDataFromTheSectionsAddress) {
    const std::vector<Resource> given = {resource(ResourceId::of(3), ResourceId::of(1), 0, 3, 9),
                                         resource(ResourceId::of(3), ResourceId::of(2), 0, 5, 8)};
    const std::vector<uint8_t> section = buildResourceSection(given, 0x7000);
    // Root, one type, two names: directories of 16 bytes and entries of 8, then two leaves.
    const uint32_t leaves = (16 + 8) + (16 + 2 * 8) + 2 * (16 + 8);
    ASSERT_GE(section.size(), leaves + 32);
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t address = loadLE32(section.data() + leaves + 16 * i);
        EXPECT_EQ(address % 8, 0u);
        ASSERT_GE(address, 0x7000u);
        EXPECT_EQ(loadLE32(section.data() + leaves + 16 * i + 4), given[i].data.size());
        EXPECT_EQ(section[address - 0x7000], given[i].data[0]);
    }
}

TEST(ResourceTree, AMalformedTreeIsRefused) {
    const std::vector<uint8_t> good = pe_test::stubImage();
    PeLayout layout;
    std::string error;
    ASSERT_TRUE(readPeLayout(good, &layout, &error));
    const uint32_t root = layout.sections[1].rawOffset;
    const uint32_t size = loadLE32(good.data() + pe_test::kOptionalHeader + 112 + 16 + 4);
    std::vector<uint8_t> loop = good;          // a type that leads back to the root
    storeLE32(loop.data() + root + 16 + 4, 0x80000000u);
    std::vector<uint8_t> manyEntries = good;   // more entries than the tree holds
    storeLE16(manyEntries.data() + root + 14, 0xFFFF);
    std::vector<uint8_t> leafTooSoon = good;   // a leaf where a directory of names belongs
    storeLE32(leafTooSoon.data() + root + 16 + 4, loadLE32(good.data() + root + 16 + 4) & 0x7FFFFFFF);
    std::vector<uint8_t> farOffset = good;
    storeLE32(farOffset.data() + root + 16 + 4, 0x80000000u | size);
    std::vector<uint8_t> dataOutside = good;   // a leaf's data beyond every section
    const std::vector<uint8_t> first = pe_test::Image{good}.resource(3, 1);
    for (uint32_t at = root; at + 16 <= root + size; at += 4) {
        if (loadLE32(good.data() + at + 4) == first.size() && loadLE32(good.data() + at) > pe_test::kResourceAddress) {
            storeLE32(dataOutside.data() + at, 0x900000);
            break;
        }
    }
    for (const std::vector<uint8_t>* image : {&loop, &manyEntries, &leafTooSoon, &farOffset, &dataOutside}) {
        std::vector<Resource> resources;
        EXPECT_FALSE(readResources(*image, layout, &resources, &error));
        EXPECT_EQ(error, "its resource tree is malformed");
    }
}

}  // namespace
