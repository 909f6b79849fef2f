// Making a stub into the self-extractor of a product (see SfxStub.h).
#include "SfxStub.h"

#include <algorithm>
#include <cstring>

#include "IconFile.h"
#include "SystemFile.h"
#include "LittleEndian.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "SfxConfig.h"
#include "StubConfigWriter.h"
#include "StubRecordLayout.h"
#include "VersionRecord.h"

namespace {

// A stub's image is padded to whole sectors; the archive starts at the next one.
constexpr uint32_t kSectorBytes = 512;
// Language of the version record made when the stub has none.
constexpr uint32_t kUsEnglish = 0x409;

// Where the marker occurs in bytes, each position.
std::vector<size_t> markerPositions(const std::vector<uint8_t>& bytes, const char* marker, size_t markerBytes,
                                    size_t recordBytes) {
    // Every start where a whole record still fits is tried, so a marker too close to the end is
    // not counted; the first byte is compared before memcmp, and overlapping matches each count.
    std::vector<size_t> found;
    for (size_t i = 0; i + recordBytes <= bytes.size(); ++i) {
        if (bytes[i] == uint8_t(marker[0]) && std::memcmp(bytes.data() + i, marker, markerBytes) == 0) {
            found.push_back(i);
        }
    }
    return found;
}

// The buffer is sized from the file's size; an empty file succeeds with no read, any other only
// when read returns every byte.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    SystemFile file;
    if (!file.open(path, SystemFile::OpenMode::read)) return false;
    bytes->assign(file.fileSize(), 0);
    return bytes->empty() || file.read(bytes->data(), uint32_t(bytes->size())) == bytes->size();
}

// "1.2" as four numbers, the missing ones 0 (the command line checked the form).
void versionParts(const std::string& text, uint16_t parts[4]) {
    // '1.2' traces as: at 0 gives 1 and moves at to 2; the next find fails, so 2 is read and at
    // becomes 4, past the text's 3 bytes, leaving the last two parts 0.
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        parts[i] = 0;
        if (at > text.size()) continue;
        size_t end = text.find('.', at);
        if (end == std::string::npos) end = text.size();
        parts[i] = uint16_t(std::stoul(text.substr(at, end - at)));
        at = end + 1;
    }
}

void replaceIcon(const std::vector<IconImage>& images, std::vector<Resource>* resources) {
    // Every group named kStubIconGroup is gathered with the icon numbers it lists; the language
    // kept is that of the last such group, 0 when none exists.
    uint32_t language = 0;
    std::vector<uint32_t> replaced;
    for (const Resource& r : *resources) {
        if (r.type.is(kIconGroupResource) && r.name.is(kStubIconGroup)) {
            language = r.language;
            const std::vector<uint32_t> numbers = iconGroupNumbers(r.data);
            replaced.insert(replaced.end(), numbers.begin(), numbers.end());
        }
    }
    // The stub's groups and only the numbered icons they listed are dropped; icons of other groups
    // stay.
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&replaced](const Resource& r) {
                                        return (r.type.is(kIconGroupResource) && r.name.is(kStubIconGroup)) ||
                                               (r.type.is(kIconResource) && !r.name.named &&
                                                std::find(replaced.begin(), replaced.end(), r.name.number) !=
                                                    replaced.end());
                                    }),
                     resources->end());
    // New icons take numbers after any that other groups still use.
    uint32_t first = 1;
    for (const Resource& r : *resources) {
        if (r.type.is(kIconResource) && !r.name.named) first = std::max(first, r.name.number + 1);
    }
    // With icons 1 to 3 still used by another group, first is 4 and three new images take 4, 5 and
    // 6, the numbers iconGroupData is given to list.
    for (size_t i = 0; i < images.size(); ++i) {
        Resource icon;
        icon.type = ResourceId::of(kIconResource);
        icon.name = ResourceId::of(first + uint32_t(i));
        icon.language = language;
        icon.data = images[i].data;
        resources->push_back(std::move(icon));
    }
    Resource group;
    group.type = ResourceId::of(kIconGroupResource);
    group.name = ResourceId::of(kStubIconGroup);
    group.language = language;
    group.data = iconGroupData(images, first);
    resources->push_back(std::move(group));
}

bool updateVersion(const std::string& title, const std::string& product, const std::string& productVersion,
                   std::vector<Resource>* resources, std::string* error) {
    bool any = false;
    // When the stub has no version record, one is made (name 1, US English), so the settings below
    // always have a record to go into.
    for (const Resource& r : *resources) any = any || r.type.is(kVersionResource);
    if (!any) {
        Resource version;
        version.type = ResourceId::of(kVersionResource);
        version.name = ResourceId::of(1);
        version.language = kUsEnglish;
        version.data = writeVersionRecord(newVersionRecord());
        resources->push_back(std::move(version));
    }
    // ProductName falls back to the title when --product is not given.
    const std::string productName = product.empty() ? title : product;
    // Each version record, whatever its name or language, is edited the same way; one that cannot
    // be read fails the whole change.
    for (Resource& r : *resources) {
        if (!r.type.is(kVersionResource)) continue;
        VersionBlock record;
        if (!readVersionRecord(r.data, &record)) {
            *error = "its version record is malformed";
            return false;
        }
        if (!title.empty()) setVersionText(&record, "FileDescription", title);
        if (!productName.empty()) setVersionText(&record, "ProductName", productName);
        // A product version goes into both the fixed numbers and the two text fields.
        if (!productVersion.empty()) {
            uint16_t parts[4];
            versionParts(productVersion, parts);
            setFixedVersions(&record, parts);
            setVersionText(&record, "FileVersion", productVersion);
            setVersionText(&record, "ProductVersion", productVersion);
        }
        r.data = writeVersionRecord(record);
    }
    return true;
}

}  // namespace

