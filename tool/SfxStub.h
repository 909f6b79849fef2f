// A stub made into the self-extractor of a product ("qza sfx" with --title, --icon, --dest...): its
// configuration record filled in, and for the Windows stub its icon and version record replaced by
// a rebuilt resource tree in a section of its own, its archiveStart record following the image's
// new length and its checksum kept right. Without such settings the stub is used as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "CommandLine.h"
#include "FolderSetting.h"
#include "IconFile.h"
#include "StubConfig.h"

struct StubImage {
    std::vector<uint8_t> bytes;
    uint32_t archiveStart = 0;
    // Set by customizeStub: what the stub runs on, its settings, and where the image's checksum
    // is (0: none to compute once the self-extractor is written whole).
    PathStyle style = PathStyle::windows;
    StubConfig config;
    uint32_t checksumField = 0;
};

// The resource group of the stub's icon, as its resource script numbers it.
constexpr uint32_t kStubIconGroup = 101;

// Applies settings to stub (read by loadStub). False, with a one-line reason, for settings the
// stub's system cannot take (stubConfigFromSettings), a stub without a configuration record or with
// one of another layout, an icon file that is no icon file (read from iconPath, a system path), or
// a Windows stub whose layout leaves no room for the new resources.
bool customizeStub(const SfxSettings& settings, const std::string& iconPath, StubImage* stub, std::string* error);

// The resources of a Windows stub rebuilt: the icon group kStubIconGroup and its icons replaced by
// the images of icon (none: kept), the version record's description and product name set to title and
// product (empty: kept; product defaults to title), its versions to productVersion ("N.N.N.N", empty:
// kept). The new tree goes into a section appended to the image; the image's length comes out a
// multiple of 512 and archiveStart follows it. False, with a one-line reason about the stub, when
// its layout leaves no room or its resources cannot be read.
bool replaceStubResources(const std::vector<IconImage>& icon, const std::string& title, const std::string& product,
                          const std::string& productVersion, StubImage* stub, std::string* error);
