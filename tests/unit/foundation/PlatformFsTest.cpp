// The POSIX side of the file-system boundary: system paths that keep every byte, the drive mapping,
// CP932 text conversions, the read-only bit as permission bits, and last-write times with their
// 100 ns steps.
#include "platform_fs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using namespace platform;

const std::string kSoft = "\x83\x5C\x83\x74\x83g";  // ソフト in CP932
const std::string kHyou = "\x95\x5C";              // 表 in CP932

mode_t nativeMode(const std::string& native) {
    struct stat st;
    EXPECT_EQ(::stat(native.c_str(), &st), 0) << native;
    return st.st_mode & 07777;
}

void writeNativeFile(const std::string& native, const std::string& contents = "x") {
    std::ofstream(native, std::ios::binary) << contents;
}

TEST(PlatformFs, TextConversions) {
    struct Case {
        const char* what;
        std::string utf8;
        bool convertible;
        std::string cp932;
    };
    const Case cases[] = {
        {"ASCII", "name.txt", true, "name.txt"},
        {"katakana with trail 0x5C", "ソフト", true, kSoft},
        {"kanji with trail 0x5C", "表", true, kHyou},
        {"half-width katakana", "ｱ", true, "\xB1"},
        {"wave dash as CP932 has it", "～", true, "\x81\x60"},
        {"yen sign has only a look-alike", "¥", false, ""},
        {"overline has only a look-alike", "‾", false, ""},
        {"outside CP932", "😀", false, ""},
        {"Latin accent", "é", false, ""},
        {"invalid UTF-8", "\xFF", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(cp932FromUtf8(c.utf8, &out), c.convertible) << c.what;
        if (c.convertible) {
            EXPECT_EQ(out, c.cp932) << c.what;
            std::string back;
            EXPECT_TRUE(utf8FromCp932(c.cp932, &back)) << c.what;
            EXPECT_EQ(back, c.utf8) << c.what;
            EXPECT_EQ(readableFromCp932(c.cp932), c.utf8) << c.what;
        }
    }
    // Bytes that are no CP932: refused by the strict conversion, U+FFFD in the readable one.
    for (const std::string bad : {"a\x85\x40z", "a\x83"}) {
        std::string out;
        EXPECT_FALSE(utf8FromCp932(bad, &out)) << bad;
    }
    EXPECT_EQ(readableFromCp932("a\x85\x40z"), "a\xEF\xBF\xBD@z");
    EXPECT_EQ(readableFromCp932("a\x83"), "a\xEF\xBF\xBD");
}

TEST(PlatformFs, NativePathFromSystem) {
    struct Case {
        std::string system;
        std::string native;
    };
    const Case cases[] = {
        {"Z:\\home\\u", "/home/u"},
        {"Z:\\", "/"},
        {"Z:", "/"},
        {"c:\\x", "/x"},
        {"Z:\\ソフト\\表", "/ソフト/表"},
        {"Z:\\café\\😀", "/café/😀"},
        {"ソフト\\a", "ソフト/a"},
        {"\\rooted", "/rooted"},
        {"rel\\a", "rel/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nativePathFromSystem(c.system), c.native) << "path: " << c.system;
    }
}

TEST(PlatformFs, SystemPathFromNative) {
    struct Case {
        std::string native;
        bool ok;
        std::string system;
    };
    const Case cases[] = {
        {"/home/u", true, "Z:\\home\\u"},
        {"/", true, "Z:\\"},
        {"/a/./b/../c//d/", true, "Z:\\a\\c\\d"},
        {"/../..", true, "Z:\\"},
        // Every character is kept, whether CP932 has it or not, and so are bytes that are no UTF-8.
        {"/tmp/ソフト/表", true, "Z:\\tmp\\ソフト\\表"},
        {"/home/José/Müller/😀", true, "Z:\\home\\José\\Müller\\😀"},
        {"/tmp/\xFF\xFE", true, "Z:\\tmp\\\xFF\xFE"},
        // A backslash is a name byte here but a separator in a system path.
        {"/tmp/a\\b", false, ""},
        {"", false, ""},
        {std::string("/tmp/a\0b", 8), false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(systemPathFromNative(c.native, &out), c.ok) << "path: " << c.native;
        if (c.ok) {
            EXPECT_EQ(out, c.system) << "path: " << c.native;
        }
    }
    // A relative path is taken against the current folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string fromCwd;
    std::string expected;
    ASSERT_TRUE(systemPathFromNative(std::string(cwd) + "/rel/x", &expected));
    ASSERT_TRUE(systemPathFromNative("rel/x", &fromCwd));
    EXPECT_EQ(fromCwd, expected);
}

TEST(PlatformFs, NamesOutsideCp932AreFilesLikeAnyOther) {
    TempDir dir;
    for (const std::string folder : {"ソフト", "Müller", "Привет", "😀"}) {
        ASSERT_TRUE(makeDirectory(dir.system(folder))) << folder;
        EXPECT_FALSE(makeDirectory(dir.system(folder))) << folder;  // exists already
        const std::string file = dir.system(folder + "\\表 café.txt");
        FileHandle handle = openFile(file, Access::Write, Disposition::CreateAlways);
        ASSERT_NE(handle, kInvalidHandle) << folder;
        EXPECT_EQ(writeFile(handle, "data", 4), 4u);
        closeFile(handle);
        std::ifstream in(dir.nativePath() + "/" + folder + "/表 café.txt");
        std::string contents;
        in >> contents;
        EXPECT_EQ(contents, "data") << folder;
    }

    writeNativeFile(dir.nativePath() + "/Müller/b");
    writeNativeFile(dir.nativePath() + "/Müller/A");
    writeNativeFile(dir.nativePath() + "/Müller/back\\slash");
    std::vector<std::string> names;
    ASSERT_TRUE(listDirectory(dir.system("Müller"), &names));
    // The file system's own bytes, in byte order; the backslash is the caller's to refuse.
    const std::vector<std::string> expected = {"A", "b", "back\\slash", "表 café.txt"};
    EXPECT_EQ(names, expected);

    ASSERT_TRUE(renameFile(dir.system("Müller\\b"), dir.system("Müller\\Ålesund")));
    EXPECT_TRUE(pathExists(dir.system("Müller\\Ålesund")));
    EXPECT_FALSE(pathExists(dir.system("Müller\\b")));
    ASSERT_TRUE(removeFile(dir.system("Müller\\Ålesund")));
    EXPECT_FALSE(pathExists(dir.system("Müller\\Ålesund")));
    EXPECT_FALSE(removeFile(dir.system("Müller\\Ålesund")));

    names = {"stale"};
    ASSERT_TRUE(makeDirectory(dir.system("empty")));
    EXPECT_TRUE(listDirectory(dir.system("empty"), &names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(listDirectory(dir.system("missing"), &names));
}

TEST(PlatformFs, ReadOnlyAttributeMapsToWriteBits) {
    TempDir dir;
    const std::string native = dir.nativePath() + "/f";
    writeNativeFile(native);
    ASSERT_EQ(chmod(native.c_str(), 0664), 0);
    const std::string path = dir.system("f");
    EXPECT_EQ(fileAttributes(path), kAttributeArchive);

    ASSERT_TRUE(setFileAttributes(path, kAttributeReadOnly | kAttributeArchive));
    EXPECT_EQ(nativeMode(native), mode_t(0444));
    EXPECT_EQ(fileAttributes(path), kAttributeReadOnly | kAttributeArchive);

    // Write permission comes back as the process's mask allows it; 002 rather than the usual 022, so
    // a mask misread as the default shows.
    const mode_t saved = umask(002);
    const bool cleared = setFileAttributes(path, kAttributeNormal);
    umask(saved);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(nativeMode(native), mode_t(0444 | S_IWUSR | S_IWGRP));
    EXPECT_EQ(fileAttributes(path), kAttributeArchive);

    // A writable file keeps the bits it has; hidden and system have no effect here.
    ASSERT_EQ(chmod(native.c_str(), 0600), 0);
    ASSERT_TRUE(setFileAttributes(path, kAttributeHidden | kAttributeSystem));
    EXPECT_EQ(nativeMode(native), mode_t(0600));

    // A folder stays writable: a read-only folder still takes new members where the attribute comes from.
    ASSERT_TRUE(makeDirectory(dir.system("d")));
    const mode_t folderMode = nativeMode(dir.nativePath() + "/d");
    ASSERT_TRUE(setFileAttributes(dir.system("d"), kAttributeReadOnly));
    EXPECT_EQ(nativeMode(dir.nativePath() + "/d"), folderMode);
    EXPECT_EQ(fileAttributes(dir.system("d")), kAttributeDirectory);

    EXPECT_FALSE(setFileAttributes(dir.system("missing"), kAttributeReadOnly));
    EXPECT_EQ(fileAttributes(dir.system("missing")), kNoAttributes);
}

TEST(PlatformFs, LastWriteTimeKeepsEvery100Nanoseconds) {
    TempDir dir;
    const std::string path = dir.system("t");
    FileHandle handle = openFile(path, Access::Write, Disposition::CreateAlways);
    ASSERT_NE(handle, kInvalidHandle);
    EXPECT_EQ(writeFile(handle, "12345", 5), 5u);
    const uint64_t times[] = {
        133000000001234567ULL,  // 2022, with an odd 100 ns digit
        116444736000000000ULL,  // 1970-01-01 exactly
        116444735999999999ULL,  // 100 ns before 1970
        100000000000000001ULL,  // 1917
        0x01D0000000000000ULL,
    };
    for (uint64_t fileTime : times) {
        ASSERT_TRUE(setLastWriteTime(handle, fileTime)) << fileTime;
        FileInfo info;
        ASSERT_TRUE(statPath(path, &info));
        EXPECT_EQ(info.lastWriteTime, fileTime);
        EXPECT_FALSE(info.isDirectory);
        EXPECT_EQ(info.size, 5u);
        EXPECT_EQ(info.attributes, kAttributeArchive);
    }
    EXPECT_FALSE(setLastWriteTime(handle, 0xFFFFFFFFFFFFFFFFULL));
    closeFile(handle);

    FileInfo folder;
    ASSERT_TRUE(statPath(dir.systemPath(), &folder));
    EXPECT_TRUE(folder.isDirectory);
    EXPECT_EQ(folder.attributes, kAttributeDirectory);
    EXPECT_FALSE(statPath(dir.system("missing"), &folder));
}

TEST(PlatformFs, FileHandles) {
    TempDir dir;
    const std::string path = dir.system("h");
    FileHandle handle = openFile(path, Access::ReadWrite, Disposition::CreateAlways);
    ASSERT_NE(handle, kInvalidHandle);
    EXPECT_EQ(fcntl(int(handle), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(writeFile(handle, "abcdef", 6), 6u);
    uint64_t size = 0;
    ASSERT_TRUE(fileSize(handle, &size));
    EXPECT_EQ(size, 6u);
    ASSERT_TRUE(seekFile(handle, 4));
    char buffer[8] = {};
    EXPECT_EQ(readFile(handle, buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    closeFile(handle);

    // Neither a folder nor a FIFO opens as a file, and the FIFO does not block the open.
    EXPECT_EQ(openFile(dir.systemPath(), Access::Read, Disposition::OpenExisting), kInvalidHandle);
    ASSERT_EQ(mkfifo((dir.nativePath() + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(openFile(dir.system("fifo"), Access::Read, Disposition::OpenExisting), kInvalidHandle);
    // A 0 byte inside a path must not shorten it to an existing file.
    EXPECT_EQ(openFile(path + std::string("\0x", 2), Access::Read, Disposition::OpenExisting), kInvalidHandle);
    EXPECT_FALSE(pathExists(path + std::string("\0x", 2)));
}

TEST(PlatformFs, ExecutablePath) {
    std::string path;
    ASSERT_TRUE(executablePath(&path));
    EXPECT_EQ(path.rfind("Z:\\", 0), 0u) << path;
    EXPECT_NE(path.find("foundation_tests"), std::string::npos) << path;
    EXPECT_TRUE(pathExists(path));
}

// Outputs below a folder never go through a link: a level that is a link is refused, a new file
// is never made through a link (dangling or not), a link is removed or replaced itself, and the
// folder handed out keeps naming the same folder.
TEST(PlatformFs, MembersOfAnOpenFolderNeverFollowLinks) {
    TempDir dir;
    TempDir outside;
    const std::string d = dir.nativePath();
    const std::string o = outside.nativePath();
    ASSERT_EQ(mkdir((d + "/real").c_str(), 0777), 0);
    writeNativeFile(o + "/victim", "victim");
    ASSERT_EQ(symlink(o.c_str(), (d + "/folderlink").c_str()), 0);
    ASSERT_EQ(symlink((o + "/victim").c_str(), (d + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink((o + "/new").c_str(), (d + "/dangling").c_str()), 0);
    writeNativeFile(d + "/file");

    Folder root;
    ASSERT_TRUE(openFolder(dir.systemPath(), &root));
    EXPECT_EQ(nodeKind(root, "real"), NodeKind::folder);
    EXPECT_EQ(nodeKind(root, "folderlink"), NodeKind::link);
    EXPECT_EQ(nodeKind(root, "filelink"), NodeKind::link);
    EXPECT_EQ(nodeKind(root, "dangling"), NodeKind::link);
    EXPECT_EQ(nodeKind(root, "file"), NodeKind::file);
    EXPECT_EQ(nodeKind(root, "missing"), NodeKind::none);
    EXPECT_EQ(nodeKind(root, ".."), NodeKind::none);

    Folder child;
    EXPECT_FALSE(openSubfolder(root, "folderlink", true, &child));
    EXPECT_FALSE(openSubfolder(root, "file", true, &child));
    EXPECT_FALSE(openSubfolder(root, "missing", false, &child));
    EXPECT_FALSE(openSubfolder(root, "a/b", true, &child));
    ASSERT_TRUE(openSubfolder(root, "made", true, &child));
    EXPECT_EQ(child.path, dir.systemPath() + "\\made");
    const FileHandle inside = createNewFile(child, "f");
    ASSERT_NE(inside, kInvalidHandle);
    closeFile(inside);
    closeFolder(&child);
    EXPECT_EQ(nativeMode(d + "/made/f") & 0600, 0600u);

    EXPECT_EQ(createNewFile(root, "dangling"), kInvalidHandle);
    EXPECT_EQ(createNewFile(root, "filelink"), kInvalidHandle);
    EXPECT_EQ(createNewFile(root, "file"), kInvalidHandle);
    EXPECT_NE(access((o + "/new").c_str(), F_OK), 0) << "a file was made through the dangling link";

    EXPECT_TRUE(removeNode(root, "filelink"));
    EXPECT_EQ(nodeKind(root, "filelink"), NodeKind::none);
    const FileHandle staged = createNewFile(root, "staged");
    ASSERT_NE(staged, kInvalidHandle);
    EXPECT_EQ(writeFile(staged, "new", 3), 3u);
    EXPECT_TRUE(setOpenFileAttributes(staged, kAttributeReadOnly));
    EXPECT_TRUE(renameNode(root, staged, "staged", "dangling"));
    closeFile(staged);
    EXPECT_EQ(nodeKind(root, "dangling"), NodeKind::file);
    EXPECT_EQ(nativeMode(d + "/dangling") & 0222, 0u);
    EXPECT_NE(access((o + "/new").c_str(), F_OK), 0);
    std::ifstream victim(o + "/victim");
    std::string text;
    std::getline(victim, text);
    EXPECT_EQ(text, "victim");

    uint64_t free = 0;
    EXPECT_TRUE(freeSpace(dir.systemPath(), &free));
    EXPECT_GT(free, 0u);
    closeFolder(&root);
}

// What a killed run leaves (a temporary file, older than the run, that nobody writes) goes; anything
// else at such a name stays: a newer file, one open for writing, a link, a file with another link,
// a folder.
TEST(PlatformFs, OnlyAStaleFileIsRemovedAsLeftBehind) {
    TempDir dir;
    const std::string d = dir.nativePath();
    const uint64_t now = currentFileTime();
    const uint64_t hour = 36000000000ull;
    auto aged = [&](const std::string& name, uint64_t fileTime) {
        writeNativeFile(d + "/" + name, "half");
        const FileHandle handle = openFile(dir.system(name), Access::Write, Disposition::OpenExisting);
        ASSERT_NE(handle, kInvalidHandle);
        ASSERT_TRUE(setLastWriteTime(handle, fileTime));
        closeFile(handle);
    };
    aged("stale", now - hour);
    aged("newer", now + hour);
    aged("open", now - hour);
    aged("linked", now - hour);
    ASSERT_EQ(link((d + "/linked").c_str(), (d + "/second-link").c_str()), 0);
    aged("target", now - hour);
    ASSERT_EQ(symlink((d + "/target").c_str(), (d + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/folder").c_str(), 0777), 0);
    const int writer = ::open((d + "/open").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);

    Folder root;
    ASSERT_TRUE(openFolder(dir.systemPath(), &root));
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"stale", true}, {"newer", false}, {"open", false}, {"linked", false},
        {"link", false}, {"folder", false}, {"missing", false}, {"..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removeStaleFile(root, c.name, now), c.removed) << c.name;
        EXPECT_EQ(access((d + "/" + c.name).c_str(), F_OK) != 0, c.removed || std::string(c.name) == "missing") << c.name;
    }
    EXPECT_EQ(access((d + "/target").c_str(), F_OK), 0) << "removed through the link";
    ::close(writer);
    // Once nobody writes it, it is one more stale file.
    EXPECT_TRUE(removeStaleFile(root, "open", now));
    closeFolder(&root);
}

// Whether a folder takes new files is asked without making one (the folder's time stays), and a
// refusal carries the system's reason; a missing path is told from one that cannot be looked at.
TEST(PlatformFs, MayCreateInAndMissingErrors) {
    TempDir dir;
    const std::string d = dir.nativePath();
    ASSERT_EQ(mkdir((d + "/closed").c_str(), 0555), 0);
    Folder open;
    ASSERT_TRUE(openFolder(dir.systemPath(), &open));
    EXPECT_TRUE(mayCreateIn(open));
    closeFolder(&open);
    ASSERT_TRUE(openFolder(dir.system("closed"), &open));
    // Root may write anywhere; anyone else is refused with the system's own reason.
    if (geteuid() != 0) {
        EXPECT_FALSE(mayCreateIn(open));
        EXPECT_EQ(lastSystemError(), uint32_t(EACCES));
    }
    closeFolder(&open);

    EXPECT_FALSE(openFolder(dir.system("missing\\deeper"), &open));
    EXPECT_TRUE(isMissingError(lastSystemError()));
    writeNativeFile(d + "/file");
    EXPECT_FALSE(openFolder(dir.system("file\\deeper"), &open));
    EXPECT_FALSE(isMissingError(lastSystemError()));
    EXPECT_FALSE(openFolder(dir.systemPath() + "\\" + std::string(5000, 'n'), &open));
    EXPECT_FALSE(isMissingError(lastSystemError()));
}

}  // namespace
