// The verbs of qza. Each returns the process exit code: 0 success; 1 finished with warnings (test,
// extract: some file failed its CRC check; create: some file was left out); 2 failure, with one line
// on standard error saying why.
#pragma once
#include <string>
#include <vector>

#include "CommandLine.h"

enum ExitCode : int { exitSuccess = 0, exitCrcFailure = 1, exitWarnings = 1, exitFailure = 2 };

int runList(const CommandLine& commandLine);
int runCreate(const CommandLine& commandLine);
int runTest(const CommandLine& commandLine);
int runExtract(const CommandLine& commandLine);
int runSfx(const CommandLine& commandLine);

// Prints "qza: <message>" on standard error and returns exitFailure.
int reportFailure(const std::string& message);
// Prints "qza: <message>" on standard error.
void reportNote(const std::string& message);
