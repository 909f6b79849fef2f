// The qza command line: verbs, their options and operands, parsed into one plain record.
// Parsing is pure (no file or terminal access), so every rule here is checked by unit tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Verb { none, help, list, create, test, extract, sfx };

enum class ExistingFiles { ask, overwrite, skip };

struct CommandLine {
    Verb verb = Verb::none;
    Verb helpFor = Verb::none;         // help: "qza VERB --help" names the verb
    std::string archive;               // ARCHIVE (OUTPUT for sfx), native path
    std::vector<std::string> paths;    // create/sfx: what to store
    bool offsetGiven = false;
    int32_t offset = 0;                // --offset N: where the archive starts in the file
    std::string passwordFile;          // --password-file F (empty: none given)
    // create/sfx
    int32_t formatVersion = 1;
    bool store = false;
    bool encryptHeader = false;
    bool encryptData = false;
    int32_t threads = 0;               // 0: as many as the machine has
    int32_t level = 6;                 // -1 .. -9: 1 decodes fastest, 9 is smallest
    bool pathOrder = false;            // --order path: the files in the order they were found
    std::string stub = "windows";      // sfx: windows, linux or a file
    // extract
    std::string destination;           // -C DIR (empty: the current folder)
    ExistingFiles existing = ExistingFiles::ask;
    bool force = false;                // --force: no check of the destination's free space
    bool keepBroken = false;           // --keep-broken: a file that fails its CRC check stays
};

// Parses the arguments that follow the program name. On failure returns false and puts a one-line
// reason into *error.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine* commandLine,
                      std::string* error);

// The usage text printed by "qza help" and after a parse error.
const char* usageText();
// What "qza VERB --help" prints after the usage: more about that verb, or nothing.
const char* verbHelpText(Verb verb);
