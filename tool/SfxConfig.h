// The settings "qza sfx" takes for a self-extractor made for a product (--title, --dest, --no-ask,
// --lang, --run, --run-arg), checked for the system the stub runs on and turned into the stub's
// configuration record (StubConfig.h); and the program --run names, checked against the files
// stored for it. Pure: unit-tested on every platform.
#pragma once
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "CommandLine.h"
#include "FolderSetting.h"
#include "StubConfig.h"

// The configuration for a stub of the given style. False, with a one-line reason, for a title
// with a control character or longer than kLongestTitle bytes, a folder the stub would not
// resolve, a program named by a path that is absolute or leaves the destination ("..", a drive),
// a batch file for Windows (run through the command interpreter, which reads its arguments
// again), text that is no UTF-8, and Windows-only settings (--icon, --product, --product-version)
// for a POSIX stub. A program with a separator is below the destination (a leading "./" dropped,
// levels joined with '\'); one without is searched for on the system's path.
constexpr size_t kLongestTitle = 255;
bool stubConfigFromSettings(const SfxSettings& settings, PathStyle style, StubConfig* config, std::string* error);

// A program below the destination must be one of the stored files (Windows: letters in either
// case), and for a POSIX stub one that its owner may execute, or the self-extractor would fail
// after restoring everything. False with a one-line reason. A program on the system's path whose
// name a stored top-level file also has gets *note, saying which one runs.
bool checkStoredProgram(const StubConfig& config, PathStyle style, const std::vector<WriterInput>& inputs,
                        std::string* error, std::string* note);

// What "qza list" shows of a self-extractor's settings: lines under a heading, each text with its
// control characters made visible, the program's path in its system's spelling; empty for none.
// As JSON: an object of the settings set ("title", "language", "folder", "ask", "run": [program,
// arguments...], "runFrom": "destination" or "path").
std::string describeStubConfig(const StubConfig& config, StubConfigStatus status, PathStyle style);
std::string stubConfigJson(const StubConfig& config, StubConfigStatus status, PathStyle style);
