// Reading, changing and writing a version record (see VersionRecord.h).
#include "VersionRecord.h"

#include "LittleEndian.h"
#include "Utf8.h"

namespace {

// A block starts with three 16-bit words: its whole length, its value's length and its type.
constexpr uint32_t kBlockHeadBytes = 6;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
// hasFixedPart requires at least these many bytes of the root's value, so the version fields at
// offsets up to 23 can be read and written without further checks.
constexpr uint32_t kFixedBytes = 52;
constexpr uint32_t kFileVersionField = 8;     // in the fixed part: high then low word pairs
constexpr uint32_t kProductVersionField = 16;
constexpr uint16_t kTextType = 1;

// Rounds up to the next multiple of 4, the format's alignment: 13 becomes 16, and 16 stays 16.
size_t alignUp(size_t value) {
    return (value + 3) & ~size_t(3);
}

std::vector<uint16_t> units(const std::string& text) {
    std::vector<uint16_t> wide;
    utf8::appendUtf16(text, &wide);
    return wide;
}

// Gives the UTF-16LE units with a terminating 0: "ab" becomes 6 bytes.
std::vector<uint8_t> textValue(const std::string& text) {
    std::vector<uint16_t> wide = units(text);
    wide.push_back(0);
    std::vector<uint8_t> bytes(wide.size() * 2);
    for (size_t i = 0; i < wide.size(); ++i) storeLE16(bytes.data() + 2 * i, wide[i]);
    return bytes;
}

VersionBlock block(const std::string& key, uint16_t type, std::vector<uint8_t> value) {
    VersionBlock made;
    made.key = units(key);
    made.type = type;
    made.value = std::move(value);
    return made;
}

// Reads the block at offset within bytes, ending at most at limit; *end: where it ends.
bool readBlock(const std::vector<uint8_t>& bytes, size_t offset, size_t limit, VersionBlock* out, size_t* end,
               uint32_t depth) {
    // The depth bound limits recursion on nested input, and the head must fit before its three
    // words are loaded.
    if (depth > 8 || offset + kBlockHeadBytes > limit) return false;
    const size_t length = loadLE16(bytes.data() + offset);
    const size_t valueLength = loadLE16(bytes.data() + offset + 2);
    out->type = uint16_t(loadLE16(bytes.data() + offset + 4));
    // A block shorter than its head, or reaching past its parent's end, makes the whole read fail,
    // so every child lies within its parent.
    if (length < kBlockHeadBytes || offset + length > limit) return false;
    const size_t blockEnd = offset + length;
    size_t at = offset + kBlockHeadBytes;
    out->key.clear();
    // A key whose terminating 0 is not inside the block fails the read.
    for (;; at += 2) {
        if (at + 2 > blockEnd) return false;
        const uint16_t unit = uint16_t(loadLE16(bytes.data() + at));
        if (unit == 0) break;
        out->key.push_back(unit);
    }
    // Skips the key's terminating 0, then the padding to the 4-byte boundary.
    at = alignUp(at + 2);
    // A text value's length counts its units; a text value may also be cut short by its block.
    size_t valueBytes = out->type == kTextType ? valueLength * 2 : valueLength;
    // The padding may reach past a block that ends right after its key; clamping leaves an empty
    // value there.
    if (at > blockEnd) at = blockEnd;
    // Example: a text value of 10 units asks for 20 bytes, but only 12 remain, so the value keeps
    // those 12 bytes. Other types fail instead.
    if (at + valueBytes > blockEnd) {
        if (out->type != kTextType) return false;
        valueBytes = blockEnd - at;
    }
    out->value.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + valueBytes));
    at = alignUp(at + valueBytes);
    out->children.clear();
    // Each child is at least 6 bytes long, so every pass moves at forward, and the loop ends.
    while (at < blockEnd) {
        VersionBlock child;
        size_t childEnd = 0;
        if (!readBlock(bytes, at, blockEnd, &child, &childEnd, depth + 1)) return false;
        out->children.push_back(std::move(child));
        at = alignUp(childEnd);
    }
    *end = blockEnd;
    return true;
}

void writeBlock(const VersionBlock& source, std::vector<uint8_t>* bytes) {
    const size_t start = bytes->size();
    // The head is reserved as zeros and filled in at the end, once the children's lengths are
    // known.
    bytes->resize(start + kBlockHeadBytes, 0);
    for (const uint16_t unit : source.key) {
        bytes->push_back(uint8_t(unit));
        bytes->push_back(uint8_t(unit >> 8));
    }
    // The +2 holds the key's terminating 0, which the zero fill writes, and the padding after it.
    bytes->resize(alignUp(bytes->size() + 2), 0);
    bytes->insert(bytes->end(), source.value.begin(), source.value.end());
    for (const VersionBlock& child : source.children) {
        bytes->resize(alignUp(bytes->size()), 0);
        writeBlock(child, bytes);
    }
    // The length covers the children but adds no padding after the last one.
    storeLE16(bytes->data() + start, uint32_t(bytes->size() - start));
    storeLE16(bytes->data() + start + 2,
              uint32_t(source.type == kTextType ? source.value.size() / 2 : source.value.size()));
    storeLE16(bytes->data() + start + 4, source.type);
}

