// The self-extractor's command line, for packagers who run it from scripts and installers. With
// no arguments every option keeps its default and the program asks the user as it always has.
#pragma once
#include <string>
#include <vector>

enum class StubMode { extract, test, list, help };
enum class OverwriteChoice { ask, yes, no };

struct StubOptions {
    StubMode mode = StubMode::extract;       // -t test, -l list, -h (--help, /?) usage
    OverwriteChoice overwrite = OverwriteChoice::ask;  // -y, -n
    bool quiet = false;                      // -q: no window, bar or message
    // -o DIR: the word after -o (the user's form, not yet a system path), inside the argument list
    // given to parseStubOptions, which must outlive this record; null without -o.
    const std::string* destination = nullptr;
    // Only for a self-extractor that runs a program after restoring: -x, restore without running it;
    // the words after "--", passed to the program after its own arguments.
    bool skipProgram = false;
    std::vector<std::string> programArguments;
};

// Parses the arguments after the program's own name into *options (which starts from the
// defaults). Options are a dash and letters, each letter one option, so "-y -q" and "-yq" are the
// same: -o DIR (o last in its word, DIR the next word), -y, -n, -q, -t, -l, -h; and the words
// --help, -? and /?. False for anything else, for -o without its folder and for options that
// exclude each other (-y with -n; two of -t, -l, -h): the caller then shows the usage and ends
// with a failure. Every word is read even after a bad one, so that a -q anywhere keeps that
// failure quiet too. With programToRun (the self-extractor runs a program after restoring) it also
// takes -x, and "--", after which every word is the program's; without, both are refused as before.
bool parseStubOptions(const std::vector<std::string>& arguments, bool programToRun, StubOptions* options);
inline bool parseStubOptions(const std::vector<std::string>& arguments, StubOptions* options) {
    return parseStubOptions(arguments, false, options);
}
