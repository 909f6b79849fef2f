// Parsing of the self-extractor's command line.
#include "StubOptions.h"

namespace {

// Collects the state of one parse: the record being filled, whether -x is allowed, and whether a
// mode was given. Once refuse clears good_, it stays false, but later words still fill the record,
// so a -q after a bad word still takes effect.
class Parser {
public:
    Parser(StubOptions* options, bool programToRun) : options_(options), programToRun_(programToRun) {}

    bool good() const { return good_; }
    void refuse() { good_ = false; }

    // The first mode given wins. Repeating the same one (-t -t) is accepted; a different one (-t
    // -l) refuses and keeps the first.
    void setMode(StubMode mode) {
        if (modeGiven_ && options_->mode != mode) {
            refuse();
            return;
        }
        modeGiven_ = true;
        options_->mode = mode;
    }

    // "ask" here means no choice given yet, so -y -y is accepted, while -y -n refuses and keeps
    // yes.
    void setOverwrite(OverwriteChoice choice) {
        if (options_->overwrite != OverwriteChoice::ask && options_->overwrite != choice) {
            refuse();
            return;
        }
        options_->overwrite = choice;
    }

    // One letter of a word of options; false for a letter that names none.
    bool takeLetter(char letter) {
        switch (letter) {
        case 'y': setOverwrite(OverwriteChoice::yes); return true;
        case 'n': setOverwrite(OverwriteChoice::no); return true;
        case 'q': options_->quiet = true; return true;
        case 't': setMode(StubMode::test); return true;
        case 'l': setMode(StubMode::list); return true;
        case 'h': case '?': setMode(StubMode::help); return true;
        // Without programToRun, skipProgram stays false and the false return makes the caller
        // refuse -x.
        case 'x': options_->skipProgram = programToRun_; return programToRun_;
        default: return false;
        }
    }

private:
    StubOptions* options_;
    bool programToRun_;
    bool good_ = true;
    bool modeGiven_ = false;
};

}  // namespace

bool parseStubOptions(const std::vector<std::string>& arguments, bool programToRun, StubOptions* options) {
    *options = StubOptions();
    Parser parser(options, programToRun);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Without programToRun, "--" falls through to the dash check below and is refused there.
        if (word == "--" && programToRun) {
            options->programArguments.assign(arguments.begin() + std::ptrdiff_t(i) + 1, arguments.end());
            break;
        }
        if (word == "--help" || word == "/?") {
            parser.setMode(StubMode::help);
            continue;
        }
        // Refuses an empty word, a lone "-", words without a leading dash and every "--word". "-?"
        // passes here and reaches takeLetter.
        if (word.size() < 2 || word[0] != '-' || word[1] == '-') {
            parser.refuse();
            continue;
        }
        for (size_t k = 1; k < word.size(); ++k) {
            if (word[k] != 'o') {
                if (!parser.takeLetter(word[k])) parser.refuse();
                continue;
            }
            // -o takes the next word as its folder, so it must end its own word.
            if (k + 1 != word.size() || options->destination != nullptr || i + 1 >= arguments.size() ||
                arguments[i + 1].empty()) {
                parser.refuse();
                // The word after a misplaced -o is not consumed, so it is read as a word of its
                // own next. In "-oq dir", -o is refused, q is taken and "dir" is refused.
                continue;
            }
            // Advancing i consumes the folder word, so the outer loop skips it. With {"-qo",
            // "out"}, q is taken, o is last in its word, i becomes 1 and parsing ends.
            options->destination = &arguments[++i];
        }
    }
    return parser.good();
}
