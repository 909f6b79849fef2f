// Turns the PATH operands of "qza create" into the list of files to store: each PATH under its own
// last name, a folder with everything below it (names relative, levels joined with '\'), with sizes,
// last-write times and attributes taken from the files. Names the archive cannot hold are refused
// here, before anything is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveWriter.h"

// The last level of a system path ("Z:\home\a\" -> "a"); empty for a drive root.
std::string lastPathLevel(const std::string& systemPath);

// Empty when the CP932 entry name can be stored and restored; otherwise the reason, for the error
// message. Refused: an empty name, more than 255 bytes, an empty level, a "." or ".." level, a colon,
// a control byte, a '/' (the reader refuses all of these as unsafe).
std::string nameRefusal(const std::string& name);

struct CollectOptions {
    std::string excludedSystemPath;  // the archive being written, never stored in itself
};

// Fills *files in a stable order: each operand in turn, a folder depth first with its members in
// byte order. On failure *error is one line naming the offending file.
bool collectFiles(const std::vector<std::string>& nativePaths, const CollectOptions& options,
                  std::vector<WriterInput>* files, std::string* error);
