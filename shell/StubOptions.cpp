// Parsing of the self-extractor's command line.
#include "StubOptions.h"

bool parseStubOptions(const std::vector<std::string>& arguments, StubOptions* options) {
    *options = StubOptions();
    bool modeGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Every option is a dash and one letter; the letter picks it below.
        const char letter = word.size() == 2 && word[0] == '-' ? word[1] : '\0';
        if (letter == 'o') {
            if (options->destination != nullptr || i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return false;
            }
            options->destination = &arguments[++i];
        } else if (letter == 'y' || letter == 'n') {
            const OverwriteChoice choice = letter == 'y' ? OverwriteChoice::yes : OverwriteChoice::no;
            if (options->overwrite != OverwriteChoice::ask && options->overwrite != choice) {
                return false;
            }
            options->overwrite = choice;
        } else if (letter == 'q') {
            options->quiet = true;
        } else if (letter == 't' || letter == 'l' || letter == 'h') {
            const StubMode mode = letter == 't' ? StubMode::test : letter == 'l' ? StubMode::list : StubMode::help;
            if (modeGiven && options->mode != mode) {
                return false;
            }
            modeGiven = true;
            options->mode = mode;
        } else {
            return false;
        }
    }
    return true;
}
