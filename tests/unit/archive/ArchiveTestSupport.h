// Helpers shared by the archive tests: the event and progress logs that the reader's plain-function
// callbacks write to, file helpers, hand-built block records and generated file contents.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "LittleEndian.h"
#include "TempDir.h"
#include "platform_fs.h"

namespace archive_test {

struct EventLog {
    std::vector<int32_t> codes;
    std::vector<std::string> texts;
    std::map<int32_t, int32_t> answers;  // events not listed are answered 0
    void clear() {
        codes.clear();
        texts.clear();
        answers.clear();
    }
    size_t count(int32_t code) const {
        size_t n = 0;
        for (int32_t c : codes) n += (c == code) ? 1 : 0;
        return n;
    }
};

// The callbacks are plain function pointers, so the logs live once per test program.
inline EventLog& events() {
    static EventLog log;
    return log;
}

inline int32_t recordEvent(int32_t code, std::string text) {
    EventLog& log = events();
    log.codes.push_back(code);
    log.texts.push_back(std::move(text));
    const auto it = log.answers.find(code);
    return it == log.answers.end() ? 0 : it->second;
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

inline int32_t recordProgress(uint32_t done, uint32_t total) {
    ProgressLog& log = progress();
    if (log.calls != 0 && done < log.lastDone) log.monotonic = false;
    ++log.calls;
    log.lastDone = done;
    log.lastTotal = total;
    return 1;
}

// The loaded names as a list, for comparing with the names an archive was made of.
inline std::vector<std::string> namesOf(const ArchiveReader& reader) {
    std::vector<std::string> list;
    for (size_t i = 0; i < reader.names.size(); ++i) list.push_back(reader.names.text(i));
    return list;
}

inline std::string native(const std::string& systemPath) {
    return platform::nativePathFromSystem(systemPath);
}

inline void writeBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(native(systemPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& systemPath) {
    std::ifstream in(native(systemPath), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// A reader pointed at an archive and a destination, with buffers and the logging callbacks.
inline void prepareReader(ArchiveReader& reader, const std::string& archivePath, const std::string& destination) {
    events().clear();
    progress() = ProgressLog();
    reader.allocateBuffers();
    reader.setArchivePath(archivePath);
    reader.destinationPath = destination;
    reader.notifyCallback = recordEvent;
    reader.progressCallback = recordProgress;
}

}  // namespace archive_test
