// Reading and building a resource tree (see ResourceTree.h). The tree's layout is the PE/COFF
// format's: a directory of 16 bytes (its named and numbered entry counts at 12 and 14) followed by
// 8-byte entries (a name or number, then a subdirectory's offset with the high bit set, or a leaf's
// offset), leaves of 16 bytes (the data's image address, its size, its code page), names as a
// 16-bit length and that many UTF-16 units; every offset counted from the tree's start.
#include "ResourceTree.h"

#include <algorithm>
#include <tuple>

#include "LittleEndian.h"

namespace {

constexpr uint32_t kDirectoryBytes = 16;
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t kLeafBytes = 16;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kLevels = 3;  // type, name, language
constexpr uint32_t kDataAlignment = 8;

uint16_t folded(uint16_t unit) {
    return unit >= 'a' && unit <= 'z' ? uint16_t(unit - 'a' + 'A') : unit;
}

class TreeReader {
public:
    TreeReader(const std::vector<uint8_t>& image, const PeLayout& layout, uint32_t start, uint32_t size)
        : image_(image), layout_(layout), start_(start), size_(size) {}

    bool read(std::vector<Resource>* resources, std::string* error) {
        resources_ = resources;
        if (!readDirectory(0, 0, Resource())) {
            *error = "its resource tree is malformed";
            return false;
        }
        return true;
    }

private:
    bool within(uint64_t offset, uint64_t bytes) const { return offset + bytes <= size_; }
    const uint8_t* at(uint32_t offset) const { return image_.data() + start_ + offset; }

    bool readId(uint32_t field, ResourceId* id) const {
        if ((field & kHighBit) == 0) {
            *id = ResourceId::of(field);
            return field <= 0xFFFF;
        }
        const uint32_t offset = field & ~kHighBit;
        if (!within(offset, 2)) return false;
        const uint32_t length = loadLE16(at(offset));
        if (!within(uint64_t(offset) + 2, uint64_t(length) * 2)) return false;
        id->named = true;
        id->name.clear();
        for (uint32_t i = 0; i < length; ++i) id->name.push_back(uint16_t(loadLE16(at(offset + 2 + 2 * i))));
        return true;
    }

    bool readDirectory(uint32_t offset, uint32_t level, Resource path) {
        // Three levels and every directory read once: a tree that loops back is refused, not followed.
        if (!within(offset, kDirectoryBytes) || ++directoriesRead_ > size_ / kDirectoryBytes) return false;
        const uint64_t count = uint64_t(loadLE16(at(offset + 12))) + loadLE16(at(offset + 14));
        if (!within(uint64_t(offset) + kDirectoryBytes, count * kEntryBytes)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = at(offset + kDirectoryBytes + i * kEntryBytes);
            const uint32_t target = loadLE32(entry + 4);
            if (level == 2) {
                path.language = loadLE32(entry);
            } else if (!readId(loadLE32(entry), level == 0 ? &path.type : &path.name)) {
                return false;
            }
            const bool subdirectory = (target & kHighBit) != 0;
            if (subdirectory != (level + 1 < kLevels)) return false;
            if (subdirectory ? !readDirectory(target & ~kHighBit, level + 1, path) : !readLeaf(target, path)) {
                return false;
            }
        }
        return true;
    }

    bool readLeaf(uint32_t offset, Resource resource) {
        if (!within(offset, kLeafBytes)) return false;
        const uint32_t address = loadLE32(at(offset));
        const uint32_t size = loadLE32(at(offset + 4));
        resource.codePage = loadLE32(at(offset + 8));
        uint32_t dataOffset = 0;
        if (!fileOffsetOf(layout_, address, size, &dataOffset)) return false;
        resource.data.assign(image_.begin() + dataOffset, image_.begin() + dataOffset + size);
        resources_->push_back(std::move(resource));
        return true;
    }

    const std::vector<uint8_t>& image_;
    const PeLayout& layout_;
    uint32_t start_;
    uint32_t size_;
    uint32_t directoriesRead_ = 0;
    std::vector<Resource>* resources_ = nullptr;
};

void put16(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
    storeLE16(bytes->data() + at, value);
}

void put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
    storeLE32(bytes->data() + at, value);
}

size_t alignUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// One directory to write: its entries' ids and, for each, the directory below it or the leaf.
struct Directory {
    uint32_t level = 0;
    std::vector<ResourceId> ids;
    std::vector<size_t> targets;  // directories below (their index), or resources (at the last level)
    size_t offset = 0;
};

}  // namespace

bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.named != b.named) return a.named;
    if (!a.named) return a.number < b.number;
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](uint16_t x, uint16_t y) { return folded(x) < folded(y); });
}

bool operator==(const ResourceId& a, const ResourceId& b) {
    return !(a < b) && !(b < a);
}

bool readResources(const std::vector<uint8_t>& image, const PeLayout& layout, std::vector<Resource>* resources,
                   std::string* error) {
    resources->clear();
    uint32_t address = 0;
    uint32_t size = 0;
    dataDirectory(image, layout, kResourceDirectory, &address, &size);
    if (address == 0 && size == 0) return true;
    uint32_t start = 0;
    if (!fileOffsetOf(layout, address, size, &start)) {
        *error = "its resource tree lies outside its sections";
        return false;
    }
    return TreeReader(image, layout, start, size).read(resources, error);
}

std::vector<uint8_t> buildResourceSection(std::vector<Resource> resources, uint32_t sectionAddress) {
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    // The three levels, breadth first: the root, one directory per type, one per type and name.
    std::vector<Directory> directories(1);
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        const bool newType = i == 0 || !(resources[i - 1].type == r.type);
        const bool newName = newType || !(resources[i - 1].name == r.name);
        if (newType) {
            directories[0].ids.push_back(r.type);
            directories[0].targets.push_back(directories.size());
            directories.emplace_back();
            directories.back().level = 1;
        }
        // By index: adding a directory moves the others.
        const size_t typeIndex = directories[0].targets.back();
        if (newName) {
            directories[typeIndex].ids.push_back(r.name);
            directories[typeIndex].targets.push_back(directories.size());
            directories.emplace_back();
            directories.back().level = 2;
        }
        Directory& nameDirectory = directories[directories[typeIndex].targets.back()];
        nameDirectory.ids.push_back(ResourceId::of(r.language));
        nameDirectory.targets.push_back(i);
    }
    // In the file, level by level: the root, the types' directories, the names' directories.
    std::vector<size_t> order;
    order.push_back(0);
    for (size_t t : directories[0].targets) order.push_back(t);
    for (size_t t : directories[0].targets) {
        for (size_t n : directories[t].targets) order.push_back(n);
    }
    size_t end = 0;
    for (size_t index : order) {
        directories[index].offset = end;
        end += kDirectoryBytes + directories[index].ids.size() * kEntryBytes;
    }
    const size_t leaves = end;
    end += resources.size() * kLeafBytes;
    std::vector<uint8_t> bytes(end, 0);
    // Names of types and of names, each where it is first needed.
    auto placeName = [&bytes](const ResourceId& id) {
        const size_t at = bytes.size();
        bytes.resize(at + 2 + id.name.size() * 2, 0);
        put16(&bytes, at, uint32_t(id.name.size()));
        for (size_t i = 0; i < id.name.size(); ++i) put16(&bytes, at + 2 + 2 * i, id.name[i]);
        return at;
    };
    for (const size_t index : order) {
        const Directory& directory = directories[index];
        const bool last = directory.level + 1 == kLevels;
        size_t named = 0;
        for (const ResourceId& id : directory.ids) named += id.named ? 1 : 0;
        put16(&bytes, directory.offset + 12, uint32_t(named));
        put16(&bytes, directory.offset + 14, uint32_t(directory.ids.size() - named));
        for (size_t e = 0; e < directory.ids.size(); ++e) {
            const size_t entry = directory.offset + kDirectoryBytes + e * kEntryBytes;
            const ResourceId& id = directory.ids[e];
            put32(&bytes, entry, id.named ? uint32_t(placeName(id)) | kHighBit : id.number);
            const size_t target = directory.targets[e];
            put32(&bytes, entry + 4,
                  last ? uint32_t(leaves + target * kLeafBytes) : uint32_t(directories[target].offset) | kHighBit);
        }
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        bytes.resize(alignUp(bytes.size(), kDataAlignment), 0);
        const size_t leaf = leaves + i * kLeafBytes;
        put32(&bytes, leaf, uint32_t(sectionAddress + bytes.size()));
        put32(&bytes, leaf + 4, uint32_t(resources[i].data.size()));
        put32(&bytes, leaf + 8, resources[i].codePage);
        bytes.insert(bytes.end(), resources[i].data.begin(), resources[i].data.end());
    }
    return bytes;
}
