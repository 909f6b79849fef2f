// "qza list": one line per entry (size, local last-write time, attributes, name in UTF-8) and a total.
#include "Commands.h"
#include "EntryFormat.h"
#include "ReaderSession.h"
#include "platform_console.h"
#include "platform_fs.h"

int runList(const CommandLine& commandLine) {
    ReaderSession session(commandLine);
    if (!session.open() || !session.select()) return reportFailure(session.failureMessage());
    const ArchiveReader& reader = session.reader;

    std::string text = "        Size  Modified             Attr  Name\n"
                       "------------  -------------------  ----  ----\n";
    uint64_t total = 0;
    uint64_t count = 0;
    for (size_t i = 0; i < reader.entries.size(); ++i) {
        if (!session.isSelected(i)) continue;
        const ArchiveEntry& entry = reader.entries[i];
        ++count;
        total += entry.size;
        text += listLine(entry.size, entry.lastWriteTime, entry.attributes,
                         platform::readableFromCp932(reader.names[i]), true);
        text += '\n';
    }
    text += "------------  -------------------  ----  ----\n";
    text += listTotalLine(total, count);
    text += '\n';
    console::write(console::Stream::output, text);
    return exitSuccess;
}
