// Parsing of the qza command line. Each verb accepts a fixed set of options; anything else is an
// error rather than silently ignored, since a mistyped option could change what gets written.
#include "CommandLine.h"

#include <cstdlib>

#include "OptionTable.h"
#include "VisibleText.h"

namespace {

// What was typed, as the error shows it: quoted, control bytes made visible.
std::string typed(const std::string& text) { return "'" + visibleText(text) + "'"; }

// The verbs, read side first, then write side; their options are in the option table.
struct VerbRule {
    // Matched exactly and case-sensitively against the first argument.
    const char* name;
    Verb verb;
    // For create and sfx, the first operand is the archive and the rest are paths to store; for
    // the others, the rest is a selection.
    bool takesPaths;  // ARCHIVE PATH... (at least one) rather than ARCHIVE [NAME|PATTERN...]
};

const VerbRule kVerbs[] = {
    {"list", Verb::list, false},
    {"test", Verb::test, false},
    {"extract", Verb::extract, false},
    {"create", Verb::create, true},
    {"sfx", Verb::sfx, true},
};

// nullptr for anything not in kVerbs, which includes version and help.
const VerbRule* findVerb(const std::string& name) {
    for (const VerbRule& candidate : kVerbs) {
        if (name == candidate.name) return &candidate;
    }
    return nullptr;
}

// Decimal or 0x-prefixed hexadecimal, within [0, limit].
bool parseNumber(const std::string& text, long long limit, long long* value) {
    // A leading sign or space is refused outright, so "-1" and " 5" fail rather than being read
    // loosely.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    int base = 10;
    size_t start = 0;
    // The 0x prefix needs at least one digit after it: "0x" alone is read as decimal and fails at
    // 'x'.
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
        // The check after each digit keeps result within limit, and every limit used here is at
        // most 0x7FFFFFFF, so result * 16 + 15 cannot overflow a long long.
        result = result * base + digit;
        // For example, with limit 2147483647, "2147483648" fails at its last digit.
        if (result > limit) return false;
    }
    *value = result;
    return true;
}

// "1", "1.2", "1.2.3" or "1.2.3.4", each number at most 65535: the four parts of a version record.
bool isProductVersion(const std::string& text) {
    // Splits at each dot; the for-increment counts the parts, and the loop ends once at passes the
    // end of the text.
    size_t parts = 0;
    for (size_t at = 0; at <= text.size(); ++parts) {
        size_t end = text.find('.', at);
        if (end == std::string::npos) end = text.size();
        long long number = 0;
        // An empty part rejects "", "1." and "1..2". Hexadecimal is refused here because
        // parseNumber would accept "0x10".
        if (end == at || !parseNumber(text.substr(at, end - at), 65535, &number) ||
            text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
            return false;
        }
        at = end + 1;
    }
    // "1.2.3" gives three parts and passes; "1.2.3.4.5" gives five and fails.
    return parts >= 1 && parts <= 4;
}

