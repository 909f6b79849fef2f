// Helpers shared by the archive tests: the event and progress logs that a recording events object
// writes to, file helpers, hand-built block records and generated file contents.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "LittleEndian.h"
#include "TempDir.h"
#include "platform_fs.h"

namespace archive_test {

// The reader's events as the tests tell them apart.
using Event = ExtractionEventKind;

struct EventLog {
    std::vector<Event> codes;
    std::vector<std::string> texts;  // the output path, or empty for events without one
    std::set<Event> refused;         // header questions answered no; the others go on
    ExistingAnswer existing = ExistingAnswer::overwrite;
    void clear() {
        codes.clear();
        texts.clear();
        refused.clear();
        existing = ExistingAnswer::overwrite;
    }
    size_t count(Event code) const {
        size_t n = 0;
        for (Event c : codes) n += (c == code) ? 1 : 0;
        return n;
    }
};

inline EventLog& events() {
    static EventLog log;
    return log;
}

struct ProgressLog {
    uint32_t calls = 0;
    uint32_t lastDone = 0;
    uint32_t lastTotal = 0;
    bool monotonic = true;
};

inline ProgressLog& progress() {
    static ProgressLog log;
    return log;
}

// Writes every event into events() and every progress report into progress(), answering as the
// log says; goes on unless stopWhen says otherwise.
class RecordingEvents : public ExtractionEvents {
public:
    bool (*stopWhen)() = nullptr;

    bool catalogGoOn(CatalogQuestion question) override {
        Event event = Event::unknownVersion;
        switch (question) {
        case CatalogQuestion::unknownVersion: event = Event::unknownVersion; break;
        case CatalogQuestion::passwordNeeded: event = Event::passwordNeeded; break;
        case CatalogQuestion::wrongPassword: event = Event::wrongPassword; break;
        case CatalogQuestion::crcFailed: event = Event::catalogCrcFailed; break;
        }
        log(event, std::string());
        return events().refused.count(event) == 0;
    }
    void entryStarting(size_t, const std::string& outputPath) override { log(Event::entryStarting, outputPath); }
    ExistingAnswer outputExists(size_t, const std::string& outputPath) override {
        log(Event::outputExists, outputPath);
        return events().existing;
    }
    void fileCrcFailed(size_t, const std::string& outputPath) override { log(Event::fileCrcFailed, outputPath); }
    void writeFailed(size_t, const std::string& outputPath, uint32_t) override { log(Event::writeFailed, outputPath); }
    void entryPasswordMissing(size_t) override { log(Event::entryPasswordMissing, std::string()); }
    void progress(uint32_t done, uint32_t total) override {
        ProgressLog& log = archive_test::progress();
        if (log.calls != 0 && done < log.lastDone) log.monotonic = false;
        ++log.calls;
        log.lastDone = done;
        log.lastTotal = total;
    }
    bool keepGoing() override { return stopWhen == nullptr || !stopWhen(); }

private:
    static void log(Event event, const std::string& text) {
        events().codes.push_back(event);
        events().texts.push_back(text);
    }
};

// The loaded names as a list, for comparing with the names an archive was made of.
inline std::vector<std::string> namesOf(const ArchiveReader& reader) {
    std::vector<std::string> list;
    for (size_t i = 0; i < reader.catalog().names.size(); ++i) list.push_back(reader.catalog().names.text(i));
    return list;
}

inline std::string native(const std::string& systemPath) {
    return platform::nativePathFromSystem(systemPath);
}

inline void writeBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(native(systemPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole file in one read (empty when it cannot be read).
inline std::vector<uint8_t> readBytes(const std::string& systemPath) {
    std::ifstream in(native(systemPath), std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

inline bool exists(const std::string& systemPath) {
    return platform::pathExists(systemPath);
}

// Text-like runs mixed with noise, so that compressed blocks carry both matches and literals.
inline std::vector<uint8_t> generatedBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    static const char kWords[][8] = {"alpha ", "beta ", "gamma ", "delta\n", "\x95\x5C", "\x83\x5C\\"};
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        if (random() % 4 == 0) {
            bytes.push_back(static_cast<uint8_t>(random()));
        } else {
            for (const char* w = kWords[random() % 6]; *w && bytes.size() < size; ++w) {
                bytes.push_back(static_cast<uint8_t>(*w));
            }
        }
    }
    return bytes;
}

// A "QZF0" record: tag, L, and the bytes.
inline std::vector<uint8_t> storedRecord(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> record(8 + data.size());
    storeLE32(record.data(), qzf::kTagStored);
    storeLE32(record.data() + 4, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), record.begin() + 8);
    return record;
}

inline void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The one recorder of a test program, as its logs are.
inline RecordingEvents& recorder() {
    static RecordingEvents events;
    return events;
}

// A reader pointed at an archive and a destination, with buffers and the recording events.
inline void prepareReader(ArchiveReader& reader, const std::string& archivePath, const std::string& destination) {
    events().clear();
    progress() = ProgressLog();
    reader.allocateBuffers();
    reader.setArchivePath(archivePath);
    reader.options.destinationPath = destination;
    recorder().stopWhen = nullptr;
    reader.options.events = &recorder();
}

}  // namespace archive_test
