// The self-extractor's configuration record: what the tool writes reads back the same, records made
// by hand from the layout's rules read as they should, and every malformed one is refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Crc32.h"
#include "LittleEndian.h"
#include "StubConfig.h"
#include "StubConfigWriter.h"

namespace {

using Field = std::pair<uint8_t, std::string>;

// A record made from the layout alone: marker, version, length, CRC, the fields as given.
std::vector<uint8_t> handMadeRecord(const std::vector<Field>& fields, uint32_t version = 1, int32_t crcDelta = 0,
                                    int32_t lengthDelta = 0) {
    // Each field is a tag byte, then a 16-bit little-endian length written low byte first, then
    // the value's bytes. A 300-byte value (0x012C) gets the length bytes 0x2C, 0x01.
    std::vector<uint8_t> payload;
    for (const Field& field : fields) {
        payload.push_back(field.first);
        payload.push_back(uint8_t(field.second.size()));
        payload.push_back(uint8_t(field.second.size() >> 8));
        payload.insert(payload.end(), field.second.begin(), field.second.end());
    }
    // The record is always kStubConfigRecordBytes long and zero-filled, so bytes past the payload
    // stay zero. This lets tests compare whole records. Head layout: the 8-byte marker at 0, the
    // 16-bit version at 8, the 16-bit payload length at 10, the 32-bit CRC at 12, and the payload
    // from 16.
    std::vector<uint8_t> record(qza::kStubConfigRecordBytes, 0);
    std::memcpy(record.data(), "QZACONFG", 8);
    storeLE16(record.data() + 8, version);
    // lengthDelta moves the stored length away from the true payload size so each length check can
    // be reached. A "Product" title field is 3 + 7 = 10 bytes: a delta of -1 stores 9 and cuts the
    // value short, while -9 stores 1, which ends inside the field head.
    storeLE16(record.data() + 10, uint32_t(int32_t(payload.size()) + lengthDelta));
    const Crc32 crc;
    // The CRC covers the payload only and starts from 0. crcDelta is added afterwards, so a
    // mismatch can be made without touching the payload.
    storeLE32(record.data() + 12, uint32_t(int32_t(crc.update(payload.data(), payload.size(), 0)) + crcDelta));
    // A payload longer than the record (to test the length check) is cut at the record's end.
    std::copy_n(payload.begin(), std::min(payload.size(), record.size() - 16), record.begin() + 16);
    return record;
}

// Passes the whole record with its real size, so the reader sees the full fixed-size area and not
// just the payload.
StubConfigStatus read(const std::vector<uint8_t>& record, StubConfig* config) {
    return readStubConfig(record.data(), uint32_t(record.size()), config);
}

// Moves every setting off its default so a round trip proves each one survives. The title mixes
// accented letters, CJK and an emoji to exercise UTF-8. The arguments include an empty one, one
// with a space, and one with quotes and a backslash.
StubConfig everySetting() {
    StubConfig config;
    config.title = "Setup of Müller's 製品 😀";
    config.language = StubLanguage::english;
    config.destination = "%LOCALAPPDATA%\\Product";
    config.askFolder = false;
    config.programPlace = ProgramPlace::belowDestination;
    config.program = "product\\setup.exe";
    config.programArguments = {"/S", "", "two words", "\"quoted\\\""};
    return config;
}

// Compares setting by setting so a failure names the setting that differs.
void expectSame(const StubConfig& a, const StubConfig& b) {
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.askFolder, b.askFolder);
    EXPECT_EQ(a.programPlace, b.programPlace);
    EXPECT_EQ(a.program, b.program);
    EXPECT_EQ(a.programArguments, b.programArguments);
}

