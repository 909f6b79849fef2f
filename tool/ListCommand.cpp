// "qza list": one line per entry (size, local last-write time, attributes, name in UTF-8 with
// control bytes shown as escapes) and a total. The lines go out in slices, so a header of millions
// of entries costs no more than its catalogue.
#include "Commands.h"
#include "EntryFormat.h"
#include "ReaderSession.h"
#include "platform_console.h"
#include "platform_fs.h"

namespace {

constexpr size_t kSliceBytes = 1 << 16;

// The name as shown; a name of plain ASCII needs no conversion.
std::string shownName(std::string_view cp932) {
    for (const char c : cp932) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return platform::readableFromCp932(std::string(cp932.data(), cp932.size()));
        }
    }
    return std::string(cp932.data(), cp932.size());
}

}  // namespace

int runList(const CommandLine& commandLine) {
    ReaderSession session(commandLine);
    if (!session.open()) return reportFailure(session.failureMessage());
    const ArchiveReader& reader = session.reader;

    std::string text = "        Size  Modified             Attr  Name\n"
                       "------------  -------------------  ----  ----\n";
    uint64_t total = 0;
    // Entries mostly share their times with the one before; the local time is worked out anew
    // only when it changes.
    uint64_t shownTimeOf = 0;
    std::string shownTime;
    for (size_t i = 0; i < reader.entries.size(); ++i) {
        const ArchiveEntry& entry = reader.entries[i];
        total += entry.size;
        if (i == 0 || entry.lastWriteTime != shownTimeOf) {
            shownTimeOf = entry.lastWriteTime;
            shownTime = formatFileTime(entry.lastWriteTime, true);
        }
        appendListLine(&text, entry.size, shownTime, entry.attributes, shownName(reader.names[i]));
        if (text.size() >= kSliceBytes) {
            console::write(console::Stream::output, text);
            text.clear();
        }
    }
    text += "------------  -------------------  ----  ----\n";
    text += listTotalLine(total, reader.entries.size());
    text += '\n';
    console::write(console::Stream::output, text);
    return exitSuccess;
}
