// The self-extractor's configuration record: what "qza sfx" set for the product it packs (the
// window's title, the language, the destination folder, the program to run once every file is in
// place). Like the archiveStart record it lies in the stub's own image, filled in by the tool when
// it makes a self-extractor, so that the archive still starts at archiveStart, the stub reads
// nothing past the archive's end, and a signature appended afterwards covers the settings too.
// Known to the stub that reads it and to the tool that writes it (StubConfigWriter.h) and lists it.
//
// Layout, kStubConfigRecordBytes in the stub's initialised data, occurring once in a finished stub:
//   offset  0, 8 bytes: the ASCII marker "QZACONFG" (no terminator)
//   offset  8, 2 bytes: the layout's version, little-endian; the stub's build writes the version it
//                       reads, and the tool refuses a stub whose version it does not write
//   offset 10, 2 bytes: the payload's length in bytes; 0: nothing set (the stub behaves as built)
//   offset 12, 4 bytes: CRC-32 of the payload
//   offset 16:          the payload, then zeros to the record's end. The payload is a run of
//                       fields, each a 1-byte tag, a 2-byte little-endian length and that many
//                       bytes; the tags are StubConfigField's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qza {

// A function rather than a named array, so that no copy of the marker lands in the stub's image
// besides the record itself (see StubRecordLayout.h).
constexpr const char* stubConfigMarker() { return "QZACONFG"; }
constexpr uint32_t kStubConfigMarkerBytes = 8;
constexpr uint32_t kStubConfigVersion = 1;
constexpr uint32_t kStubConfigVersionOffset = 8;
constexpr uint32_t kStubConfigLengthOffset = 10;
constexpr uint32_t kStubConfigCrcOffset = 12;
constexpr uint32_t kStubConfigHeadBytes = 16;
constexpr uint32_t kStubConfigRecordBytes = 2048;
constexpr uint32_t kStubConfigPayloadBytes = kStubConfigRecordBytes - kStubConfigHeadBytes;
constexpr uint32_t kStubConfigFieldHeadBytes = 3;  // tag, length

// The payload's tags. Each but programArgument occurs at most once; programArgument only after a
// program, in the order the arguments are passed.
enum class StubConfigField : uint8_t {
    title = 1,                    // UTF-8: the progress and list windows' title, the console's first line
    language = 2,                 // 1 byte, a StubLanguage
    destination = 3,              // UTF-8, the packager's form: variables unexpanded, '\' or '/' between levels
    noAsk = 4,                    // no bytes: restore into destination without the folder question
    programBelowDestination = 5,  // UTF-8, levels below the destination separated by '\'
    programOnSystemPath = 6,      // UTF-8, one name, searched in the absolute folders of the system's path
    programArgument = 7,          // UTF-8, one argument of the program
};

}  // namespace qza

enum class StubLanguage : uint8_t { japanese = 0, english = 1 };

// Where the program run after restoring is found.
enum class ProgramPlace : uint8_t { none, belowDestination, systemPath };

// A configuration as both sides hold it: every text UTF-8, every field at its default when not set.
struct StubConfig {
    std::string title;                  // empty: the stub's own title
    StubLanguage language = StubLanguage::japanese;
    std::string destination;            // empty: the executable's own folder, as before
    bool askFolder = true;              // false (only with a destination): no folder question
    ProgramPlace programPlace = ProgramPlace::none;
    std::string program;
    std::vector<std::string> programArguments;

    bool isDefault() const {
        return title.empty() && language == StubLanguage::japanese && destination.empty() && askFolder &&
               programPlace == ProgramPlace::none;
    }
};

enum class StubConfigStatus {
    empty,        // nothing set: *config holds the defaults
    read,         // *config holds the settings
    unsupported,  // a layout version this reader does not know
    damaged,      // a length past the record, a CRC that does not match, an unknown, repeated or
                  // misplaced field, text that is no UTF-8 or holds a 0 byte
};

// True for a program that Windows would run through its command interpreter (.bat, .cmd, in any
// case), which reads the program's arguments again as commands: qza sfx refuses such a program for
// a Windows self-extractor, and the Windows stub will not start one.
bool isBatchFileName(const std::string& program);

// Reads a configuration record of bytes bytes (the whole record, marker included: the caller found
// it by its marker, which is not compared here, so that the stub carries no second copy of it).
// *config holds the defaults unless the result is read.
StubConfigStatus readStubConfig(const uint8_t* record, uint32_t bytes, StubConfig* config);
