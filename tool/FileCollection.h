// Turns the PATH operands of "qza create" into the list of files to store: each PATH under its own
// last name, a folder with everything below it (names relative, levels joined with '\'), with sizes,
// last-write times, attributes and permission bits taken from the files. The walk runs over system
// paths (UTF-8), whatever characters they hold; a name goes into the archive as CP932 where CP932
// can write it, else as UTF-8 (flagged). Names the archive cannot hold are refused here, all of them
// at once, before anything is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveWriter.h"

// The last level of a system path ("Z:\home\a\" -> "a"); empty for a drive root.
std::string lastPathLevel(const std::string& systemPath);

// Empty when the entry name (CP932, or UTF-8 with utf8Name) can be stored and restored; otherwise the
// reason, for the error message: more than 255 bytes, or what the reader would refuse it for
// (qza::entryNameFault), or, for a UTF-8 name, that a reader of the plain format would not read it
// as a safe name.
std::string nameRefusal(const std::string& name, bool utf8Name);

// Empty when CP932 can write the UTF-8 name; otherwise the reason, naming the first character it
// cannot write ("'é' (U+00E9) ..."), or saying that the bytes are no UTF-8 text.
std::string cp932Refusal(const std::string& utf8Name);

struct CollectOptions {
    // The archive being written and its temporary file, never stored in themselves.
    std::vector<std::string> excludedSystemPaths;
    bool noFollow = false;           // leave out every link rather than store what it leads to
    bool cp932Only = false;          // refuse a name CP932 cannot write rather than store it as UTF-8
    std::vector<std::string> excludes;  // --exclude patterns, matched against the stored names
};

// Fills *files in a stable order: each operand in turn, a folder depth first with its members in
// byte order. On failure *error says why: one line naming the offending file, or, when the archive
// cannot hold several names, a line with their count followed by the first ten, one per line
// ("  'path': reason"). Two files that would be stored under the same name are such a failure.
// *warnings (when given) receives one line for each thing left out: a FIFO, socket or device, a
// link to nothing, a link back to a folder above it; for each pair of names that differ only in
// case; and one when --exclude left out every file there was.
bool collectFiles(const std::vector<std::string>& nativePaths, const CollectOptions& options,
                  std::vector<WriterInput>* files, std::string* error,
                  std::vector<std::string>* warnings = nullptr);
