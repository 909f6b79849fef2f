// The verbs of qza. Each returns the process exit code, with the self-extractor's meanings: 0
// success; 1 cancelled or declined (extract: the overwrite question answered no), or for create and
// sfx finished with warnings (some file was left out); 2 failure, with one line on standard error
// saying why, a file's CRC error included. An interruption ends the program with 130 (see
// platform_console.h).
#pragma once
#include <string>
#include <vector>

#include "CommandLine.h"

enum ExitCode : int { exitSuccess = 0, exitCancelled = 1, exitWarnings = 1, exitFailure = 2 };

int runList(const CommandLine& commandLine);
int runCreate(const CommandLine& commandLine);
int runTest(const CommandLine& commandLine);
int runExtract(const CommandLine& commandLine);
int runSfx(const CommandLine& commandLine);

// How much the run says, as -q and -v asked; set once by main before the verb runs.
void setVerbosity(Verbosity verbosity);
Verbosity verbosity();
// Standard output carries an archive ("qza create -"): the lines meant for it go to standard error.
void keepStandardOutputForData();

// Text from the command line or the system (a path, an operand, a name) as messages show it: in
// single quotes, control bytes made visible.
std::string quoted(const std::string& text);

// Prints "qza: <message>" on standard error, even with -q; reportFailure returns exitFailure.
void reportError(const std::string& message);
int reportFailure(const std::string& message);
// Prints "qza: <message>" on standard error: a warning or note, left out with -q.
void reportNote(const std::string& message);
// One line on standard output: the name of a file as it is handled (-v only; control bytes made
// visible), or the summary of a run that went well (left out with -q).
void reportVerbose(const std::string& line);
void reportSummary(const std::string& line);
