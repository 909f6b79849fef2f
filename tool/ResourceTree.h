// The resources of a Windows executable as a flat list, read from its resource tree and built into
// a new one: type, name and language (the tree's three levels), each leaf's data and code page.
// "qza sfx" reads the stub's resources, replaces the icon and version record, and puts the rebuilt
// tree into a section of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PeImage.h"

// Resource types by number.
constexpr uint32_t kIconResource = 3;
constexpr uint32_t kIconGroupResource = 14;
constexpr uint32_t kVersionResource = 16;

// A type or name: a number, or a name in UTF-16 units (such entries come first in a directory).
struct ResourceId {
    bool named = false;
    uint32_t number = 0;
    std::vector<uint16_t> name;

    static ResourceId of(uint32_t number) {
        ResourceId id;
        id.number = number;
        return id;
    }
    bool is(uint32_t wanted) const { return !named && number == wanted; }
};
// The order of a directory's entries: names first, by their units (letters case-folded as the
// system compares them), then numbers, ascending.
bool operator<(const ResourceId& a, const ResourceId& b);
bool operator==(const ResourceId& a, const ResourceId& b);

struct Resource {
    ResourceId type;
    ResourceId name;
    uint32_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

// Every leaf of the image's resource tree (none when it has no tree), in the tree's order. False,
// with a one-line reason, when the tree is malformed: an offset or size past the section holding
// it, a level deeper than three, a directory met twice.
bool readResources(const std::vector<uint8_t>& image, const PeLayout& layout, std::vector<Resource>* resources,
                   std::string* error);

// The bytes of a resource section holding resources, for the image address sectionAddress (the
// leaves' data is addressed by it): the directories, the leaves' entries, the names, then the data,
// each piece of data on an 8-byte boundary. The resources are sorted into the tree's order first;
// two with the same type, name and language make one tree entry each, which readers would not tell
// apart: the caller keeps them apart.
std::vector<uint8_t> buildResourceSection(std::vector<Resource> resources, uint32_t sectionAddress);
