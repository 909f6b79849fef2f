// The options of qza, one row each: which verbs take it, how it is spelled, its value and its help
// line. The parser, the help and the checks of the manual page and the bash completion all read
// this one table, so an option cannot be known to one of them and missing from another.
#pragma once
#include <string>
#include <vector>

#include "CommandLine.h"

enum class OptionId {
    offset, passwordFile, format, store, encryptHeader, encryptData, threads, stub, destination, overwrite,
    skipExisting, level, order, force, keepBroken, noFollow, exclude, quiet, verbose, json, cp932Only,
    title, icon, product, productVersion, folder, noAsk, language, run, runArgument,
};

// Where the help shows an option: with the verb's own options, or under the heading of what a
// self-extractor made for a product is given (sfx).
enum class OptionGroup { command, product };

// A set of verbs, one bit per verb (verbBit).
using VerbSet = unsigned;
constexpr VerbSet verbBit(Verb verb) { return 1u << static_cast<unsigned>(verb); }
constexpr VerbSet kReadVerbs = verbBit(Verb::list) | verbBit(Verb::test) | verbBit(Verb::extract);
constexpr VerbSet kWriteVerbs = verbBit(Verb::create) | verbBit(Verb::sfx);

struct OptionSpec {
    OptionId id;
    VerbSet verbs;
    OptionGroup group;
    const char* shortName;  // "-q"; nullptr: none (the level's "-1" .. "-9" are spelled by optionSpellings)
    const char* longName;   // "--quiet"; nullptr: none
    const char* valueName;  // "N", "kind|path"; nullptr: the option takes no value
    const char* help;       // lines without their indent, '\n' between them
};

// Every row, in the order the help shows them. One option may have a row per group of verbs when
// its help differs between them (--threads compresses for create and decodes for test).
const std::vector<OptionSpec>& optionTable();

// The row of `spelling` ("--order", "-C", "-7") among the options of `verb`; nullptr when the verb
// has no such option.
const OptionSpec* findOption(Verb verb, const std::string& spelling);

// Each way the option may be typed: {"-q", "--quiet"}, {"-1", ..., "-9"}.
std::vector<std::string> optionSpellings(const OptionSpec& option);

// What the help shows before the option's text: "-q, --quiet", "--order kind|path", "-1 .. -9".
std::string optionLabel(const OptionSpec& option);

// The help's lines for the options of `verb` in `group`, each text starting at one column.
std::string optionHelpLines(Verb verb, OptionGroup group);

// The spellings that ask for a verb's help wherever they stand before "--"; no row of the table.
extern const char* const kHelpSpellings[2];
