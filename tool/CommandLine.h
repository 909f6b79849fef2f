// The qza command line: verbs, their options and operands, parsed into one plain record.
// Parsing is pure (no file or terminal access), so every rule here is checked by unit tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Verb { none, help, version, list, create, test, extract, sfx };

enum class ExistingFiles { ask, overwrite, skip };

enum class Verbosity { quiet, normal, verbose };

// sfx: what a self-extractor made for a product shows, where it restores, in which language, and
// what it runs afterwards (its configuration record and, for Windows, its resources). Empty: as built.
struct SfxSettings {
    std::string title;                      // --title TEXT
    std::string icon;                       // --icon FILE.ico (Windows)
    std::string product;                    // --product NAME (Windows version record)
    std::string productVersion;             // --product-version N.N[.N[.N]] (Windows version record)
    std::string folder;                     // --dest FOLDER, as given
    bool noAsk = false;                     // --no-ask: restore into --dest without the folder question
    bool english = false;                   // --lang en (ja: the default)
    bool runGiven = false;                  // --run COMMAND
    std::string run;
    std::vector<std::string> runArguments;  // --run-arg ARG, each time, in order

    bool any() const {
        return !title.empty() || !icon.empty() || !product.empty() || !productVersion.empty() || !folder.empty() ||
               noAsk || english || runGiven || !runArguments.empty();
    }
};

struct CommandLine {
    Verb verb = Verb::none;
    Verb helpVerb = Verb::none;        // help: the verb whose help is wanted (none: the general help)
    std::string archive;               // ARCHIVE (OUTPUT for sfx), native path
    std::vector<std::string> paths;    // create/sfx: what to store
    std::vector<std::string> selection;  // extract/test/list: NAME|PATTERN operands (empty: all)
    std::vector<std::string> excludes;   // --exclude PATTERN, each time it is given
    Verbosity verbosity = Verbosity::normal;  // -q: errors only; -v: each file's name as it goes
    bool json = false;                 // list: one JSON document rather than the table
    bool offsetGiven = false;
    int32_t offset = 0;                // --offset N: where the archive starts in the file
    std::string passwordFile;          // --password-file F (empty: none given)
    // create/sfx
    int32_t formatVersion = 1;
    bool store = false;
    bool encryptHeader = false;
    bool encryptData = false;
    bool noFollow = false;             // leave links out rather than store what they lead to
    bool cp932Only = false;            // refuse names CP932 cannot write rather than store them as UTF-8
    int32_t threads = 0;               // 0: as many as the machine has
    int32_t level = 6;                 // -1 .. -9: 1 decodes fastest, 9 is smallest
    bool pathOrder = false;            // --order path: the files in the order they were found
    std::string stub = "windows";      // sfx: windows, linux or a file
    SfxSettings sfx;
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

// The verb as typed ("create"); nullptr for none, help and version.
const char* verbName(Verb verb);

// "qza help" and "qza --help": every verb's usage line and where to read more.
std::string usageText();
// "qza help VERB" and "qza VERB --help": the verb's usage and each of its options.
std::string verbHelpText(Verb verb);
// "qza --version".
std::string versionText();
// The line that follows a usage error: where the help for what was typed is.
std::string usageHint(const CommandLine& commandLine);
