// The self-extractor's command line: what each list of words asks for, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StubOptions.h"

namespace {

// One command-line case and what parseStubOptions should produce. quiet is expected even for
// refused lines.
struct OptionsCase {
    const char* what;
    std::vector<std::string> words;
    bool accepted;
    StubMode mode;
    OverwriteChoice overwrite;
    bool quiet;
    const char* destination;  // nullptr: no -o
};

// The accepted words are -y, -n, -q, -t, -l, -h, -?, --help and /?, and single letters may be
// joined. -o may only come last among joined letters, and it takes the next word whole even if
// that word starts with a dash. Repeating the same letter is fine. Clashing answers or modes, a
// second -o, an empty folder and any other word are refused.
TEST(StubOptions, EachWordSetsItsOptionAndAnythingElseIsRefused) {
    using M = StubMode;
    using O = OverwriteChoice;
    const OptionsCase cases[] = {
        {"no arguments: ask for everything", {}, true, M::extract, O::ask, false, nullptr},
        {"a script's run", {"-o", "out dir", "-y", "-q"}, true, M::extract, O::yes, true, "out dir"},
        {"order does not matter", {"-q", "-y", "-o", "out"}, true, M::extract, O::yes, true, "out"},
        {"answer no", {"-n"}, true, M::extract, O::no, false, nullptr},
        {"the same answer twice", {"-y", "-y"}, true, M::extract, O::yes, false, nullptr},
        {"test", {"-t"}, true, M::test, O::ask, false, nullptr},
        {"list, quietly", {"-l", "-q"}, true, M::list, O::ask, true, nullptr},
        {"usage", {"-h"}, true, M::help, O::ask, false, nullptr},
        {"usage, long", {"--help"}, true, M::help, O::ask, false, nullptr},
        {"usage, Windows style", {"/?"}, true, M::help, O::ask, false, nullptr},
        {"usage, question mark", {"-?"}, true, M::help, O::ask, false, nullptr},
        {"usage, quietly", {"--help", "-q"}, true, M::help, O::ask, true, nullptr},
        {"letters run together", {"-yq"}, true, M::extract, O::yes, true, nullptr},
        {"-o last among letters", {"-yqo", "out"}, true, M::extract, O::yes, true, "out"},
        {"a folder that looks like an option", {"-o", "-y"}, true, M::extract, O::ask, false, "-y"},
        {"a Japanese folder", {"-o", "展開先"}, true, M::extract, O::ask, false, "展開先"},
        // Refused: the caller shows the usage and ends with a failure.
        {"-o without its folder", {"-o"}, false, M::extract, O::ask, false, nullptr},
        {"-o with an empty folder", {"-o", ""}, false, M::extract, O::ask, false, nullptr},
        {"-o twice", {"-o", "a", "-o", "b"}, false, M::extract, O::ask, false, nullptr},
        {"yes and no", {"-y", "-n"}, false, M::extract, O::ask, false, nullptr},
        {"test and list", {"-t", "-l"}, false, M::extract, O::ask, false, nullptr},
        {"list and usage", {"-l", "-h"}, false, M::extract, O::ask, false, nullptr},
        {"an unknown letter", {"-x"}, false, M::extract, O::ask, false, nullptr},
        {"-o not last among letters", {"-oy", "out"}, false, M::extract, O::ask, false, nullptr},
        {"an unknown letter among known ones", {"-yx"}, false, M::extract, O::ask, false, nullptr},
        {"a long option", {"--yes"}, false, M::extract, O::ask, false, nullptr},
        {"a Windows-style option", {"/D=C:\\out"}, false, M::extract, O::ask, false, nullptr},
        {"an operand", {"out"}, false, M::extract, O::ask, false, nullptr},
        {"a lone dash", {"-"}, false, M::extract, O::ask, false, nullptr},
        {"an empty word", {""}, false, M::extract, O::ask, false, nullptr},
        {"a capital letter", {"-Y"}, false, M::extract, O::ask, false, nullptr},
        // Refused but quiet: a silent install must not wait on a usage box.
        {"an unknown option, then -q", {"-x", "-q"}, false, M::extract, O::ask, true, nullptr},
        {"-q joined to an unknown letter", {"-qZ"}, false, M::extract, O::ask, true, nullptr},
        {"usage and list, quietly", {"--help", "-l", "-q"}, false, M::extract, O::ask, true, nullptr},
    };
    for (const OptionsCase& c : cases) {
        StubOptions options;
        // This is the two-argument form. ASSERT stops at the first wrong verdict, since the later
        // fields would not mean anything.
        ASSERT_EQ(parseStubOptions(c.words, &options), c.accepted) << c.what;
        // quiet is checked before the accepted test because -q still counts on a refused line,
        // even after the word that refused it.
        EXPECT_EQ(options.quiet, c.quiet) << c.what;
        if (!c.accepted) {
            continue;
        }
        EXPECT_EQ(options.mode, c.mode) << c.what;
        EXPECT_EQ(options.overwrite, c.overwrite) << c.what;
        EXPECT_EQ(options.quiet, c.quiet) << c.what;
        if (c.destination == nullptr) {
            // destination is compared with nullptr. It is dereferenced only after the assert below
            // proves it is set.
            EXPECT_EQ(options.destination, nullptr) << c.what;
        } else {
            ASSERT_NE(options.destination, nullptr) << c.what;
            EXPECT_EQ(*options.destination, c.destination) << c.what;
        }
    }
}

// A second parse into the same object, with no words, must put every field back to its default.
// Results are never merged with the earlier parse.
TEST(StubOptions, EachParseStartsFromTheDefaults) {
    const std::vector<std::string> first = {"-o", "out", "-y", "-q", "-t"};
    StubOptions options;
    ASSERT_TRUE(parseStubOptions(first, &options));
    // The {} words select the two-argument form, which takes no program words.
    ASSERT_TRUE(parseStubOptions({}, &options));
    EXPECT_EQ(options.mode, StubMode::extract);
    EXPECT_EQ(options.overwrite, OverwriteChoice::ask);
    EXPECT_FALSE(options.quiet);
    EXPECT_EQ(options.destination, nullptr);
}

// One case for the form that is told a program runs. skipProgram comes from -x, and
// programArguments holds the words after the first "--".
struct ProgramCase {
    const char* what;
    std::vector<std::string> words;
    bool accepted;
    bool skipProgram;
    std::vector<std::string> programArguments;
    bool quiet;
};

// A self-extractor that runs a program after restoring also takes -x and the words after "--";
// one that runs none refuses both, as it always has.
TEST(StubOptions, ProgramWordsOnlyWhereAProgramRuns) {
    // The first "--" ends the options, and every word after it passes through unchanged, including
    // later "--", -q and empty words. -o takes a "--" as its folder, so in {"-o", "--", "--", "x"}
    // only the second "--" separates.
    const ProgramCase withProgram[] = {
        {"no arguments", {}, true, false, {}, false},
        {"-x", {"-x"}, true, true, {}, false},
        {"-x joined", {"-yqx"}, true, true, {}, true},
        {"arguments after --", {"-y", "--", "/S", "two words"}, true, false, {"/S", "two words"}, false},
        {"options after -- are the program's", {"--", "-q", "-x", "--", "-o"}, true, false, {"-q", "-x", "--", "-o"}, false},
        {"-- with nothing after it", {"-q", "--"}, true, false, {}, true},
        {"an empty argument", {"--", ""}, true, false, {""}, false},
        {"-o and its folder, then arguments", {"-o", "--", "--", "x"}, true, false, {"x"}, false},
        {"a bad option before --", {"-Z", "--", "-q"}, false, false, {}, false},
    };
    for (const ProgramCase& c : withProgram) {
        StubOptions options;
        ASSERT_EQ(parseStubOptions(c.words, true, &options), c.accepted) << c.what;
        EXPECT_EQ(options.quiet, c.quiet) << c.what;
        if (!c.accepted) continue;
        EXPECT_EQ(options.skipProgram, c.skipProgram) << c.what;
        EXPECT_EQ(options.programArguments, c.programArguments) << c.what;
    }
    // When no program runs, -x, a joined -qx and any "--" are all refused. The refused parse
    // leaves skipProgram false and programArguments empty.
    const std::vector<std::vector<std::string>> refusedWithout = {{"-x"}, {"-qx"}, {"--"}, {"--", "/S"}, {"-y", "--"}};
    for (const std::vector<std::string>& words : refusedWithout) {
        StubOptions options;
        // words[0] identifies the case in the message.
        EXPECT_FALSE(parseStubOptions(words, false, &options)) << words[0];
        EXPECT_FALSE(options.skipProgram);
        EXPECT_TRUE(options.programArguments.empty());
    }
}

}  // namespace
