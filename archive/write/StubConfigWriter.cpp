// Writing the self-extractor's configuration record (see StubConfigWriter.h).
#include "StubConfigWriter.h"

#include <cstring>
#include <vector>

#include "Crc32.h"
#include "LittleEndian.h"

namespace {

using qza::StubConfigField;

// Each field is its tag byte, a little-endian 16-bit length at offset 1, then the bytes, filling
// kStubConfigFieldHeadBytes plus the bytes' size.
void putField(StubConfigField tag, const std::string& bytes, std::vector<uint8_t>* payload) {
    const size_t at = payload->size();
    payload->resize(at + qza::kStubConfigFieldHeadBytes + bytes.size());
    (*payload)[at] = uint8_t(tag);
    storeLE16(payload->data() + at + 1, uint32_t(bytes.size()));
    std::memcpy(payload->data() + at + qza::kStubConfigFieldHeadBytes, bytes.data(), bytes.size());
}

}  // namespace

// Only settings that differ from the defaults add a field: an empty title, Japanese, an empty
// destination, asking for the folder and no program add nothing.
bool writeStubConfig(const StubConfig& config, uint8_t* record, uint32_t bytes, std::string* error) {
    if (bytes < qza::kStubConfigHeadBytes) {
        *error = "the stub's configuration record is too short";
        return false;
    }
    std::vector<uint8_t> payload;
    if (!config.title.empty()) putField(StubConfigField::title, config.title, &payload);
    if (config.language != StubLanguage::japanese) {
        putField(StubConfigField::language, std::string(1, char(config.language)), &payload);
    }
    if (!config.destination.empty()) putField(StubConfigField::destination, config.destination, &payload);
    if (!config.askFolder) putField(StubConfigField::noAsk, std::string(), &payload);
    if (config.programPlace != ProgramPlace::none) {
        putField(config.programPlace == ProgramPlace::systemPath ? StubConfigField::programOnSystemPath
                                                                 : StubConfigField::programBelowDestination,
                 config.program, &payload);
        // Arguments are written only along with a program, each as its own field in their given
        // order.
        for (const std::string& argument : config.programArguments) {
            putField(StubConfigField::programArgument, argument, &payload);
        }
    }
    // Cannot wrap, because bytes was checked above to be at least kStubConfigHeadBytes.
    const uint32_t room = bytes - qza::kStubConfigHeadBytes;
    if (payload.size() > room) {
        *error = "the self-extractor's settings take " + std::to_string(payload.size()) +
                 " bytes, more than the " + std::to_string(room) + " its stub has room for";
        return false;
    }
    const Crc32 crc;
    storeLE16(record + qza::kStubConfigVersionOffset, qza::kStubConfigVersion);
    storeLE16(record + qza::kStubConfigLengthOffset, uint32_t(payload.size()));
    // The CRC covers the payload only, not the version or the length.
    storeLE32(record + qza::kStubConfigCrcOffset, crc.update(payload.data(), payload.size(), 0));
    // The whole payload area is zeroed first, so bytes past the payload keep nothing of what the
    // record held before.
    std::memset(record + qza::kStubConfigHeadBytes, 0, room);
    // The copy is skipped for an empty payload, whose data() may be null.
    if (!payload.empty()) std::memcpy(record + qza::kStubConfigHeadBytes, payload.data(), payload.size());
    return true;
}