// Stores one option's value in *line. name is the option as typed, without any =value, and is used
// in messages and for the level digit.
bool applyOption(OptionId option, const std::string& name, const std::string& value,
                 CommandLine* line, std::string* error) {
    long long number = 0;
    switch (option) {
    case OptionId::offset:
        if (!parseNumber(value, 0x7FFFFFFF, &number)) {
            *error = "--offset needs a number from 0 to 2147483647, not " + typed(value);
            return false;
        }
        line->offsetGiven = true;
        line->offset = static_cast<int32_t>(number);
        return true;
    case OptionId::passwordFile:
        if (value.empty()) {
            *error = "--password-file needs a file name";
            return false;
        }
        line->passwordFile = value;
        return true;
    case OptionId::format:
        if (value != "0" && value != "1") {
            *error = "--format takes 0 or 1, not " + typed(value);
            return false;
        }
        // Only the exact strings "0" and "1" pass, so "00" or "0x1" are refused.
        line->formatVersion = value == "0" ? 0 : 1;
        return true;
    case OptionId::store: line->store = true; return true;
    case OptionId::encryptHeader: line->encryptHeader = true; return true;
    case OptionId::encryptData: line->encryptData = true; return true;
    case OptionId::noFollow: line->noFollow = true; return true;
    case OptionId::cp932Only: line->cp932Only = true; return true;
    case OptionId::exclude:
        if (value.empty()) {
            *error = "--exclude needs a pattern";
            return false;
        }
        line->excludes.push_back(value);
        return true;
    case OptionId::quiet:
    case OptionId::verbose: {
        const Verbosity wanted = option == OptionId::quiet ? Verbosity::quiet : Verbosity::verbose;
        // Repeating the same one of -q and -v is allowed; mixing the two is not.
        if (line->verbosity != Verbosity::normal && line->verbosity != wanted) {
            *error = "-q and -v exclude each other";
            return false;
        }
        line->verbosity = wanted;
        return true;
    }
    case OptionId::json: line->json = true; return true;
    case OptionId::threads:
        // 0 is refused here, although buildArchive reads a threads value of 0 as one per logical
        // processor.
        if (!parseNumber(value, 256, &number) || number < 1) {
            *error = "--threads takes a number from 1 to 256, not " + typed(value);
            return false;
        }
        line->threads = static_cast<int32_t>(number);
        return true;
    case OptionId::stub:
        if (value.empty()) {
            *error = "--stub needs windows, linux or a file name";
            return false;
        }
        line->stub = value;
        return true;
    case OptionId::destination:
        if (value.empty()) {
            *error = "-C needs a folder";
            return false;
        }
        line->destination = value;
        return true;
    // The level is the character after the dash, so -9 gives '9' - '0' = 9.
    case OptionId::level: line->level = name[1] - '0'; return true;
    case OptionId::order:
        if (value != "kind" && value != "path") {
            *error = "--order takes kind or path, not " + typed(value);
            return false;
        }
        // buildArchive orders by kind only for format 1, and only when this is false.
        line->pathOrder = value == "path";
        return true;
    case OptionId::title:
    case OptionId::icon:
    case OptionId::product:
    case OptionId::folder: {
        // A reference to the one sfx field this option sets, so the checks below serve all four
        // options.
        std::string& setting = option == OptionId::title  ? line->sfx.title
                               : option == OptionId::icon ? line->sfx.icon
                               : option == OptionId::product ? line->sfx.product
                                                      : line->sfx.folder;
        // A non-empty field means the option was given before, so a second occurrence is refused
        // even with the same value.
        if (value.empty() || !setting.empty()) {
            *error = name + (value.empty() ? " needs a value" : " may be given once");
            return false;
        }
        setting = value;
        return true;
    }
    case OptionId::productVersion:
        if (!isProductVersion(value)) {
            *error = "--product-version takes one to four numbers from 0 to 65535 with dots between them, not '" +
                     value + "'";
            return false;
        }
        line->sfx.productVersion = value;
        return true;
    case OptionId::noAsk: line->sfx.noAsk = true; return true;
    case OptionId::language:
        if (value != "ja" && value != "en") {
            *error = "--lang takes ja or en, not '" + value + "'";
            return false;
        }
        line->sfx.english = value == "en";
        return true;
    case OptionId::run:
        if (value.empty() || line->sfx.runGiven) {
            *error = value.empty() ? "--run needs a program" : "--run may be given once (its arguments: --run-arg)";
            return false;
        }
        line->sfx.runGiven = true;
        line->sfx.run = value;
        return true;
    // Each --run-arg is appended in order and may be empty; it is checked against --run only after
    // all options are read.
    case OptionId::runArgument: line->sfx.runArguments.push_back(value); return true;
    case OptionId::force: line->force = true; return true;
    case OptionId::keepBroken: line->keepBroken = true; return true;
    case OptionId::overwrite:
    case OptionId::skipExisting: {
        ExistingFiles wanted = option == OptionId::overwrite ? ExistingFiles::overwrite : ExistingFiles::skip;
        // Same pattern as -q and -v: repeating one is fine, combining both is refused.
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

// Returns nullptr for version and help, which have no entry in kVerbs.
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
    // The version spellings are recognised only as the first argument; anything after them is
    // ignored.
    if (verbName == "--version" || verbName == "-V" || verbName == "version") {
        line->verb = Verb::version;
        return true;
    }
    if (verbName == "help" || verbName == "--help" || verbName == "-h") {
        line->verb = Verb::help;
        // Help takes at most one topic, and it must be a verb; any arguments after it are ignored.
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
        if (arguments[i] == kHelpSpellings[0] || arguments[i] == kHelpSpellings[1]) {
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
        // A lone "-" is an operand, as standard output for the archive, and so is an empty string.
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
        // Only long options may carry =value. A short option with '=' in it is looked up whole and
        // fails as unknown.
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        const OptionSpec* option = findOption(rule->verb, name);
        if (option == nullptr) {
            *error = typed(name) + " is not an option of '" + rule->name + "'";
            return false;
        }
        const bool takesValue = option->valueName != nullptr;
        // The next argument is taken as the value even if it starts with '-': "--exclude -x" gives
        // the pattern "-x".
        if (takesValue && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                *error = name + " needs a value";
                return false;
            }
            value = arguments[++i];
        } else if (!takesValue && inlineValue) {
            *error = name + " takes no value";
            return false;
        }
        if (!applyOption(option->id, name, value, line, error)) return false;
    }

    // These checks run after every option is read, so options may come in any order, for example
    // --run-arg before --run.
    if (!line->sfx.runArguments.empty() && !line->sfx.runGiven) {
        *error = "--run-arg needs --run, the program it is for";
        return false;
    }
    if (line->sfx.noAsk && line->sfx.folder.empty()) {
        *error = "--no-ask needs --dest, the folder to restore into without asking";
        return false;
    }
    // The first operand is always the archive; for create and sfx the rest must name at least one
    // path.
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
        // The read verbs accept an empty selection.
        line->selection.assign(operands.begin() + 1, operands.end());
    }
    return true;
}
