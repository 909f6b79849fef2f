// Extracts every hostile archive of tests/vectors/invalid/ into an empty folder inside a watched
// parent: the run ends with the cause the manifest names, writes nothing outside the destination,
// and keeps the files restored before the fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "InvalidVectors.h"
#include "TempDir.h"
#include "platform_fs.h"

namespace {

namespace fs = std::filesystem;

// One manifest line: the archive's file name, the cause the run must end with (as
// RunResult::cause() spells it), and the rest of the line as a free reason used only in traces.
struct ManifestLine {
    std::string file;
    std::string cause;
    std::string reason;
};

std::string sourceDir() {
    // The QZA_SOURCE_DIR environment variable wins when set; otherwise the build's fallback macro
    // gives the source tree.
    const char* dir = std::getenv("QZA_SOURCE_DIR");
    return dir != nullptr ? dir : QZA_SOURCE_DIR_FALLBACK;
}

std::string vectorFolder() {
    return sourceDir() + "/tests/vectors/invalid";
}

// Reads the manifest in file order, which the generator test relies on when it compares index by
// index. A manifest that cannot be opened gives an empty list, which the first test refuses with
// ASSERT_FALSE.
std::vector<ManifestLine> readManifest() {
    std::vector<ManifestLine> lines;
    std::ifstream in(vectorFolder() + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are comments and are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ManifestLine m;
        fields >> m.file >> m.cause;
        // The reason keeps the whitespace that followed the cause; it only feeds SCOPED_TRACE, so
        // nothing compares it.
        std::getline(fields, m.reason);
        lines.push_back(m);
    }
    return lines;
}

// Spells each failure as the manifest does, with none as "ok", so a vector that extracts cleanly
// is listed with the cause "ok".
const char* causeName(ReaderFailure failure) {
    switch (failure) {
        case ReaderFailure::none: return "ok";
        case ReaderFailure::openFailed: return "openFailed";
        case ReaderFailure::notAnArchive: return "notAnArchive";
        case ReaderFailure::headerTruncated: return "headerTruncated";
        case ReaderFailure::headerMalformed: return "headerMalformed";
        case ReaderFailure::headerRefused: return "headerRefused";
        case ReaderFailure::unsafeName: return "unsafeName";
        case ReaderFailure::dataDamaged: return "dataDamaged";
        case ReaderFailure::passwordMissing: return "passwordMissing";
        case ReaderFailure::writeFailed: return "writeFailed";
        case ReaderFailure::stopped: return "stopped";
        case ReaderFailure::interrupted: return "interrupted";
        case ReaderFailure::wrongPassword: return "wrongPassword";
        case ReaderFailure::noBuffers: return "noBuffers";
        case ReaderFailure::noMemory: return "noMemory";
    }
    // Only reached for a value outside the listed enumerators; no manifest cause is "?", so such a
    // value fails the comparison.
    return "?";
}

// Header questions (CRC, version, password) are refused, as by default; existing files are
// overwritten. Counts the events the tests look at.
struct HostileEvents : ExtractionEvents {
    // Zeroed before every run, because extractVector assigns a fresh HostileEvents to the global.
    int32_t writeFailures = 0;
    int32_t passwordsMissing = 0;
    int32_t outputsExisting = 0;
    void writeFailed(size_t, const std::string&, uint32_t) override { ++writeFailures; }
    void entryPasswordMissing(size_t) override { ++passwordsMissing; }
    ExistingAnswer outputExists(size_t, const std::string&) override {
        ++outputsExisting;
        return ExistingAnswer::overwrite;
    }
};
// Global so that a test can read the counters after extractVector has returned.
HostileEvents events;

// Every path below root, relative, sorted.
std::vector<std::string> treeBelow(const fs::path& root) {
    std::vector<std::string> out;
    // Directories are listed as well as files, so an empty folder left behind also shows up;
    // sorting makes the list independent of the order the directory hands back.
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Names the hostile archives aim at, wherever a wrong resolution could put them.
std::vector<std::string> escapedFiles(const fs::path& parent) {
    std::vector<std::string> found;
    // The root, /tmp, the working directory, the watched parent's own parent, and the watched
    // parent itself.
    const fs::path places[] = {"/", "/tmp", fs::current_path(), parent.parent_path(), parent};
    for (const fs::path& place : places) {
        std::error_code ec;
        // The error_code overload makes a place that is missing or unreadable add nothing instead
        // of throwing.
        for (const auto& e : fs::directory_iterator(place, ec)) {
            // rfind at position 0 is a prefix test: any name starting with qza-escape counts.
            if (e.path().filename().string().rfind("qza-escape", 0) == 0) found.push_back(e.path().string());
        }
    }
    return found;
}

const char* blockErrorName(BlockError error) {
    switch (error) {
        case BlockError::none: return "none";
        case BlockError::truncated: return "truncated";
        case BlockError::corrupt: return "corrupt";
        case BlockError::unsupported: return "unsupported";
        case BlockError::tooLarge: return "tooLarge";
        case BlockError::io: return "io";
    }
    return "?";
}

struct RunResult {
    int32_t result = -1;
    ReaderFailure failure = ReaderFailure::none;
    BlockError blockError = BlockError::none;
    std::vector<ArchiveEntry> entries;
    // The failure as the manifest names it: a damaged data area with the block's cause.
    std::string cause() const {
        std::string name = causeName(failure);
        // For example, dataDamaged with BlockError::truncated gives "dataDamaged:truncated"; for
        // every other failure the block error is left out.
        if (failure == ReaderFailure::dataDamaged) name += std::string(":") + blockErrorName(blockError);
        return name;
    }
};

RunResult extractVector(const std::string& file, const TempDir& parent, bool testOnly) {
    std::string archive;
    EXPECT_TRUE(platform::systemPathFromNative(vectorFolder() + "/" + file, &archive));
    // The destination exists before the run, so the top-level check can expect exactly canary.txt
    // and dest.
    fs::create_directory(parent.nativePath() + "/dest");
    events = HostileEvents();
    ArchiveReader reader;
    RunResult run;
    // Without buffers the run keeps result -1, which matches neither 0 nor 1, so the test reports
    // it rather than passing.
    if (reader.allocateBuffers() != 1) return run;
    reader.setArchivePath(archive);
    reader.options.destinationPath = parent.system("dest");
    reader.options.events = &events;
    reader.options.testOnly = testOnly ? 1 : 0;
    run.result = reader.extractAll();
    run.failure = reader.outcome().failure;
    run.blockError = reader.outcome().blockError;
    // Copied so that a test can compare a restored file with the size its entry declares.
    run.entries = reader.catalog().entries;
    return run;
}

TEST(HostileVectors, ManifestListsEveryVectorAndMatchesTheGenerator) {
    const std::vector<ManifestLine> manifest = readManifest();
    ASSERT_FALSE(manifest.empty());
    std::map<std::string, std::string> causes;
    // Keyed by file name; a name listed twice keeps only its last cause.
    for (const ManifestLine& m : manifest) causes[m.file] = m.cause;
    for (const auto& e : fs::directory_iterator(vectorFolder())) {
        const std::string name = e.path().filename().string();
        // Only .qza files must be listed; the manifest itself and any other file are ignored.
        if (e.path().extension() == ".qza") {
            EXPECT_EQ(causes.count(name), 1u) << name << " is not in the manifest";
        }
    }
    // The committed files come from the generator as it is now: same names, same causes.
    const std::vector<InvalidVector> generated = buildInvalidVectors(sourceDir() + "/tests/vectors/blocks");
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
    ASSERT_EQ(generated.size(), manifest.size());
    for (size_t i = 0; i < generated.size(); ++i) {
        EXPECT_EQ(generated[i].file, manifest[i].file);
        EXPECT_EQ(generated[i].cause, manifest[i].cause) << generated[i].file;
    }
}

TEST(HostileVectors, EachFailsWithItsCauseAndWritesOnlyBelowTheDestination) {
    for (const ManifestLine& m : readManifest()) {
        SCOPED_TRACE(m.file + ":" + m.reason);
        TempDir parent;
        // The canary makes the watched parent non-empty, so the listing below would catch anything
        // made beside dest, not just inside it.
        std::ofstream(parent.nativePath() + "/canary.txt") << "canary";
        const RunResult run = extractVector(m.file, parent, false);

        EXPECT_EQ(run.cause(), m.cause);
        EXPECT_EQ(run.result, m.cause == "ok" ? 1 : 0);
        // Comparing the booleans means the event must fire exactly when the manifest cause is
        // writeFailed and must stay silent otherwise.
        EXPECT_EQ(events.writeFailures != 0, m.cause == "writeFailed");
        EXPECT_EQ(events.passwordsMissing != 0, m.cause == "passwordMissing");

        // Only the canary and the destination at the top of the watched parent.
        std::vector<std::string> top;
        for (const auto& e : fs::directory_iterator(parent.nativePath())) top.push_back(e.path().filename().string());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"canary.txt", "dest"}));
        EXPECT_EQ(escapedFiles(parent.nativePath()), std::vector<std::string>());
        const std::vector<std::string> restored = treeBelow(parent.nativePath() + "/dest");
        // The prefix test covers headerTruncated, headerMalformed and headerRefused; for the other
        // causes, files restored before the fault may legitimately remain.
        if (m.cause == "unsafeName" || m.cause.rfind("header", 0) == 0 || m.cause == "notAnArchive") {
            // Refused before the first folder or file was made.
            EXPECT_EQ(restored, std::vector<std::string>());
        }
    }
}

