// The Windows side of the output folders, run under Wine: levels and files opened, made, renamed
// and removed relative to a folder's handle, and what must stay untouched (the attributes another
// hard link shows, a folder in the way, anything outside the destination). No test framework is
// cross-built: each check prints "ok   ..." or "FAIL ...", and the exit code is 1 when any failed.
//   qza-file-layer-check WORK
// WORK (a Windows path) holds what run.sh makes from the Linux side, which Windows calls cannot
// make under Wine:
//   dest\held\replaced.txt, dest\held\removed.txt   "kept", each with a second hard link as
//   outside\replaced-link.txt, outside\removed-link.txt
//   dest\escape                                     a symbolic link to ..\outside
#include <cstdio>
#include <string>

#include "platform_fs.h"

using namespace platform;

namespace {

// Win32 error codes the checks expect from lastSystemError.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorDirectory = 267;

const std::string kStagedName = ".qza-1.part";
const std::string kLevelName = "M\xC3\xBCller";  // Müller: the names reach the native calls as UTF-16

int failures = 0;

bool check(const std::string& what, bool ok) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
    return ok;
}

std::string contents(const std::string& path) {
    const FileHandle file = openFile(path, Access::Read, Disposition::OpenExisting);
    if (file == kInvalidHandle) {
        return "(no file)";
    }
    char buffer[256];
    const uint32_t n = readFile(file, buffer, sizeof buffer);
    closeFile(file);
    return std::string(buffer, n);
}

bool writeText(FileHandle file, const std::string& text) {
    return writeFile(file, text.data(), uint32_t(text.size())) == text.size();
}

// A new file in folder under the staged name, written and still open, as the extraction leaves it.
FileHandle stagedFile(const Folder& folder, const std::string& text) {
    const FileHandle file = createNewFile(folder, kStagedName);
    if (file != kInvalidHandle && !writeText(file, text)) {
        closeFile(file);
        return kInvalidHandle;
    }
    return file;
}

// Levels, a file, a refused name and a refused second file, all relative to an open folder.
void checkRelativeOpens(const std::string& dest) {
    Folder root;
    if (!check("openFolder: the destination opens, its final path known", openFolder(dest, &root) &&
                                                                          !root.finalPath.empty())) {
        return;
    }
    const std::string levels = "\\layer\\dest";
    check("openFolder: the final path ends in the destination's own levels (" + root.finalPath + ")",
          root.finalPath.size() > levels.size() &&
              root.finalPath.compare(root.finalPath.size() - levels.size(), levels.size(), levels) == 0);
    Folder level;
    check("openSubfolder: a level made and opened from its parent's handle",
          openSubfolder(root, kLevelName, true, &level) &&
              (fileAttributes(dest + "\\" + kLevelName) & kAttributeDirectory) != 0);
    check("openSubfolder: the level carries its path and the destination's final path",
          level.path == dest + "\\" + kLevelName && level.finalPath == root.finalPath);
    Folder again;
    check("openSubfolder: an existing level opens without make", openSubfolder(root, kLevelName, false, &again));
    closeFolder(&again);
    check("openSubfolder: a missing level is not made without make",
          !openSubfolder(root, "missing", false, &again) && nodeKind(root, "missing") == NodeKind::none);

    const FileHandle file = createNewFile(level, "new.txt");
    check("createNewFile: a file made relative to the level's handle",
          file != kInvalidHandle && writeText(file, "hello"));
    closeFile(file);
    check("createNewFile: the file is where the level's path says", contents(level.path + "\\new.txt") == "hello");
    check("nodeKind: file, folder, missing",
          nodeKind(level, "new.txt") == NodeKind::file && nodeKind(root, kLevelName) == NodeKind::folder &&
              nodeKind(level, "missing.txt") == NodeKind::none);
    check("openSubfolder: a file at the name is no level (ERROR_DIRECTORY)",
          !openSubfolder(level, "new.txt", true, &again) && lastSystemError() == kErrorDirectory);
    check("createNewFile: an existing name is refused (ERROR_ALREADY_EXISTS), the file kept",
          createNewFile(level, "new.txt") == kInvalidHandle && lastSystemError() == kErrorAlreadyExists &&
              contents(level.path + "\\new.txt") == "hello");
    bool refused = true;
    for (const char* name : {"..", ".", "", "a\\b", "a/b", "new.txt:stream"}) {
        refused = refused && createNewFile(level, name) == kInvalidHandle && lastSystemError() == kErrorInvalidName;
    }
    check("createNewFile: names of more than one level, dots and streams are refused (ERROR_INVALID_NAME)",
          refused && nodeKind(root, "b") == NodeKind::none);
    closeFolder(&level);
    closeFolder(&root);
}

