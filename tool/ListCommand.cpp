// "qza list": one line per entry (size, local last-write time, attributes, name in UTF-8 with
// control bytes shown as escapes) and a total; with --json one document: {"entries": [...],
// "files": N, "size": total bytes}. Either goes out in slices, so a header of millions of entries
// costs no more than its catalogue.
#include "ArchiveLocator.h"
#include "Commands.h"
#include "DataExtent.h"
#include "EntryFormat.h"
#include "ReaderSession.h"
#include "SfxConfig.h"
#include "platform_console.h"
#include "platform_fs.h"

namespace {

constexpr size_t kSliceBytes = 1 << 16;

// The name as shown; a name of plain ASCII, the same in both of the names' encodings, needs no
// conversion.
std::string shownName(const Catalog& catalog, size_t index) {
    const std::string_view stored = catalog.names[index];
    for (const char c : stored) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return catalog.nameText(index);
        }
    }
    return std::string(stored.data(), stored.size());
}

// The listing comes from the header alone; whether the data is all there is told after it (of a
// file: standard input is not read past the header).
int checkExtent(const ReaderSession& session) {
    if (session.fromStandardInput()) return exitSuccess;
    const DataExtent extent = measureDataExtent(session.archivePath(), session.archiveOffset(), session.catalog());
    const std::string& archive = session.shownArchive();
    switch (extent.status) {
    case DataExtent::Status::truncated:
        return reportFailure(archive + " is truncated at byte " + std::to_string(extent.fileSize) +
                             ": the data of its files runs past the end of the file");
    case DataExtent::Status::damaged:
        return reportFailure(archive + " is damaged: block " + std::to_string(extent.block) +
                             ": not the head of a record");
    case DataExtent::Status::complete:
    case DataExtent::Status::unknown:
        break;
    }
    return exitSuccess;
}

}  // namespace

int runList(const CommandLine& commandLine) {
    ReaderSession session(commandLine);
    if (!session.open() || !session.select()) return reportFailure(session.failureMessage());
    const Catalog& catalog = session.catalog();
    // A self-extractor made for a product: what it shows, where it restores, what it runs.
    StubConfig settings;
    bool windows = false;
    const StubConfigStatus settingsStatus =
        readSelfExtractorConfig(session.archivePath(), session.archiveOffset(), &settings, &windows);
    const PathStyle style = windows ? PathStyle::windows : PathStyle::posix;
    if (commandLine.json) {
        const std::string settingsJson = stubConfigJson(settings, settingsStatus, style);
        std::string json = settingsJson.empty() ? "{" : "{\"selfExtractor\": " + settingsJson + ",\n ";
        json += "\"entries\": [";
        uint64_t total = 0;
        uint64_t count = 0;
        // As for the table: the time is formatted anew only when it changes.
        uint64_t shownTimeOf = 0;
        std::string shownTime;
        for (size_t i = 0; i < catalog.entries.size(); ++i) {
            if (!session.isSelected(i)) continue;
            const ArchiveEntry& entry = catalog.entries[i];
            if (count == 0 || entry.lastWriteTime != shownTimeOf) {
                shownTimeOf = entry.lastWriteTime;
                shownTime = isoFileTime(entry.lastWriteTime);
            }
            json += count++ == 0 ? "\n  " : ",\n  ";
            appendJsonEntry(&json, shownName(catalog, i), entry.size, shownTime, entry.attributes,
                            (entry.flags & qza::kEntryHasCrc) != 0, entry.crc);
            total += entry.size;
            if (json.size() >= kSliceBytes) {
                console::write(console::Stream::output, json);
                json.clear();
            }
        }
        json += "\n ],\n \"files\": " + std::to_string(count) + ",\n \"size\": " + std::to_string(total) + "}\n";
        console::write(console::Stream::output, json);
        return checkExtent(session);
    }

    std::string text = describeStubConfig(settings, settingsStatus, style);
    if (!text.empty()) text += '\n';
    text += "        Size  Modified             Attr  Name\n"
            "------------  -------------------  ----  ----\n";
    uint64_t total = 0;
    // Entries mostly share their times with the one before; the local time is worked out anew
    // only when it changes.
    uint64_t shownTimeOf = 0;
    std::string shownTime;
    uint64_t count = 0;
    for (size_t i = 0; i < catalog.entries.size(); ++i) {
        if (!session.isSelected(i)) continue;
        const ArchiveEntry& entry = catalog.entries[i];
        ++count;
        total += entry.size;
        if (count == 1 || entry.lastWriteTime != shownTimeOf) {
            shownTimeOf = entry.lastWriteTime;
            shownTime = formatFileTime(entry.lastWriteTime, true);
        }
        appendListLine(&text, entry.size, shownTime, entry.attributes, shownName(catalog, i));
        if (text.size() >= kSliceBytes) {
            console::write(console::Stream::output, text);
            text.clear();
        }
    }
    text += "------------  -------------------  ----  ----\n";
    text += listTotalLine(total, count);
    text += '\n';
    console::write(console::Stream::output, text);
    return checkExtent(session);
}
