// Checking the settings of a self-extractor made for a product (see SfxConfig.h).
#include "SfxConfig.h"

#include "EntryFormat.h"
#include "Utf8.h"
#include "VisibleText.h"

namespace {

// Flags the C0 controls (below 0x20) and DEL; the cast to unsigned char keeps the bytes of
// multibyte UTF-8 sequences, 0x80 and up, from reading as negative and so below 0x20.
bool hasControl(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Text every side can carry: UTF-8 (the record's encoding) without control characters.
bool checkText(const std::string& option, const std::string& text, std::string* error) {
    // The UTF-8 check comes first, and only its message repeats the text; a text with a control
    // character is named by its option alone, not echoed.
    if (!utf8::isText(text)) {
        *error = option + " '" + text + "' is no UTF-8 text";
        return false;
    }
    if (hasControl(text)) {
        *error = option + " holds a control character";
        return false;
    }
    return true;
}

// Folds ASCII letters only, so in sameNoCase 'Setup.EXE' matches 'setup.exe' while each byte of a
// multibyte UTF-8 letter is compared as it stands.
char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowered(a[i]) != lowered(b[i])) return false;
    }
    return true;
}

// Splits the program's path into levels below the destination; false with a reason for one that
// is absolute, names a level that is not a plain name, or holds what Windows cannot name.
bool programLevels(const std::string& run, PathStyle style, std::vector<std::string>* levels, std::string* error) {
    // For an empty run, run[0] is the string's terminating null, which is no separator, and the
    // loop below then refuses the empty level.
    const std::string shown = "--run '" + run + "'";
    // On Windows a colon anywhere counts as absolute, which covers a drive such as 'C:' and any
    // other colon.
    if (run[0] == '/' || (style == PathStyle::windows && (run[0] == '\\' || run.find(':') != std::string::npos))) {
        *error = shown + " is absolute: give a path below the destination (product/setup) or a program's name on "
                 "the system's path";
        return false;
    }
    std::string level;
    // The loop runs one past the end so the last level is closed as if a separator followed it.
    for (size_t i = 0; i <= run.size(); ++i) {
        const bool separator = i == run.size() || run[i] == '/' || (style == PathStyle::windows && run[i] == '\\');
        if (!separator) {
            level.push_back(run[i]);
            continue;
        }
        // Only a leading '.' followed by a separator is dropped: './setup' keeps just 'setup',
        // while '.' alone or 'a/./b' reaches the refusal below.
        if (level == "." && levels->empty() && i != run.size()) {
            level.clear();
            continue;  // "./setup": the destination itself
        }
        // An empty level comes from a doubled or trailing separator ('a//b', 'a/'), so both are
        // refused along with '.' and '..'.
        if (level.empty() || level == "." || level == "..") {
            *error = shown + " must name a file below the destination, level by level (no empty, '.' or '..' level)";
            return false;
        }
        // Each level is checked on its own; ':' and '\' never reach here on Windows, the first
        // refused above and the second taken as a separator.
        if (style == PathStyle::windows && level.find_first_of("<>\"|?*") != std::string::npos) {
            *error = shown + " holds a character Windows cannot name";
            return false;
        }
        levels->push_back(level);
        level.clear();
    }
    return true;
}

bool checkProgram(const SfxSettings& settings, PathStyle style, StubConfig* config, std::string* error) {
    const std::string& run = settings.run;
    if (!checkText("--run", run, error)) return false;
    for (const std::string& argument : settings.runArguments) {
        if (!utf8::isText(argument)) {
            *error = "--run-arg '" + argument + "' is no UTF-8 text";
            return false;
        }
    }
    // A POSIX program's levels are kept joined with '\' (see below) and turned back into '/' when
    // shown, so a '\' inside a name could not be told from a separator.
    if (style == PathStyle::posix && run.find('\\') != std::string::npos) {
        *error = "--run '" + run + "' holds a '\\', which the self-extractor cannot keep in a name";
        return false;
    }
    if (style == PathStyle::windows && isBatchFileName(run)) {
        *error = "--run '" + run + "' is a batch file, which Windows runs through cmd.exe, reading its arguments "
                 "again as commands: give --run cmd.exe --run-arg /c --run-arg FILE if that is meant";
        return false;
    }
    // Decided from the raw text before './' is dropped: './setup' runs 'setup' from below the
    // destination, while plain 'setup' is searched for on the system's path.
    const bool below = run.find('/') != std::string::npos ||
                       (style == PathStyle::windows && run.find('\\') != std::string::npos);
    std::vector<std::string> levels;
    if (!programLevels(run, style, &levels, error)) return false;
    config->programPlace = below ? ProgramPlace::belowDestination : ProgramPlace::systemPath;
    config->program.clear();
    for (const std::string& level : levels) {
        // Levels are joined with '\' whatever the style: 'bin/tool' becomes 'bin\tool'.
        config->program += (config->program.empty() ? "" : "\\") + level;
    }
    config->programArguments = settings.runArguments;
    return true;
}