bool replaceStubResources(const std::vector<IconImage>& icon, const std::string& title, const std::string& product,
                          const std::string& productVersion, StubImage* stub, std::string* error) {
    std::vector<uint8_t>& bytes = stub->bytes;
    PeLayout layout;
    if (!readPeLayout(bytes, &layout, error)) return false;
    uint32_t signature = 0;
    uint32_t signatureSize = 0;
    // A certificate entry of any size means a signature, which the changes below would leave not
    // matching the image.
    dataDirectory(bytes, layout, kCertificateDirectory, &signature, &signatureSize);
    if (signatureSize != 0) {
        *error = "it is signed: sign the self-extractor once it is made, never the stub";
        return false;
    }
    std::vector<Resource> resources;
    if (!readResources(bytes, layout, &resources, error)) return false;
    if (!icon.empty()) replaceIcon(icon, &resources);
    if (!updateVersion(title, product, productVersion, &resources, error)) return false;

    // The tree is built for this address, the same one the data directory is then pointed at,
    // since the leaves' data is addressed by it.
    const uint32_t address = nextSectionAddress(layout);
    const std::vector<uint8_t> section = buildResourceSection(resources, address);
    if (!appendSection(&bytes, layout, ".rsrc", section, kReadOnlyDataSection, error)) return false;
    setDataDirectory(&bytes, layout, kResourceDirectory, address, uint32_t(section.size()));
    // The old tree stays where it was, no longer pointed at: its section is renamed so that the
    // image has one section of resources by that name.
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        // Every section named '.rsrc' in layout gets the 8-byte name '.rsrc0', padded with nulls.
        if (layout.sections[i].name == ".rsrc") {
            std::memcpy(bytes.data() + layout.sectionTable + i * kSectionHeaderBytes, ".rsrc0\0\0", 8);
        }
    }
    // Padding to a whole sector: 70000 bytes become 137 sectors, 70144 bytes, where the archive
    // then starts.
    bytes.resize((bytes.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes, 0);
    // The search runs over the padded image, and only a single archiveStart record is accepted.
    const std::vector<size_t> records =
        markerPositions(bytes, qza::stubMarker(), qza::kStubMarkerBytes, qza::kStubRecordBytes);
    if (records.size() != 1) {
        *error = "its archiveStart record is not found once";
        return false;
    }
    stub->archiveStart = uint32_t(bytes.size());
    // The value is stored little-endian just past the marker.
    storeLE32(bytes.data() + records[0] + qza::kStubMarkerBytes, stub->archiveStart);
    stub->checksumField = layout.checksumField;
    return true;
}

bool customizeStub(const SfxSettings& settings, const std::string& iconPath, StubImage* stub, std::string* error) {
    const std::vector<uint8_t>& bytes = stub->bytes;
    // The style follows from the first two bytes and is set even when there are no settings, so
    // the caller always gets it.
    const bool windows = bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    stub->style = windows ? PathStyle::windows : PathStyle::posix;
    // With no settings the stub is taken as it is, whatever its format.
    if (!settings.any()) return true;
    // A stub that is not 'MZ' must begin with the ELF magic, or its settings cannot be checked for
    // a system.
    if (!windows && (bytes.size() < 4 || std::memcmp(bytes.data(), "\x7f" "ELF", 4) != 0)) {
        *error = "the stub is neither a Windows nor a Linux program, so its settings cannot be checked";
        return false;
    }
    if (!stubConfigFromSettings(settings, stub->style, &stub->config, error)) return false;
    const std::vector<size_t> records =
        markerPositions(bytes, qza::stubConfigMarker(), qza::kStubConfigMarkerBytes, qza::kStubConfigRecordBytes);
    if (records.size() != 1) {
        *error = records.empty() ? "the stub has no configuration record: it was built before self-extractors had "
                                   "settings; build it again"
                                 : "the stub has more than one configuration record";
        return false;
    }
    uint8_t* record = stub->bytes.data() + records[0];
    // The record's layout number is checked before anything is written into it.
    const uint32_t version = loadLE16(record + qza::kStubConfigVersionOffset);
    if (version != qza::kStubConfigVersion) {
        *error = "the stub's configuration record has layout " + std::to_string(version) + "; this qza writes layout " +
                 std::to_string(qza::kStubConfigVersion);
        return false;
    }
    // The configuration is written into the record in place, inside stub->bytes.
    if (!writeStubConfig(stub->config, record, qza::kStubConfigRecordBytes, error)) return false;
    // A Linux stub has no resources to change, so it is done.
    if (!windows) return true;
    PeLayout layout;
    if (!readPeLayout(stub->bytes, &layout, error)) {
        *error = "the stub: " + *error;
        return false;
    }
    // Set here as well, so a Windows stub carries layout.checksumField even when its resources are
    // left as they are.
    stub->checksumField = layout.checksumField;
    // Only the icon, title, product and product version touch the resources; the other settings
    // change just the configuration record.
    if (settings.icon.empty() && settings.title.empty() && settings.product.empty() && settings.productVersion.empty()) {
        return true;
    }
    std::vector<uint8_t> file;
    std::vector<IconImage> icon;
    if (!settings.icon.empty()) {
        // The file is read at iconPath, while messages show the icon as given on the command line.
        if (!readWholeFile(iconPath, &file)) {
            *error = "cannot read the icon '" + settings.icon + "'";
            return false;
        }
        if (!readIconFile(file, &icon, error)) {
            *error = "'" + settings.icon + "' is no icon file: " + *error;
            return false;
        }
    }
    if (!replaceStubResources(icon, settings.title, settings.product, settings.productVersion, stub, error)) {
        *error = "the stub cannot take the new resources: " + *error;
        return false;
    }
    return true;
}