// The writer gets a record that already carries the marker and must leave it in place.
TEST(StubConfig, WhatTheToolWritesReadsBackAndLeavesTheMarker) {
    std::vector<uint8_t> record = handMadeRecord({});
    std::string error;
    const StubConfig written = everySetting();
    ASSERT_TRUE(writeStubConfig(written, record.data(), uint32_t(record.size()), &error)) << error;
    EXPECT_EQ(std::string(record.begin(), record.begin() + 8), "QZACONFG");
    StubConfig back;
    ASSERT_EQ(read(record, &back), StubConfigStatus::read);
    expectSame(back, written);

    // A program on the system's path, the question kept, Japanese: only what differs is stored.
    StubConfig onPath;
    onPath.destination = "$HOME/product";
    onPath.programPlace = ProgramPlace::systemPath;
    onPath.program = "sh";
    onPath.programArguments = {"-c", "exit 3"};
    ASSERT_TRUE(writeStubConfig(onPath, record.data(), uint32_t(record.size()), &error)) << error;
    ASSERT_EQ(read(record, &back), StubConfigStatus::read);
    expectSame(back, onPath);
    // Title and language left at their defaults are not stored, so the payload's first byte, at
    // offset 16, is the destination's tag.
    EXPECT_EQ(record[16], uint8_t(qza::StubConfigField::destination));
}

TEST(StubConfig, DefaultsLeaveThePayloadEmptyAndTheStubAsBuilt) {
    // The record starts with a leftover title field, so the test shows that writing defaults
    // clears old bytes instead of keeping them.
    std::vector<uint8_t> record = handMadeRecord({{1, "left over"}});
    std::string error;
    ASSERT_TRUE(writeStubConfig(StubConfig(), record.data(), uint32_t(record.size()), &error));
    // Defaults store a payload length of 0. The whole record then equals a fresh empty one, so the
    // old field's bytes were zeroed as well.
    EXPECT_EQ(loadLE16(record.data() + 10), 0u);
    EXPECT_EQ(record, handMadeRecord({}));
    StubConfig back;
    // A stale title set beforehand must be gone after reading an empty record.
    back.title = "stale";
    EXPECT_EQ(read(record, &back), StubConfigStatus::empty);
    EXPECT_TRUE(back.isDefault());
}