bool keyIs(const VersionBlock& b, const std::string& key) {
    return b.key == units(key);
}

bool hasFixedPart(const VersionBlock& root) {
    return root.value.size() >= kFixedBytes && loadLE32(root.value.data()) == kFixedSignature;
}

VersionBlock textTable() {
    return block("040904B0", kTextType, {});
}

}  // namespace

bool readVersionRecord(const std::vector<uint8_t>& bytes, VersionBlock* root) {
    size_t end = 0;
    return readBlock(bytes, 0, bytes.size(), root, &end, 0);
}

std::vector<uint8_t> writeVersionRecord(const VersionBlock& root) {
    std::vector<uint8_t> bytes;
    writeBlock(root, &bytes);
    return bytes;
}

VersionBlock newVersionRecord() {
    std::vector<uint8_t> fixed(kFixedBytes, 0);
    storeLE32(fixed.data(), kFixedSignature);
    storeLE32(fixed.data() + 4, 0x10000);   // the fixed part's own version, 1.0
    storeLE32(fixed.data() + 32, 0x40004);  // for Windows NT
    storeLE32(fixed.data() + 36, 1);        // an application
    VersionBlock root = block("VS_VERSION_INFO", 0, fixed);
    VersionBlock strings = block("StringFileInfo", kTextType, {});
    strings.children.push_back(textTable());
    root.children.push_back(strings);
    VersionBlock variables = block("VarFileInfo", kTextType, {});
    // Two little-endian words giving the same language and code page as the table's key.
    variables.children.push_back(block("Translation", 0, {0x09, 0x04, 0xB0, 0x04}));
    root.children.push_back(variables);
    return root;
}

// When several children are named "StringFileInfo", the loop leaves the last one chosen. Without
// one, a new one is inserted at the front.
void setVersionText(VersionBlock* root, const std::string& key, const std::string& value) {
    VersionBlock* strings = nullptr;
    for (VersionBlock& child : root->children) {
        if (keyIs(child, "StringFileInfo")) strings = &child;
    }
    if (strings == nullptr) {
        root->children.insert(root->children.begin(), block("StringFileInfo", kTextType, {}));
        strings = &root->children.front();
    }
    if (strings->children.empty()) strings->children.push_back(textTable());
    for (VersionBlock& table : strings->children) {
        bool found = false;
        // Every entry with the key is overwritten and made text. Only a table without any such
        // entry gets a new one.
        for (VersionBlock& text : table.children) {
            if (!keyIs(text, key)) continue;
            text.type = kTextType;
            text.value = textValue(value);
            found = true;
        }
        if (!found) table.children.push_back(block(key, kTextType, textValue(value)));
    }
}

bool versionText(const VersionBlock& root, const std::string& key, std::string* value) {
    for (const VersionBlock& strings : root.children) {
        if (!keyIs(strings, "StringFileInfo")) continue;
        for (const VersionBlock& table : strings.children) {
            for (const VersionBlock& text : table.children) {
                if (!keyIs(text, key)) continue;
                std::vector<uint16_t> wide;
                // Reads whole units up to the first 0; an odd trailing byte is ignored.
                for (size_t i = 0; i + 1 < text.value.size(); i += 2) {
                    const uint16_t unit = uint16_t(loadLE16(text.value.data() + i));
                    if (unit == 0) break;
                    wide.push_back(unit);
                }
                value->clear();
                utf8::appendFromUtf16(wide.data(), wide.size(), value);
                return true;
            }
        }
    }
    return false;
}

bool setFixedVersions(VersionBlock* root, const uint16_t parts[4]) {
    if (!hasFixedPart(*root)) return false;
    const uint32_t high = uint32_t(parts[0]) << 16 | parts[1];
    const uint32_t low = uint32_t(parts[2]) << 16 | parts[3];
    // The file and product versions are both set to the same four parts.
    for (const uint32_t field : {kFileVersionField, kProductVersionField}) {
        storeLE32(root->value.data() + field, high);
        storeLE32(root->value.data() + field + 4, low);
    }
    return true;
}

bool fixedFileVersion(const VersionBlock& root, uint16_t parts[4]) {
    if (!hasFixedPart(root)) return false;
    const uint32_t high = loadLE32(root.value.data() + kFileVersionField);
    const uint32_t low = loadLE32(root.value.data() + kFileVersionField + 4);
    parts[0] = uint16_t(high >> 16);
    parts[1] = uint16_t(high);
    parts[2] = uint16_t(low >> 16);
    parts[3] = uint16_t(low);
    return true;
}
