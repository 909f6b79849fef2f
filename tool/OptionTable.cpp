// The rows of the option table and the help lines made from them.
#include "OptionTable.h"

namespace {

// Each verb has one bit, so a row joins several verbs with | and a lookup tests one verb with &.
constexpr VerbSet kList = verbBit(Verb::list);
constexpr VerbSet kTest = verbBit(Verb::test);
constexpr VerbSet kExtract = verbBit(Verb::extract);
constexpr VerbSet kSfx = verbBit(Verb::sfx);
// Every read and write verb: the set that -q and -v are given.
constexpr VerbSet kEveryVerb = kReadVerbs | kWriteVerbs;

constexpr OptionGroup kCommand = OptionGroup::command;
constexpr OptionGroup kProduct = OptionGroup::product;

// The column where each help text starts, and the indent before each label.
constexpr size_t kHelpColumn = 22;
// The indent counts toward kHelpColumn: a label line is padded out to 22 characters, and each
// later line of help is indented by 22 spaces.
const char* const kLabelIndent = "  ";

// Ordered so that each verb's help lists its own options first, then those shared with other verbs,
// then -q and -v; a verb sees only its rows, so the order holds for every verb at once.
const std::vector<OptionSpec> kOptionRows = {
    {OptionId::stub, kSfx, kCommand, nullptr, "--stub", "windows|linux|FILE", "the stub (default: windows)"},
    {OptionId::destination, kExtract, kCommand, "-C", nullptr, "DIR",
     "restore below DIR (default: the current folder)"},
    {OptionId::overwrite, kExtract, kCommand, nullptr, "--overwrite", nullptr, "replace existing files without asking"},
    {OptionId::skipExisting, kExtract, kCommand, nullptr, "--skip-existing", nullptr,
     "leave existing files as they are"},
    {OptionId::force, kExtract, kCommand, nullptr, "--force", nullptr, "skip the check of the destination's free space"},
    {OptionId::keepBroken, kExtract, kCommand, nullptr, "--keep-broken", nullptr,
     "keep a file that fails its CRC check (default: removed)"},

    {OptionId::level, kWriteVerbs, kCommand, nullptr, nullptr, nullptr,
     "the level: -1 to -3 decode fastest, -4 to -8 balance (default -6; -7 and\n"
     "-8 try more), -9 is smallest"},
    {OptionId::order, kWriteVerbs, kCommand, nullptr, "--order", "kind|path",
     "kind (default): files by extension, name and size, which compresses\n"
     "better; path: in the order they were found. Listing and extraction follow it"},
    {OptionId::format, kWriteVerbs, kCommand, nullptr, "--format", "0|1",
     "0: each file by itself; 1 (default): all files as one solid stream"},
    {OptionId::store, kWriteVerbs, kCommand, nullptr, "--store", nullptr, "store without compressing"},
    {OptionId::encryptHeader, kWriteVerbs, kCommand, nullptr, "--encrypt-header", nullptr,
     "hide the names behind the format's keystream (see below)"},
    {OptionId::encryptData, kWriteVerbs, kCommand, nullptr, "--encrypt-data", nullptr,
     "hide the contents behind the format's keystream (see below)"},
    {OptionId::passwordFile, kWriteVerbs, kCommand, nullptr, "--password-file", "F",
     "the pass phrase for the keystream: F's bytes less one final line feed"},
    {OptionId::threads, kWriteVerbs, kCommand, nullptr, "--threads", "N",
     "compress on N threads (default: one per processor)"},
    {OptionId::noFollow, kWriteVerbs, kCommand, nullptr, "--no-follow", nullptr,
     "leave links out (default: store what a link leads to)"},
    {OptionId::cp932Only, kWriteVerbs, kCommand, nullptr, "--cp932-only", nullptr,
     "refuse a name CP932 cannot write (default: store it as UTF-8, which\n"
     "readers of the plain format show garbled)"},
    {OptionId::exclude, kWriteVerbs, kCommand, nullptr, "--exclude", "PATTERN",
     "leave out the files and folders PATTERN chooses (may be given again; one\n"
     "without a separator matches at any level)"},

    {OptionId::exclude, kReadVerbs, kCommand, nullptr, "--exclude", "PATTERN",
     "leave out the files PATTERN chooses (may be given again)"},
    {OptionId::offset, kReadVerbs, kCommand, nullptr, "--offset", "N",
     "the archive starts at byte N of the file (default: found by itself)"},
    {OptionId::passwordFile, kReadVerbs, kCommand, nullptr, "--password-file", "F",
     "the password: F's bytes less one final line feed"},
    {OptionId::json, kList, kCommand, nullptr, "--json", nullptr,
     "one JSON document: name, size, time (UTC), attributes, CRC\n"
     "of each file, and the totals"},
    {OptionId::threads, kTest | kExtract, kCommand, nullptr, "--threads", "N", "decode on up to N threads"},

    {OptionId::quiet, kEveryVerb, kCommand, "-q", "--quiet", nullptr, "errors only: no progress, warnings or summary"},
    {OptionId::verbose, kEveryVerb, kCommand, "-v", "--verbose", nullptr, "each file's name as it is handled"},

    {OptionId::title, kSfx, kProduct, nullptr, "--title", "TEXT",
     "the progress and list windows' title (Linux: its first line)"},
    {OptionId::icon, kSfx, kProduct, nullptr, "--icon", "FILE.ico",
     "Windows: the program's icon, every size the file holds"},
    {OptionId::product, kSfx, kProduct, nullptr, "--product", "NAME",
     "Windows: the product name in its version record (default: --title,\n"
     "which also becomes its description)"},
    {OptionId::productVersion, kSfx, kProduct, nullptr, "--product-version", "N.N[.N[.N]]",
     "Windows: the version in its version record"},
    {OptionId::folder, kSfx, kProduct, nullptr, "--dest", "FOLDER",
     "the folder the question starts in and -q restores into: absolute, or\n"
     "relative to the self-extractor's own folder; the variables of the system it\n"
     "runs on expanded there (%TEMP%, %LOCALAPPDATA%, %ProgramFiles%; $HOME,\n"
     "$TMPDIR); a variable not set there is a failure, never a guess"},
    {OptionId::noAsk, kSfx, kProduct, nullptr, "--no-ask", nullptr, "restore into --dest without the folder question"},
    {OptionId::language, kSfx, kProduct, nullptr, "--lang", "ja|en",
     "the language of its messages and questions (default: ja)"},
    {OptionId::run, kSfx, kProduct, nullptr, "--run", "COMMAND",
     "once every file is restored and checked, run COMMAND in the destination\n"
     "and end with its exit code; never after a failure, a stop, -t or -l.\n"
     "COMMAND with a '/' (Windows also '\\') is a stored file below the\n"
     "destination (product/setup.exe, ./install.sh; on Linux with its execute\n"
     "bit); without one, a program on the system's path (its absolute folders)"},
    {OptionId::runArgument, kSfx, kProduct, nullptr, "--run-arg", "ARG",
     "an argument for COMMAND (again for each, in order); it is passed as one\n"
     "word, through no shell. Users add theirs after --, and -x skips COMMAND"},
};

// "-1" to "-9": the compression level, one spelling per level.
bool isLevelSpelling(const std::string& spelling) {
    // Only the nine two-byte spellings match; "-0", "-10" and "--" do not.
    return spelling.size() == 2 && spelling[0] == '-' && spelling[1] >= '1' && spelling[1] <= '9';
}

}  // namespace