// Answers every lookup with 'x' and success, so the resolving of --dest can fail only on the
// setting's form, never on what a name looks up to.
bool lookAnything(const std::string&, std::string* value) {
    *value = "x";
    return true;
}

}  // namespace

// Reset first, so nothing from an earlier call survives in a field the settings below leave unset.
bool stubConfigFromSettings(const SfxSettings& settings, PathStyle style, StubConfig* config, std::string* error) {
    *config = StubConfig();
    if (style == PathStyle::posix) {
        // Only the first Windows-only setting given is named, in the order --icon, --product,
        // --product-version.
        const char* windowsOnly = !settings.icon.empty()             ? "--icon"
                                  : !settings.product.empty()        ? "--product"
                                  : !settings.productVersion.empty() ? "--product-version"
                                                                     : nullptr;
        if (windowsOnly != nullptr) {
            *error = std::string(windowsOnly) + " is for the Windows stub: a Linux program has no icon or version record";
            return false;
        }
    }
    if (!settings.title.empty()) {
        if (!checkText("--title", settings.title, error)) return false;
        // The bound counts UTF-8 bytes, not characters: 85 characters of three bytes each already
        // reach the 255 allowed.
        if (settings.title.size() > kLongestTitle) {
            *error = "--title is longer than " + std::to_string(kLongestTitle) + " bytes";
            return false;
        }
        config->title = settings.title;
    }
    // --product is only checked here; it goes into no field of the configuration.
    if (!settings.product.empty() && !checkText("--product", settings.product, error)) return false;
    if (!settings.folder.empty()) {
        if (!checkText("--dest", settings.folder, error)) return false;
        if (style == PathStyle::posix && settings.folder.find('\\') != std::string::npos) {
            *error = "--dest '" + settings.folder + "' holds a '\\', which the self-extractor cannot keep in a name";
            return false;
        }
        std::string folder;
        std::string detail;
        // The folder is resolved against a fixed base only to test it; the resolved path is
        // discarded, and the configuration keeps the text as given.
        const std::string base = style == PathStyle::windows ? "C:\\x" : "/x";
        if (resolveFolderSetting(settings.folder, style, lookAnything, base, &folder, &detail) !=
            FolderSettingResult::resolved) {
            *error = "--dest '" + settings.folder + "': " + detail;
            return false;
        }
        config->destination = settings.folder;
        // askFolder is set only with a folder; without --dest it keeps the value StubConfig()
        // gives it.
        config->askFolder = !settings.noAsk;
    }
    config->language = settings.english ? StubLanguage::english : StubLanguage::japanese;
    // The program is checked only when --run was given; otherwise programPlace keeps its reset
    // value.
    return !settings.runGiven || checkProgram(settings, style, config, error);
}

bool checkStoredProgram(const StubConfig& config, PathStyle style, const std::vector<WriterInput>& inputs,
                        std::string* error, std::string* note) {
    // A program on the system's path is never an error: a stored file of the same name only earns
    // a note, the first match ending the search.
    if (config.programPlace == ProgramPlace::systemPath) {
        for (const WriterInput& input : inputs) {
            const std::string name = inputNameText(input);
            if (style == PathStyle::windows ? sameNoCase(name, config.program) : name == config.program) {
                *note = "--run '" + config.program + "' is searched for on the system's path where the self-extractor "
                        "runs; the stored file of that name is run as --run ./" + config.program;
                break;
            }
        }
        return true;
    }
    // Past this point only a program below the destination is checked; any other place returns
    // true.
    if (config.programPlace != ProgramPlace::belowDestination) return true;
    const WriterInput* stored = nullptr;
    for (const WriterInput& input : inputs) {
        const std::string name = inputNameText(input);
        // The first stored name equal to the program wins; on Windows letters in either case also
        // match.
        if (name == config.program || (style == PathStyle::windows && sameNoCase(name, config.program))) {
            stored = &input;
            break;
        }
    }
    std::string shown = config.program;
    // On POSIX the error shows the program as the user spelled it, its '\' joins turned back into
    // '/'.
    if (style == PathStyle::posix) {
        for (char& c : shown) c = c == '\\' ? '/' : c;
    }
    if (stored == nullptr) {
        *error = "--run '" + shown + "' names no stored file (stored names begin with the last level of each PATH "
                 "operand)";
        return false;
    }
    // 0100 is the owner's execute bit; Windows stubs skip this check.
    if (style == PathStyle::posix && (stored->permissions & 0100) == 0) {
        *error = "--run '" + shown + "' is not executable by its owner: give it the execute bit (chmod u+x) before "
                 "packing it";
        return false;
    }
    return true;
}

