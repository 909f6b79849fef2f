// A Windows executable's version record (the version resource) as a tree of its blocks, for "qza
// sfx" to put a product's name, description and version into the stub's. Each block is the
// format's: its length, its value's length, its type (1: the value is text), a 0-terminated UTF-16
// key, its value and its children, each on a 4-byte boundary. The root's value is the fixed part
// (numbers), its children the "StringFileInfo" (tables of text values, one per language) and the
// "VarFileInfo" blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VersionBlock {
    std::vector<uint16_t> key;
    uint16_t type = 0;           // 1: value is UTF-16 text with its 0; 0: bytes
    std::vector<uint8_t> value;
    std::vector<VersionBlock> children;
};

// Reads a version record. False for blocks whose lengths do not fit inside each other.
bool readVersionRecord(const std::vector<uint8_t>& bytes, VersionBlock* root);
std::vector<uint8_t> writeVersionRecord(const VersionBlock& root);

// A record with the fixed part's signature, for an executable without one: no numbers yet, one
// text table for US English in UTF-16 and its translation entry.
VersionBlock newVersionRecord();

// Sets the text value key (ASCII) to value (UTF-8) in every text table, adding it where missing
// (a record without text tables gets one, as newVersionRecord has).
void setVersionText(VersionBlock* root, const std::string& key, const std::string& value);
// The text value key of the first table that has it (UTF-8); false when none has.
bool versionText(const VersionBlock& root, const std::string& key, std::string* value);
// Sets the fixed part's file and product versions; false when the record has no fixed part.
bool setFixedVersions(VersionBlock* root, const uint16_t parts[4]);
// The fixed part's file version (major, minor, patch, build); false without a fixed part.
bool fixedFileVersion(const VersionBlock& root, uint16_t parts[4]);