// A staged file renamed over a file through its handle, then removed; a read-only file removed.
void checkRenameAndRemove(const std::string& dest) {
    Folder root;
    Folder level;
    if (!check("rename: the level opens", openFolder(dest, &root) && openSubfolder(root, kLevelName, true, &level))) {
        return;
    }
    const uint64_t time = 0x01D0000012345670ull;
    const FileHandle staged = stagedFile(level, "replaced");
    check("rename: time and attributes set through the staged file's handle",
          staged != kInvalidHandle && setLastWriteTime(staged, time) && setOpenFileAttributes(staged, kAttributeReadOnly));
    check("renameNode: the staged file replaces a file, through its handle",
          renameNode(level, staged, kStagedName, "new.txt"));
    closeFile(staged);
    FileInfo info;
    check("renameNode: contents, time and read-only bit in place, the staged name gone",
          contents(level.path + "\\new.txt") == "replaced" && statPath(level.path + "\\new.txt", &info) &&
              info.lastWriteTime == time && (info.attributes & kAttributeReadOnly) != 0 &&
              nodeKind(level, kStagedName) == NodeKind::none);
    check("removeNode: a read-only file removed relative to the folder's handle",
          removeNode(level, "new.txt") && nodeKind(level, "new.txt") == NodeKind::none &&
              !pathExists(level.path + "\\new.txt"));
    check("removeNode: a missing name fails with ERROR_FILE_NOT_FOUND",
          !removeNode(level, "new.txt") && lastSystemError() == kErrorFileNotFound);

    const FileHandle open = createNewFile(level, "open.txt");
    check("createNewFile: others may delete the file while it is open (an interruption takes it back)",
          open != kInvalidHandle && removeFile(level.path + "\\open.txt"));
    closeFile(open);
    check("createNewFile: the file taken back is gone once closed", nodeKind(level, "open.txt") == NodeKind::none);
    closeFolder(&level);
    closeFolder(&root);
}

// A folder at the target name stays, whether renamed onto or removed; an empty one, which the
// system itself would let go.
void checkFolderInTheWay(const std::string& dest) {
    Folder root;
    Folder level;
    Folder inTheWay;
    if (!check("folder in the way: made", openFolder(dest, &root) && openSubfolder(root, kLevelName, true, &level) &&
                                                openSubfolder(level, "dir", true, &inTheWay))) {
        return;
    }
    closeFolder(&inTheWay);
    const FileHandle staged = stagedFile(level, "staged");
    check("renameNode: an empty folder at the name is not replaced",
          staged != kInvalidHandle && !renameNode(level, staged, kStagedName, "dir"));
    check("renameNode: the folder stays, the staged file too",
          nodeKind(level, "dir") == NodeKind::folder && nodeKind(level, kStagedName) == NodeKind::file);
    check("removeNode: an empty folder is never removed",
          !removeNode(level, "dir") && nodeKind(level, "dir") == NodeKind::folder);
    closeFile(staged);
    check("removeNode: the staged file removed", removeNode(level, kStagedName));
    closeFolder(&level);
    closeFolder(&root);
}