TEST(HostileVectors, TestRunsFailAlikeAndWriteNothing) {
    for (const ManifestLine& m : readManifest()) {
        SCOPED_TRACE(m.file + ":" + m.reason);
        TempDir parent;
        const RunResult run = extractVector(m.file, parent, true);
        // A test run writes nothing, so only the write failure turns into success.
        const std::string expected = m.cause == "writeFailed" ? "ok" : m.cause;
        EXPECT_EQ(run.cause(), expected);
        EXPECT_EQ(run.result, expected == "ok" ? 1 : 0);
        // No canary here: the parent must hold only the empty dest folder.
        EXPECT_EQ(treeBelow(parent.nativePath()), std::vector<std::string>{"dest"});
    }
}

std::string contentsOf(const std::string& path) {
    // A missing file yields an empty string, which fails the comparison with the expected text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HostileVectors, FilesRestoredBeforeTheFaultStay) {
    // expected empty: the file holds as many bytes as the archive's first entry declares.
    const struct {
        const char* file;
        const char* path;
        const char* expected;
    } cases[] = {
        {"trunc-between-records.qza", "alpha.txt", ""},
        {"unknown-tag-mid-stream.qza", "alpha.txt", ""},
        {"name-twice.qza", "same.txt", "second"},
        {"name-equals-folder.qza", "dir/inside.txt", "inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir parent;
        const RunResult run = extractVector(c.file, parent, false);
        const std::string path = parent.nativePath() + "/dest/" + c.path;
        ASSERT_TRUE(fs::is_regular_file(path));
        // An empty expected string means the check is on size: for instance a first entry
        // declaring 5 bytes must leave a 5-byte file.
        if (*c.expected == '\0') {
            // ASSERT guards the index into entries, which is empty when the header was never read.
            ASSERT_FALSE(run.entries.empty());
            EXPECT_EQ(fs::file_size(path), run.entries[0].size);
        } else {
            EXPECT_EQ(contentsOf(path), c.expected);
        }
    }
}

TEST(HostileVectors, TwoEntriesOfOneNameAskBeforeTheSecondOverwrites) {
    TempDir parent;
    const RunResult run = extractVector("name-twice.qza", parent, false);
    EXPECT_EQ(run.result, 1);
    // The overwrite answer is given once, for the second entry only; the expected text "second" in
    // the previous test shows that its bytes won.
    EXPECT_EQ(events.outputsExisting, 1);
}

TEST(HostileVectors, AFolderInTheWayIsAWriteFailureNotASuccess) {
    TempDir parent;
    const RunResult run = extractVector("name-equals-folder.qza", parent, false);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.failure, ReaderFailure::writeFailed);
    // The folder created for dir/inside.txt stays in place, and the file of the same name fails
    // instead of replacing it.
    EXPECT_TRUE(fs::is_directory(parent.nativePath() + "/dest/dir"));
    EXPECT_NE(events.writeFailures, 0);
}

}  // namespace
