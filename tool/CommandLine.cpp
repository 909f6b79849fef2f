// Parsing of the qza command line. Each verb accepts a fixed set of options; anything else is an
// error rather than silently ignored, since a mistyped option could change what gets written.
#include "CommandLine.h"

#include <cstdlib>

#include "VisibleText.h"

namespace {

// What was typed, as the error shows it: quoted, control bytes made visible.
std::string typed(const std::string& text) { return "'" + visibleText(text) + "'"; }

enum Option : unsigned {
    optOffset = 1u << 0,
    optPasswordFile = 1u << 1,
    optFormat = 1u << 2,
    optStore = 1u << 3,
    optEncryptHeader = 1u << 4,
    optEncryptData = 1u << 5,
    optThreads = 1u << 6,
    optStub = 1u << 7,
    optDestination = 1u << 8,
    optOverwrite = 1u << 9,
    optSkipExisting = 1u << 10,
    optLevel = 1u << 11,
    optOrder = 1u << 12,
    optForce = 1u << 13,
    optKeepBroken = 1u << 14,
    optNoFollow = 1u << 15,
    optExclude = 1u << 16,
    optQuiet = 1u << 17,
    optVerbose = 1u << 18,
    optJson = 1u << 19,
    optCp932Only = 1u << 20,
    optTitle = 1u << 21,
    optIcon = 1u << 22,
    optProduct = 1u << 23,
    optProductVersion = 1u << 24,
    optFolder = 1u << 25,
    optNoAsk = 1u << 26,
    optLanguage = 1u << 27,
    optRun = 1u << 28,
    optRunArgument = 1u << 29,
};

// What a self-extractor made for a product is given (SfxSettings).
constexpr unsigned kSfxSettingOptions = optTitle | optIcon | optProduct | optProductVersion | optFolder | optNoAsk |
                                        optLanguage | optRun | optRunArgument;

constexpr unsigned kEveryVerb = optQuiet | optVerbose;

constexpr unsigned kCreateOptions =
    optFormat | optStore | optEncryptHeader | optEncryptData | optPasswordFile | optThreads | optLevel | optOrder |
    optNoFollow | optExclude | optCp932Only;

struct VerbRule {
    const char* name;
    Verb verb;
    unsigned options;
    bool takesPaths;  // ARCHIVE PATH... (at least one) rather than ARCHIVE [NAME|PATTERN...]
};

const VerbRule kVerbs[] = {
    {"list", Verb::list, optOffset | optPasswordFile | optExclude | optJson, false},
    {"create", Verb::create, kCreateOptions, true},
    {"test", Verb::test, optOffset | optPasswordFile | optThreads | optExclude, false},
    {"extract", Verb::extract,
     optDestination | optOverwrite | optSkipExisting | optPasswordFile | optOffset | optThreads | optForce |
         optKeepBroken | optExclude,
     false},
    {"sfx", Verb::sfx, kCreateOptions | optStub | kSfxSettingOptions, true},
};

const VerbRule* findVerb(const std::string& name) {
    for (const VerbRule& candidate : kVerbs) {
        if (name == candidate.name) return &candidate;
    }
    return nullptr;
}

struct OptionName {
    const char* name;
    Option option;
    bool takesValue;
};

const OptionName kOptions[] = {
    {"--offset", optOffset, true},
    {"--password-file", optPasswordFile, true},
    {"--format", optFormat, true},
    {"--store", optStore, false},
    {"--encrypt-header", optEncryptHeader, false},
    {"--encrypt-data", optEncryptData, false},
    {"--threads", optThreads, true},
    {"--stub", optStub, true},
    {"-C", optDestination, true},
    {"--overwrite", optOverwrite, false},
    {"--skip-existing", optSkipExisting, false},
    {"--order", optOrder, true},
    {"--force", optForce, false},
    {"--keep-broken", optKeepBroken, false},
    {"--no-follow", optNoFollow, false},
    {"--cp932-only", optCp932Only, false},
    {"--exclude", optExclude, true},
    {"-q", optQuiet, false},
    {"--quiet", optQuiet, false},
    {"-v", optVerbose, false},
    {"--verbose", optVerbose, false},
    {"--json", optJson, false},
    {"--title", optTitle, true},
    {"--icon", optIcon, true},
    {"--product", optProduct, true},
    {"--product-version", optProductVersion, true},
    {"--dest", optFolder, true},
    {"--no-ask", optNoAsk, false},
    {"--lang", optLanguage, true},
    {"--run", optRun, true},
    {"--run-arg", optRunArgument, true},
};

// "-1" to "-9": the compression level.
bool isLevelOption(const std::string& argument) {
    return argument.size() == 2 && argument[0] == '-' && argument[1] >= '1' && argument[1] <= '9';
}

// Decimal or 0x-prefixed hexadecimal, within [0, limit].
bool parseNumber(const std::string& text, long long limit, long long* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    int base = 10;
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    long long result = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        result = result * base + digit;
        if (result > limit) return false;
    }
    *value = result;
    return true;
}