// These are kept outside kOptionRows, so findOption never returns a row for them and
// optionHelpLines never lists them; callers must look for them on their own.
const char* const kHelpSpellings[2] = {"-h", "--help"};

// The rows live for the whole run, so this reference and the pointers findOption returns into it
// stay valid.
const std::vector<OptionSpec>& optionTable() { return kOptionRows; }

// Rows are tried in table order and the first that fits the verb wins. The options with two rows
// (--exclude, --password-file, --threads) give those rows disjoint verb sets, so each verb finds
// at most one.
const OptionSpec* findOption(Verb verb, const std::string& spelling) {
    for (const OptionSpec& option : kOptionRows) {
        if ((option.verbs & verbBit(verb)) == 0) continue;
        // The level row has no names and matches only through isLevelSpelling, so "-7" is found
        // for create and sfx but not for extract. Every other row matches by its short or long
        // name, either of which may be null.
        if (option.id == OptionId::level ? isLevelSpelling(spelling)
                                         : (option.shortName != nullptr && spelling == option.shortName) ||
                                               (option.longName != nullptr && spelling == option.longName)) {
            return &option;
        }
    }
    return nullptr;
}

std::vector<std::string> optionSpellings(const OptionSpec& option) {
    std::vector<std::string> spellings;
    // Only the level row is spelled by digits: -1 through -9 make nine entries, and since its
    // names are null nothing more is added to them.
    if (option.id == OptionId::level) {
        for (char digit = '1'; digit <= '9'; ++digit) spellings.push_back(std::string("-") + digit);
    }
    if (option.shortName != nullptr) spellings.push_back(option.shortName);
    if (option.longName != nullptr) spellings.push_back(option.longName);
    return spellings;
}

std::string optionLabel(const OptionSpec& option) {
    // The level's nine spellings are folded into one label rather than listed one by one.
    if (option.id == OptionId::level) return "-1 .. -9";
    std::string label;
    if (option.shortName != nullptr) label = option.shortName;
    // Example: "-q" and "--quiet" give "-q, --quiet"; "--order" with the value "kind|path" gives
    // "--order kind|path".
    if (option.longName != nullptr) label += (label.empty() ? "" : ", ") + std::string(option.longName);
    if (option.valueName != nullptr) label += std::string(" ") + option.valueName;
    return label;
}

// Only rows that both take the verb and belong to the group are shown, in table order, each ending
// in one line feed.
std::string optionHelpLines(Verb verb, OptionGroup group) {
    const std::string continuation(kHelpColumn, ' ');
    std::string lines;
    for (const OptionSpec& option : kOptionRows) {
        if ((option.verbs & verbBit(verb)) == 0 || option.group != group) continue;
        // Example: "  -q, --quiet" is 13 characters and gets 9 spaces to reach column 22; "
        // --product-version N.N[.N[.N]]" is 31 characters, so it gets just two spaces instead.
        std::string line = kLabelIndent + optionLabel(option);
        // A label too long for its column keeps two spaces before the text rather than pushing
        // the text to a line of its own.
        line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
        // Each '\n' in the help is copied and followed by 22 spaces, so continuation lines start
        // under the first line's text. The last line has no '\n' and gets its line feed when the
        // row is added to lines.
        for (const char* at = option.help; *at != '\0'; ++at) {
            line += *at;
            if (*at == '\n') line += continuation;
        }
        lines += line + "\n";
    }
    return lines;
}