namespace {

std::string programInStyle(const StubConfig& config, PathStyle style) {
    std::string program = config.program;
    // Only a program below the destination is converted; a name for the system's path holds no
    // separator to turn.
    if (style == PathStyle::posix && config.programPlace == ProgramPlace::belowDestination) {
        for (char& c : program) c = c == '\\' ? '/' : c;
    }
    return program;
}

std::string shownWord(const std::string& word) {
    // Quoted when empty or holding a space, so the words of the 'runs' line stay apart; other
    // whitespace does not cause quoting.
    const bool quoted = word.empty() || word.find(' ') != std::string::npos;
    return quoted ? "\"" + visibleText(word) + "\"" : visibleText(word);
}

}  // namespace

std::string describeStubConfig(const StubConfig& config, StubConfigStatus status, PathStyle style) {
    // A damaged or unknown record still gets one line, saying the self-extractor will refuse to
    // run, though none of its settings can be shown.
    if (status == StubConfigStatus::damaged || status == StubConfigStatus::unsupported) {
        return std::string("Self-extractor settings: ") +
               (status == StubConfigStatus::damaged ? "damaged" : "of a layout this qza does not know") +
               " (the self-extractor refuses to run)\n";
    }
    if (status != StubConfigStatus::read) return std::string();
    std::string text = "Self-extractor settings\n";
    if (!config.title.empty()) text += "  title     " + visibleText(config.title) + "\n";
    text += std::string("  language  ") + (config.language == StubLanguage::english ? "English" : "Japanese") + "\n";
    if (!config.destination.empty()) {
        text += "  folder    " + visibleText(config.destination) +
                (config.askFolder ? " (offered at the folder question)\n" : " (restored into without asking)\n");
    }
    if (config.programPlace != ProgramPlace::none) {
        text += "  runs      " + shownWord(programInStyle(config, style));
        for (const std::string& argument : config.programArguments) text += " " + shownWord(argument);
        text += config.programPlace == ProgramPlace::belowDestination ? "\n            (found below the destination"
                                                                      : "\n            (found on the system's path";
        text += "; run in the destination once every file is restored)\n";
    }
    return text;
}

std::string stubConfigJson(const StubConfig& config, StubConfigStatus status, PathStyle style) {
    if (status == StubConfigStatus::damaged || status == StubConfigStatus::unsupported) {
        // The status object takes the place of the settings for a record that cannot be read.
        return std::string("{\"status\": ") + (status == StubConfigStatus::damaged ? "\"damaged\"}" : "\"unknown layout\"}");
    }
    if (status != StubConfigStatus::read) return std::string();
    std::string json = "{\"language\": ";
    // language is always written first, so every later key can start with ", ".
    json += config.language == StubLanguage::english ? "\"en\"" : "\"ja\"";
    if (!config.title.empty()) json += ", \"title\": " + jsonString(config.title);
    if (!config.destination.empty()) {
        json += ", \"folder\": " + jsonString(config.destination) + ", \"ask\": " + (config.askFolder ? "true" : "false");
    }
    if (config.programPlace != ProgramPlace::none) {
        json += ", \"run\": [" + jsonString(programInStyle(config, style));
        for (const std::string& argument : config.programArguments) json += ", " + jsonString(argument);
        json += std::string("], \"runFrom\": ") +
                (config.programPlace == ProgramPlace::belowDestination ? "\"destination\"" : "\"path\"");
    }
    return json + "}";
}