TEST(StubConfig, SettingsLargerThanTheRecordAreRefusedAndTheRecordKept) {
    std::vector<uint8_t> record = handMadeRecord({{1, "kept"}});
    const std::vector<uint8_t> before = record;
    StubConfig config;
    config.programPlace = ProgramPlace::systemPath;
    config.program = "x";
    // One argument as long as the whole payload cannot fit, because the program field and the
    // argument's own field head also need room.
    config.programArguments.assign(1, std::string(qza::kStubConfigPayloadBytes, 'a'));
    std::string error;
    EXPECT_FALSE(writeStubConfig(config, record.data(), uint32_t(record.size()), &error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    // A refused write leaves the record byte for byte as it was.
    EXPECT_EQ(record, before);
    // Exactly full is fine: the payload may reach the record's last byte.
    config.programArguments[0].resize(qza::kStubConfigPayloadBytes - 2 * qza::kStubConfigFieldHeadBytes - 1);
    EXPECT_TRUE(writeStubConfig(config, record.data(), uint32_t(record.size()), &error)) << error;
    StubConfig back;
    EXPECT_EQ(read(record, &back), StubConfigStatus::read);
    expectSame(back, config);
}

struct RecordCase {
    const char* what;
    std::vector<uint8_t> record;
    StubConfigStatus status;
};

TEST(StubConfig, HandMadeRecordsReadByTheLayoutsRules) {
    // A single field this long makes the payload bigger than the space after the 16-byte head, so
    // the stored length points past the record.
    const std::string tooLong(qza::kStubConfigPayloadBytes, 'a');
    // Going by these cases, tags 1 to 7 are known, and 0 or anything above 7 is damaged. A title
    // may not repeat, be empty, hold a 0 byte or be invalid UTF-8. Tags 5 and 6 exclude each
    // other, and tag 7 must follow one of them. A later version is unsupported even with nothing
    // stored.
    const RecordCase cases[] = {
        {"nothing set", handMadeRecord({}), StubConfigStatus::empty},
        {"a title and English", handMadeRecord({{1, "Product"}, {2, std::string(1, '\1')}}), StubConfigStatus::read},
        {"fields in any order", handMadeRecord({{4, ""}, {3, "C:\\x"}, {6, "cmd"}, {7, "/c"}}), StubConfigStatus::read},
        {"an empty argument", handMadeRecord({{5, "a\\b"}, {7, ""}}), StubConfigStatus::read},
        {"a later layout", handMadeRecord({{1, "Product"}}, 2), StubConfigStatus::unsupported},
        {"a later layout, even when empty", handMadeRecord({}, 2), StubConfigStatus::unsupported},
        {"a CRC that does not match", handMadeRecord({{1, "Product"}}, 1, 1), StubConfigStatus::damaged},
        {"a length past the record", handMadeRecord({{1, tooLong}}), StubConfigStatus::damaged},
        {"a length past the fields", handMadeRecord({{1, "Product"}}, 1, 0, 1), StubConfigStatus::damaged},
        {"a field cut short", handMadeRecord({{1, "Product"}}, 1, 0, -1), StubConfigStatus::damaged},
        {"a field head cut short", handMadeRecord({{1, "Product"}}, 1, 0, -9), StubConfigStatus::damaged},
        {"tag 0", handMadeRecord({{0, ""}}), StubConfigStatus::damaged},
        {"a tag after the last", handMadeRecord({{8, ""}}), StubConfigStatus::damaged},
        {"tag 255", handMadeRecord({{255, ""}}), StubConfigStatus::damaged},
        {"two titles", handMadeRecord({{1, "a"}, {1, "b"}}), StubConfigStatus::damaged},
        {"an empty title", handMadeRecord({{1, ""}}), StubConfigStatus::damaged},
        {"a title with a 0 byte", handMadeRecord({{1, std::string("a\0b", 3)}}), StubConfigStatus::damaged},
        {"a title that is no UTF-8", handMadeRecord({{1, "\x93W\x8AJ"}}), StubConfigStatus::damaged},
        {"a language past English", handMadeRecord({{2, std::string(1, '\2')}}), StubConfigStatus::damaged},
        {"a language of two bytes", handMadeRecord({{2, std::string(2, '\0')}}), StubConfigStatus::damaged},
        {"no question without a folder", handMadeRecord({{4, ""}}), StubConfigStatus::damaged},
        {"no question with bytes", handMadeRecord({{3, "x"}, {4, "y"}}), StubConfigStatus::damaged},
        {"an argument before its program", handMadeRecord({{7, "/S"}, {6, "cmd"}}), StubConfigStatus::damaged},
        {"two programs", handMadeRecord({{5, "a\\b"}, {6, "cmd"}}), StubConfigStatus::damaged},
        {"an empty program", handMadeRecord({{6, ""}}), StubConfigStatus::damaged},
        {"a record shorter than its head", std::vector<uint8_t>(15, 0), StubConfigStatus::damaged},
    };
    // Every record that is not read must leave the config at its defaults, so a damaged record is
    // never applied in part.
    for (const RecordCase& c : cases) {
        StubConfig config;
        EXPECT_EQ(read(c.record, &config), c.status) << c.what;
        if (c.status != StubConfigStatus::read) {
            EXPECT_TRUE(config.isDefault()) << c.what;
        }
    }
    // Two read cases are checked for values as well as status: language byte 1 gives English, and
    // tag 6 puts the program on the system path.
    StubConfig config;
    ASSERT_EQ(read(cases[1].record, &config), StubConfigStatus::read);
    EXPECT_EQ(config.title, "Product");
    EXPECT_EQ(config.language, StubLanguage::english);
    ASSERT_EQ(read(cases[2].record, &config), StubConfigStatus::read);
    EXPECT_FALSE(config.askFolder);
    EXPECT_EQ(config.programPlace, ProgramPlace::systemPath);
    EXPECT_EQ(config.programArguments, std::vector<std::string>{"/c"});
}

// The one rule for programs Windows would hand to its command interpreter, which both qza sfx and
// the Windows stub apply.
TEST(StubConfig, BatchFilesAreKnownByTheirEndingInAnyCase) {
    // Only a final ".bat" or ".cmd" counts, compared without case, even with nothing before it.
    // "bat" without its dot, ".batch" and ".bat" followed by ".exe" do not count.
    const struct {
        const char* name;
        bool batch;
    } cases[] = {
        {"setup.bat", true},       {"x\\INSTALL.CMD", true}, {"run.Bat", true},    {".cmd", true},
        {"setup.exe", false},      {"setup.batch", false},   {"bat", false},       {"setupbat", false},
        {"setup.bat.exe", false},  {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isBatchFileName(c.name), c.batch) << c.name;
}

}  // namespace