// "1", "1.2", "1.2.3" or "1.2.3.4", each number at most 65535: the four parts of a version record.
bool isProductVersion(const std::string& text) {
    size_t parts = 0;
    for (size_t at = 0; at <= text.size(); ++parts) {
        size_t end = text.find('.', at);
        if (end == std::string::npos) end = text.size();
        long long number = 0;
        if (end == at || !parseNumber(text.substr(at, end - at), 65535, &number) ||
            text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
            return false;
        }
        at = end + 1;
    }
    return parts >= 1 && parts <= 4;
}

bool applyOption(Option option, const std::string& name, const std::string& value,
                 CommandLine* line, std::string* error) {
    long long number = 0;
    switch (option) {
    case optOffset:
        if (!parseNumber(value, 0x7FFFFFFF, &number)) {
            *error = "--offset needs a number from 0 to 2147483647, not " + typed(value);
            return false;
        }
        line->offsetGiven = true;
        line->offset = static_cast<int32_t>(number);
        return true;
    case optPasswordFile:
        if (value.empty()) {
            *error = "--password-file needs a file name";
            return false;
        }
        line->passwordFile = value;
        return true;
    case optFormat:
        if (value != "0" && value != "1") {
            *error = "--format takes 0 or 1, not " + typed(value);
            return false;
        }
        line->formatVersion = value == "0" ? 0 : 1;
        return true;
    case optStore: line->store = true; return true;
    case optEncryptHeader: line->encryptHeader = true; return true;
    case optEncryptData: line->encryptData = true; return true;
    case optNoFollow: line->noFollow = true; return true;
    case optCp932Only: line->cp932Only = true; return true;
    case optExclude:
        if (value.empty()) {
            *error = "--exclude needs a pattern";
            return false;
        }
        line->excludes.push_back(value);
        return true;
    case optQuiet:
    case optVerbose: {
        const Verbosity wanted = option == optQuiet ? Verbosity::quiet : Verbosity::verbose;
        if (line->verbosity != Verbosity::normal && line->verbosity != wanted) {
            *error = "-q and -v exclude each other";
            return false;
        }
        line->verbosity = wanted;
        return true;
    }
    case optJson: line->json = true; return true;
    case optThreads:
        if (!parseNumber(value, 256, &number) || number < 1) {
            *error = "--threads takes a number from 1 to 256, not " + typed(value);
            return false;
        }
        line->threads = static_cast<int32_t>(number);
        return true;
    case optStub:
        if (value.empty()) {
            *error = "--stub needs windows, linux or a file name";
            return false;
        }
        line->stub = value;
        return true;
    case optDestination:
        if (value.empty()) {
            *error = "-C needs a folder";
            return false;
        }
        line->destination = value;
        return true;
    case optLevel: line->level = name[1] - '0'; return true;
    case optOrder:
        if (value != "kind" && value != "path") {
            *error = "--order takes kind or path, not " + typed(value);
            return false;
        }
        line->pathOrder = value == "path";
        return true;
    case optTitle:
    case optIcon:
    case optProduct:
    case optFolder: {
        std::string& setting = option == optTitle  ? line->sfx.title
                               : option == optIcon ? line->sfx.icon
                               : option == optProduct ? line->sfx.product
                                                      : line->sfx.folder;
        if (value.empty() || !setting.empty()) {
            *error = name + (value.empty() ? " needs a value" : " may be given once");
            return false;
        }
        setting = value;
        return true;
    }
    case optProductVersion:
        if (!isProductVersion(value)) {
            *error = "--product-version takes one to four numbers from 0 to 65535 with dots between them, not '" +
                     value + "'";
            return false;
        }
        line->sfx.productVersion = value;
        return true;
    case optNoAsk: line->sfx.noAsk = true; return true;
    case optLanguage:
        if (value != "ja" && value != "en") {
            *error = "--lang takes ja or en, not '" + value + "'";
            return false;
        }
        line->sfx.english = value == "en";
        return true;
    case optRun:
        if (value.empty() || line->sfx.runGiven) {
            *error = value.empty() ? "--run needs a program" : "--run may be given once (its arguments: --run-arg)";
            return false;
        }
        line->sfx.runGiven = true;
        line->sfx.run = value;
        return true;
    case optRunArgument: line->sfx.runArguments.push_back(value); return true;
    case optForce: line->force = true; return true;
    case optKeepBroken: line->keepBroken = true; return true;
    case optOverwrite:
    case optSkipExisting: {
        ExistingFiles wanted = option == optOverwrite ? ExistingFiles::overwrite : ExistingFiles::skip;
        if (line->existing != ExistingFiles::ask && line->existing != wanted) {
            *error = "--overwrite and --skip-existing exclude each other";
            return false;
        }
        line->existing = wanted;
        return true;
    }
    }
    *error = "unknown option " + typed(name);
    return false;
}

}  // namespace

