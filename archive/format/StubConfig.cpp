// Reading the self-extractor's configuration record (layout: StubConfig.h).
#include "StubConfig.h"

#include "Crc32.h"
#include "LittleEndian.h"
#include "Utf8.h"

namespace {

using qza::StubConfigField;

// Text of a field: UTF-8 without a 0 byte, which no system call could take whole.
bool takeText(const uint8_t* bytes, uint32_t length, std::string* text) {
    text->assign(reinterpret_cast<const char*>(bytes), length);
    return text->find('\0') == std::string::npos && utf8::isText(*text);
}

// One field into *config; false for one that the layout does not allow here.
bool takeField(StubConfigField tag, const uint8_t* bytes, uint32_t length, uint32_t* seen, StubConfig* config) {
    // Tag 0 and any tag above programArgument are unknown; the check also keeps the shift below 32
    // (bit 7 at most).
    if (uint8_t(tag) == 0 || uint8_t(tag) > uint8_t(StubConfigField::programArgument)) return false;
    const uint32_t bit = 1u << uint32_t(tag);
    // Only programArgument may repeat; any other tag whose bit is already set makes the record
    // damaged.
    if (tag != StubConfigField::programArgument && (*seen & bit) != 0) return false;
    *seen |= bit;
    switch (tag) {
    case StubConfigField::title:
        return length != 0 && takeText(bytes, length, &config->title);
    case StubConfigField::language:
        // The language is one byte holding a known StubLanguage, 0 or 1.
        if (length != 1 || bytes[0] > uint8_t(StubLanguage::english)) return false;
        config->language = StubLanguage(bytes[0]);
        return true;
    case StubConfigField::destination:
        return length != 0 && takeText(bytes, length, &config->destination);
    case StubConfigField::noAsk:
        // Set before the length test, but a noAsk with bytes makes the whole record damaged, so
        // read is dropped anyway.
        config->askFolder = false;
        return length == 0;
    case StubConfigField::programBelowDestination:
    case StubConfigField::programOnSystemPath:
        // The two program tags have different seen bits, so programPlace is what refuses a second
        // program of either kind.
        if (config->programPlace != ProgramPlace::none) return false;
        config->programPlace = tag == StubConfigField::programOnSystemPath ? ProgramPlace::systemPath
                                                                           : ProgramPlace::belowDestination;
        return length != 0 && takeText(bytes, length, &config->program);
    case StubConfigField::programArgument:
        // An argument counts only after a program; each one is appended, so payload order is
        // argument order, and an empty argument is allowed.
        if (config->programPlace == ProgramPlace::none) return false;
        config->programArguments.emplace_back();
        return takeText(bytes, length, &config->programArguments.back());
    }
    return false;
}

}  // namespace

// Tests the last four characters for ".bat" or ".cmd", folding only ASCII capitals: "SETUP.BAT" is
// true, "setup.bat " and "bat" are false.
bool isBatchFileName(const std::string& program) {
    if (program.size() < 4 || program[program.size() - 4] != '.') return false;
    char ending[3];
    for (size_t i = 0; i < 3; ++i) {
        const char c = program[program.size() - 3 + i];
        ending[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return (ending[0] == 'b' && ending[1] == 'a' && ending[2] == 't') ||
           (ending[0] == 'c' && ending[1] == 'm' && ending[2] == 'd');
}

StubConfigStatus readStubConfig(const uint8_t* record, uint32_t bytes, StubConfig* config) {
    *config = StubConfig();
    if (bytes < qza::kStubConfigHeadBytes) return StubConfigStatus::damaged;
    if (loadLE16(record + qza::kStubConfigVersionOffset) != qza::kStubConfigVersion) {
        return StubConfigStatus::unsupported;
    }
    const uint32_t length = loadLE16(record + qza::kStubConfigLengthOffset);
    // A zero length means empty whatever follows, before any CRC check.
    if (length == 0) return StubConfigStatus::empty;
    // bytes is at least the head here, so the subtraction cannot wrap.
    if (length > bytes - qza::kStubConfigHeadBytes) return StubConfigStatus::damaged;
    const uint8_t* payload = record + qza::kStubConfigHeadBytes;
    const Crc32 crc;
    if (crc.update(payload, length, 0) != loadLE32(record + qza::kStubConfigCrcOffset)) {
        return StubConfigStatus::damaged;
    }
    // Fields go into a local copy, so a damaged field part way through leaves *config at its
    // defaults.
    StubConfig read;
    uint32_t seen = 0;
    for (uint32_t at = 0; at < length;) {
        if (length - at < qza::kStubConfigFieldHeadBytes) return StubConfigStatus::damaged;
        const StubConfigField tag = StubConfigField(payload[at]);
        const uint32_t fieldLength = loadLE16(payload + at + 1);
        at += qza::kStubConfigFieldHeadBytes;
        // The length is checked before takeField reads: with length 5, a head at 0 leaves at 3,
        // and a fieldLength of 3 exceeds the 2 bytes left, so the record is damaged.
        if (fieldLength > length - at || !takeField(tag, payload + at, fieldLength, &seen, &read)) {
            return StubConfigStatus::damaged;
        }
        at += fieldLength;
    }
    // No question needs a folder to restore into.
    if (!read.askFolder && read.destination.empty()) return StubConfigStatus::damaged;
    *config = std::move(read);
    return StubConfigStatus::read;
}
