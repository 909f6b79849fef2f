// Faults on the output side: a file system that fills up in the middle of a file, a file size limit,
// a read-only destination and a destination removed while the run goes on. Each must end in event
// 25 and a failed run naming the system's reason, the files restored before the fault left in place,
// and nothing of the file being written left behind: not under its name (where an older file of that
// name stays as it was) nor under its temporary one. The mounts need root (tmpfs); without it those
// cases are skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "StagedOutputs.h"
#include "BlockFormat.h"
#include "Crc32.h"
#include "LittleEndian.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kKiB = 1024;

struct Content {
    std::string name;  // CP932, '\' separators
    Bytes bytes;
};

Bytes noise(uint32_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// A solid archive whose data are stored records of at most 1 MiB.
Bytes storedArchive(const std::vector<Content>& files) {
    const Crc32 crc;
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> names;
    Bytes data;
    for (const Content& f : files) {
        ArchiveEntry e;
        e.flags = qza::kEntryCompressed | qza::kEntryHasCrc;
        e.size = static_cast<uint32_t>(f.bytes.size());
        e.crc = crc.update(f.bytes.data(), f.bytes.size(), 0);
        e.attributes = 0x20;
        entries.push_back(e);
        names.push_back(f.name);
        for (size_t at = 0; at < f.bytes.size(); at += 0x100000) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(0x100000, f.bytes.size() - at));
            uint8_t frame[8];
            storeLE32(frame, qzf::kTagStored);
            storeLE32(frame + 4, n);
            data.insert(data.end(), frame, frame + 8);
            data.insert(data.end(), f.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        f.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
    }
    Bytes out = encodeHeader('1', qza::kHeaderHasCrc, entries, names, std::string());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// 512 KiB that fit, 3 MiB that do not fit the small file systems below, 10 bytes after them.
const std::vector<Content>& threeFiles() {
    static const std::vector<Content> files = {
        {"first.bin", noise(512 * kKiB, 1)},
        {"big.bin", noise(3 * 1024 * kKiB, 2)},
        {"last.bin", noise(10, 3)},
    };
    return files;
}

// Header questions go on; counts the outputs that could not be written, and calls onProgress (when
// set) at every progress report.
struct FaultEvents : ExtractionEvents {
    int32_t writeFailures = 0;
    void (*onProgress)() = nullptr;
    bool catalogGoOn(CatalogQuestion) override { return true; }
    void writeFailed(size_t, const std::string&, uint32_t) override { ++writeFailures; }
    void progress(uint32_t, uint32_t) override {
        if (onProgress != nullptr) onProgress();
    }
};
FaultEvents events;

Bytes contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
    int32_t result = -1;
    ReaderFailure failure = ReaderFailure::none;
    uint32_t systemError = 0;
};

// The archive lives in its own folder, away from the faulty destination.
class OutputFault : public ::testing::Test {
protected:
    void SetUp() override {
        const Bytes bytes = storedArchive(threeFiles());
        std::ofstream(archiveDir_.nativePath() + "/a.qza", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        events = FaultEvents();
    }
    void TearDown() override {
        if (mounted_) umount2(mountPoint().c_str(), MNT_DETACH);
    }

    std::string mountPoint() const { return work_.nativePath() + "/mnt"; }

    // A tmpfs of the given size at mountPoint(); false when this process may not mount.
    bool mountTmpfs(const char* options) {
        fs::create_directory(mountPoint());
        if (mount("tmpfs", mountPoint().c_str(), "tmpfs", 0, options) != 0) return false;
        mounted_ = true;
        return true;
    }

    Outcome extractInto(const std::string& systemDest, void (*progress)() = nullptr,
                        StagedOutputs* staging = nullptr) {
        ArchiveReader reader;
        Outcome run;
        if (reader.allocateBuffers() != 1) return run;
        reader.options.staging = staging;
        reader.setArchivePath(archiveDir_.system("a.qza"));
        reader.options.destinationPath = systemDest;
        events.onProgress = progress;
        reader.options.events = &events;
        run.result = reader.extractAll();
        run.failure = reader.outcome().failure;
        run.systemError = reader.outcome().systemError;
        return run;
    }

    std::string systemPath(const std::string& native) {
        std::string out;
        EXPECT_TRUE(platform::systemPathFromNative(native, &out));
        return out;
    }

    // The first file whole; of the second, nothing but what was there before (bigBefore, or
    // nothing); the third never made; no temporary file left.
    void expectUpToTheFault(const std::string& dir, const Bytes* bigBefore) {
        EXPECT_EQ(contentsOf(dir + "/first.bin"), threeFiles()[0].bytes);
        EXPECT_EQ(fs::exists(dir + "/big.bin"), bigBefore != nullptr);
        if (bigBefore != nullptr) {
            EXPECT_EQ(contentsOf(dir + "/big.bin"), *bigBefore) << "the older file was not kept as it was";
        }
        EXPECT_FALSE(fs::exists(dir + "/last.bin"));
        for (const auto& member : fs::directory_iterator(dir)) {
            EXPECT_NE(member.path().extension(), ".part") << "left behind: " << member.path();
        }
    }

    TempDir archiveDir_;
    TempDir work_;
    bool mounted_ = false;
};

TEST_F(OutputFault, FileSystemFillingUpMidFile) {
    if (!mountTmpfs("size=2m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // An older big.bin is there, and the user said to overwrite it.
    const Bytes older = noise(1000, 4);
    std::ofstream(mountPoint() + "/big.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(older.data()), static_cast<std::streamsize>(older.size()));
    const Outcome run = extractInto(systemPath(mountPoint()));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.failure, ReaderFailure::writeFailed);
    EXPECT_EQ(run.systemError, uint32_t(ENOSPC));
    EXPECT_EQ(events.writeFailures, 1);
    expectUpToTheFault(mountPoint(), &older);
}

TEST_F(OutputFault, FileSizeLimitMidFile) {
    // RLIMIT_FSIZE with SIGXFSZ ignored: the write past the limit fails with EFBIG. In a child, so
    // the limit does not outlast the test.
    const std::string dest = work_.nativePath() + "/dest";
    fs::create_directory(dest);
    const rlim_t limit = 1024 * kKiB + 100;
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        const Outcome run = extractInto(systemPath(dest));
        _exit(run.result == 0 && run.failure == ReaderFailure::writeFailed && events.writeFailures == 1 &&
                      run.systemError == uint32_t(EFBIG)
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no write failure, or not reported with event 25 and EFBIG";
    expectUpToTheFault(dest, nullptr);
}

TEST_F(OutputFault, ReadOnlyDestination) {
    if (!mountTmpfs("size=2m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ASSERT_EQ(mount(nullptr, mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::string dests[] = {mountPoint(), mountPoint() + "/sub"};
    for (const std::string& dest : dests) {
        SCOPED_TRACE(dest);
        events = FaultEvents();
        const Outcome run = extractInto(systemPath(dest));
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.failure, ReaderFailure::writeFailed);
        EXPECT_EQ(run.systemError, uint32_t(EROFS));
        EXPECT_EQ(events.writeFailures, 1);
    }
    EXPECT_TRUE(fs::is_empty(mountPoint()));
}

std::string vanishing;  // native folder removed at the first progress report
void removeDestination() {
    if (!vanishing.empty()) {
        std::error_code ec;
        fs::remove_all(vanishing, ec);
        vanishing.clear();
    }
}

TEST_F(OutputFault, DestinationRemovedDuringTheRun) {
    const std::string dest = work_.nativePath() + "/dest";
    fs::create_directory(dest);
    vanishing = dest;
    const Outcome run = extractInto(systemPath(dest), removeDestination);
    EXPECT_TRUE(vanishing.empty()) << "no progress was reported";
    // The open file outlives its folder, but cannot be put in place there.
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.failure, ReaderFailure::writeFailed);
    EXPECT_EQ(events.writeFailures, 1);
    EXPECT_FALSE(fs::exists(dest));
}

// Removes a folder when the temporary file of the nth output is made (whileWritten) or once that
// output is renamed into place (the moment before the run looks whether it is really there).
struct RemovingStaging : StagedOutputs {
    std::string folder;
    int32_t nth = 0;
    bool whileWritten = true;
    int32_t made = 0;
    int32_t placed = 0;
    void temporaryMade(const platform::Folder&, const std::string&, platform::FileHandle) override {
        if (whileWritten && ++made == nth) removeFolder();
    }
    void temporaryGone() override {
        if (!whileWritten && ++placed == nth) removeFolder();
    }
    void removeFolder() const {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

TEST_F(OutputFault, DestinationRemovedAsTheLastFileIsWritten) {
    for (const bool whileWritten : {true, false}) {
        SCOPED_TRACE(whileWritten ? "while it is written" : "as it is put in place");
        events = FaultEvents();
        const std::string dest = work_.nativePath() + (whileWritten ? "/written" : "/placed");
        fs::create_directory(dest);
        RemovingStaging staging;
        staging.folder = dest;
        staging.nth = 3;
        staging.whileWritten = whileWritten;
        const Outcome run = extractInto(systemPath(dest), nullptr, &staging);
        // Every write succeeded, but the last file is not there: the run must not call that done.
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.failure, ReaderFailure::writeFailed);
        EXPECT_EQ(run.systemError, uint32_t(ENOENT));
        EXPECT_EQ(events.writeFailures, 1);
        EXPECT_FALSE(fs::exists(dest));
    }
}

}  // namespace
