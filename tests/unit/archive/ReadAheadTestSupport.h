// What the read-ahead tests share: files written into an archive, and what one run leaves behind,
// so that a run reading ahead can be compared with a run reading block after block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "ArchiveWriter.h"
#include "TempDir.h"
#include "platform_fs.h"

namespace archive_test {

struct File {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline std::string writeArchive(const TempDir& dir, const std::vector<File>& contents,
                                const WriterOptions& options) {
    platform::makeDirectory(dir.system("src"));
    std::vector<WriterInput> inputs;
    for (size_t i = 0; i < contents.size(); ++i) {
        WriterInput input;
        input.name = contents[i].name;
        input.sourcePath = dir.system("src\\" + std::to_string(i));
        input.size = contents[i].bytes.size();
        writeBytes(input.sourcePath, contents[i].bytes);
        inputs.push_back(input);
    }
    ArchiveWriter writer(options);
    const std::string path = dir.system("a.qza");
    EXPECT_EQ(writer.writeToPath(path, inputs), 1) << writer.errorMessage();
    return path;
}

// What a run leaves behind.
struct Outcome {
    int32_t result = 0;
    ReaderFailure failure = ReaderFailure::none;
    std::vector<Event> codes;
    std::vector<std::string> texts;
    uint32_t progressCalls = 0;
    uint32_t progressDone = 0;
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<bool> present;
};

// Runs the extraction and gathers what it left: result, events (texts without the destination),
// progress, and every file's presence and bytes.
inline Outcome extractAndCollect(ArchiveReader& reader, const std::string& destination,
                                 const std::vector<File>& contents) {
    Outcome outcome;
    outcome.result = reader.extractAll();
    outcome.failure = reader.outcome().failure;
    outcome.codes = events().codes;
    outcome.texts = events().texts;
    for (std::string& text : outcome.texts) {
        if (text.compare(0, destination.size(), destination) == 0) text.erase(0, destination.size());
    }
    outcome.progressCalls = progress().calls;
    outcome.progressDone = progress().lastDone;
    for (const File& file : contents) {
        const std::string path = destination + "\\" + file.name;
        outcome.present.push_back(exists(path));
        outcome.outputs.push_back(readBytes(path));
    }
    return outcome;
}

}  // namespace archive_test