const char* verbName(Verb verb) {
    for (const VerbRule& candidate : kVerbs) {
        if (candidate.verb == verb) return candidate.name;
    }
    return nullptr;
}

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine* line,
                      std::string* error) {
    *line = CommandLine();
    if (arguments.empty()) {
        *error = "no command given";
        return false;
    }
    const std::string& verbName = arguments[0];
    if (verbName == "--version" || verbName == "-V" || verbName == "version") {
        line->verb = Verb::version;
        return true;
    }
    if (verbName == "help" || verbName == "--help" || verbName == "-h") {
        line->verb = Verb::help;
        if (arguments.size() == 1) return true;
        const VerbRule* topic = findVerb(arguments[1]);
        if (topic == nullptr) {
            *error = "no help on " + typed(arguments[1]) + ": it is no command";
            return false;
        }
        line->helpVerb = topic->verb;
        return true;
    }
    const VerbRule* rule = findVerb(verbName);
    if (rule == nullptr) {
        *error = "unknown command " + typed(verbName);
        return false;
    }
    // "--help" anywhere before "--" asks for this verb's help, whatever else the line holds.
    for (size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            line->verb = Verb::help;
            line->helpVerb = rule->verb;
            return true;
        }
    }
    line->verb = rule->verb;

    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool inlineValue = false;
        size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        const OptionName levelOption = {argument.c_str(), optLevel, false};
        const OptionName* option = isLevelOption(argument) ? &levelOption : nullptr;
        for (const OptionName& candidate : kOptions) {
            if (name == candidate.name) option = &candidate;
        }
        if (option == nullptr || ((rule->options | kEveryVerb) & option->option) == 0) {
            *error = typed(name) + " is not an option of '" + rule->name + "'";
            return false;
        }
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                *error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
        } else if (!option->takesValue && inlineValue) {
            *error = name + " takes no value";
            return false;
        }
        if (!applyOption(option->option, name, value, line, error)) return false;
    }

    if (!line->sfx.runArguments.empty() && !line->sfx.runGiven) {
        *error = "--run-arg needs --run, the program it is for";
        return false;
    }
    if (line->sfx.noAsk && line->sfx.folder.empty()) {
        *error = "--no-ask needs --dest, the folder to restore into without asking";
        return false;
    }
    if (operands.empty()) {
        *error = std::string("'") + rule->name + "' needs an archive name";
        return false;
    }
    line->archive = operands[0];
    if (rule->takesPaths) {
        if (operands.size() < 2) {
            *error = std::string("'") + rule->name + "' needs at least one file or folder to store";
            return false;
        }
        line->paths.assign(operands.begin() + 1, operands.end());
    } else {
        line->selection.assign(operands.begin() + 1, operands.end());
    }
    return true;
}