// A read-only, hidden, system file with a second hard link outside: replaced and removed under its
// name in the destination, the other link keeps its contents and every attribute.
void checkHardLinkedAttributes(const std::string& work) {
    const std::string dest = work + "\\dest";
    const uint32_t kept = kAttributeReadOnly | kAttributeHidden | kAttributeSystem;
    Folder root;
    Folder held;
    if (!check("hard links: the fixture's folder opens",
               openFolder(dest, &root) && openSubfolder(root, "held", false, &held))) {
        return;
    }
    for (const char* name : {"replaced", "removed"}) {
        const std::string inside = held.path + "\\" + name + ".txt";
        const std::string link = work + "\\outside\\" + name + "-link.txt";
        // Set through one name, seen through the other: one file.
        setFileAttributes(inside, kept);
        const uint32_t before = fileAttributes(link);
        if (!check(std::string("hard links: ") + name + ".txt read-only, hidden and system, seen through its link",
                   before != kNoAttributes && (before & kept) == kept && contents(link) == "kept")) {
            continue;
        }
        if (std::string(name) == "replaced") {
            const FileHandle staged = stagedFile(held, "new");
            const bool renamed = staged != kInvalidHandle && renameNode(held, staged, kStagedName, "replaced.txt");
            closeFile(staged);
            check("renameNode: a read-only file with another link replaced", renamed && contents(inside) == "new");
        } else {
            check("removeNode: a read-only file with another link removed",
                  removeNode(held, "removed.txt") && nodeKind(held, "removed.txt") == NodeKind::none);
        }
        check(std::string("hard links: the other link to ") + name + ".txt keeps its contents and attributes",
              fileAttributes(link) == before && contents(link) == "kept");
    }
    closeFolder(&held);
    closeFolder(&root);
}

// Nothing is made outside the destination: a level that leads there is refused when opened, and a
// file whose final path is outside (a level that came to lead there once open) goes again.
void checkFinalPaths(const std::string& work) {
    const std::string dest = work + "\\dest";
    const std::string outside = work + "\\outside";
    Folder root;
    if (!check("final path: the destination opens", openFolder(dest, &root))) {
        return;
    }
    Folder escape;
    check("openSubfolder: a level that is a link to a folder outside is refused (ERROR_ACCESS_DENIED under Wine)",
          !openSubfolder(root, "escape", true, &escape) && lastSystemError() == kErrorAccessDenied);
    closeFolder(&escape);

    // The same folder opened where the link leads, standing for a level turned into a link while open.
    Folder turned;
    if (check("final path: the folder outside opens", openFolder(outside, &turned))) {
        turned.finalPath = root.finalPath;
        check("createNewFile: a file whose final path is outside is refused (ERROR_ACCESS_DENIED)",
              createNewFile(turned, "escaped.txt") == kInvalidHandle && lastSystemError() == kErrorAccessDenied);
        check("createNewFile: the refused file does not stay outside", !pathExists(outside + "\\escaped.txt"));
        check("removeNode: nothing outside is removed through such a level (ERROR_ACCESS_DENIED)",
              !removeNode(turned, "removed-link.txt") && lastSystemError() == kErrorAccessDenied &&
                  pathExists(outside + "\\removed-link.txt"));
        const FileHandle staged = stagedFile(root, "staged");
        check("renameNode: nothing is renamed into a folder outside",
              staged != kInvalidHandle && !renameNode(turned, staged, kStagedName, "escaped.txt") &&
                  !pathExists(outside + "\\escaped.txt"));
        closeFile(staged);
        removeNode(root, kStagedName);
        closeFolder(&turned);
    }
    closeFolder(&root);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qza-file-layer-check WORK\n");
        return 2;
    }
    const std::string work = argv[1];
    checkRelativeOpens(work + "\\dest");
    checkRenameAndRemove(work + "\\dest");
    checkFolderInTheWay(work + "\\dest");
    checkHardLinkedAttributes(work);
    checkFinalPaths(work);
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
