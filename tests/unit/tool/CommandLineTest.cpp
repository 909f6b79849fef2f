// Parsing of the qza command line: accepted forms, per-verb option sets, and refusals.
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

// One refused line: the argument words and a piece of text the error must contain.
struct Refusal {
    std::vector<std::string> arguments;
    const char* errorPart;  // a piece of the expected reason
};

// With no options, create gets format 1, level 6, threads 0, no store, no encryption and kind
// order. The second parse gives every create option, using both the "--name=value" and the "--name
// value" forms.
TEST(CommandLine, CreateDefaultsAndEveryOption) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"create", "a.qza", "dir", "file"}, &line, &error)) << error;
    EXPECT_EQ(line.verb, Verb::create);
    EXPECT_EQ(line.archive, "a.qza");
    EXPECT_EQ(line.paths, (std::vector<std::string>{"dir", "file"}));
    EXPECT_EQ(line.formatVersion, 1);
    EXPECT_FALSE(line.store);
    EXPECT_FALSE(line.encryptHeader);
    EXPECT_FALSE(line.encryptData);
    // 0 means the thread count was not given. An explicit --threads 0 is refused under Refusals.
    EXPECT_EQ(line.threads, 0);
    EXPECT_EQ(line.level, 6);
    EXPECT_FALSE(line.pathOrder);

    ASSERT_TRUE(parseCommandLine({"create", "--format", "0", "--store", "--encrypt-header", "--encrypt-data",
                                  "--password-file=pw", "--threads", "4", "a.qza", "x"},
                                 &line, &error))
        << error;
    EXPECT_EQ(line.formatVersion, 0);
    EXPECT_TRUE(line.store);
    EXPECT_TRUE(line.encryptHeader);
    EXPECT_TRUE(line.encryptData);
    EXPECT_EQ(line.passwordFile, "pw");
    EXPECT_EQ(line.threads, 4);
}

// "-1" to "-9" set the level of create and sfx, the last one counting; --order picks the order.
TEST(CommandLine, LevelsAndOrder) {
    CommandLine line;
    std::string error;
    // Each of -1 to -9 is taken as a level. -0 and -10 are refused as unknown options under
    // Refusals.
    for (int level = 1; level <= 9; ++level) {
        const std::string option = "-" + std::to_string(level);
        ASSERT_TRUE(parseCommandLine({"create", option, "a.qza", "x"}, &line, &error)) << error;
        EXPECT_EQ(line.level, level);
    }
    // The last level wins: -9 and then -2 leaves 2. --order path sets pathOrder for sfx as well.
    ASSERT_TRUE(parseCommandLine({"sfx", "-9", "--order", "path", "-2", "out.exe", "x"}, &line, &error)) << error;
    EXPECT_EQ(line.level, 2);
    EXPECT_TRUE(line.pathOrder);
    // A later --order=kind puts pathOrder back to false.
    ASSERT_TRUE(parseCommandLine({"create", "--order=path", "--order=kind", "a.qza", "x"}, &line, &error)) << error;
    EXPECT_FALSE(line.pathOrder);
}

TEST(CommandLine, ExtractOptionsAndOptionsAfterOperands) {
    CommandLine line;
    std::string error;
    // Options are still read after the archive operand. --offset accepts hex with 0x.
    ASSERT_TRUE(parseCommandLine({"extract", "a.qza", "-C", "out", "--skip-existing", "--offset", "0x16000"}, &line,
                                 &error))
        << error;
    EXPECT_EQ(line.verb, Verb::extract);
    EXPECT_EQ(line.destination, "out");
    EXPECT_EQ(line.existing, ExistingFiles::skip);
    EXPECT_TRUE(line.offsetGiven);
    EXPECT_EQ(line.offset, 0x16000);

    // --overwrite may be repeated. Parsing into the reused line clears offsetGiven, so nothing
    // carries over from the earlier parse.
    ASSERT_TRUE(parseCommandLine({"extract", "--overwrite", "--overwrite", "a.qza"}, &line, &error)) << error;
    EXPECT_EQ(line.existing, ExistingFiles::overwrite);
    EXPECT_FALSE(line.offsetGiven);
}

TEST(CommandLine, SelectionOperandsAndRepeatedExcludes) {
    CommandLine line;
    std::string error;
    // For extract, words after the archive are the selection. --exclude takes exactly one value,
    // so "*.md" after "--exclude *.bak" goes to the selection, and excludes collect in the order
    // given.
    ASSERT_TRUE(parseCommandLine({"extract", "a.qza", "sub/a.txt", "--exclude", "*.bak", "*.md", "--exclude=.git"},
                                 &line, &error))
        << error;
    EXPECT_EQ(line.archive, "a.qza");
    EXPECT_EQ(line.selection, (std::vector<std::string>{"sub/a.txt", "*.md"}));
    EXPECT_EQ(line.excludes, (std::vector<std::string>{"*.bak", ".git"}));
    // The new parse starts the exclude list afresh. create keeps no selection; its later words are
    // paths.
    ASSERT_TRUE(parseCommandLine({"create", "--exclude", "*.o", "a.qza", "src"}, &line, &error)) << error;
    EXPECT_EQ(line.excludes, std::vector<std::string>{"*.o"});
    EXPECT_TRUE(line.selection.empty());
}

TEST(CommandLine, DoubleDashMakesOperandsOfDashNames) {
    CommandLine line;
    std::string error;
    // After "--", the first word becomes the archive even though it starts with a dash, and
    // "--store" is a path, not the store flag.
    ASSERT_TRUE(parseCommandLine({"create", "--", "-a.qza", "--store"}, &line, &error)) << error;
    EXPECT_EQ(line.archive, "-a.qza");
    EXPECT_EQ(line.paths, std::vector<std::string>{"--store"});
    EXPECT_FALSE(line.store);
}

TEST(CommandLine, SfxStubChoice) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"sfx", "out.exe", "dir"}, &line, &error)) << error;
    // With no --stub, sfx uses "windows".
    EXPECT_EQ(line.stub, "windows");
    ASSERT_TRUE(parseCommandLine({"sfx", "--stub", "linux", "--format", "0", "out", "dir"}, &line, &error)) << error;
    EXPECT_EQ(line.stub, "linux");
    EXPECT_EQ(line.formatVersion, 0);
}

TEST(CommandLine, HelpAfterAVerbNamesTheVerb) {
    const struct {
        std::vector<std::string> arguments;
        Verb helpVerb;
    } cases[] = {
        {{"help"}, Verb::none},
        {{"sfx", "--help"}, Verb::sfx},
        // Anywhere among the options, even after operands or options that would be refused later.
        {{"sfx", "out.exe", "dir", "-h"}, Verb::sfx},
        {{"sfx", "--stub", "linux", "--help", "--bogus"}, Verb::sfx},
        {{"extract", "--help"}, Verb::extract},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        // Any -h or --help before "--" turns the line into help for its verb. No operand or option
        // around it is judged.
        ASSERT_TRUE(parseCommandLine(c.arguments, &line, &error)) << c.arguments.back() << ": " << error;
        EXPECT_EQ(line.verb, Verb::help);
        EXPECT_EQ(line.helpVerb, c.helpVerb);
    }
    // Each verb's help names its own options: sfx also the self-extractor's command line.
    EXPECT_NE(verbHelpText(Verb::sfx).find("-o DIR"), std::string::npos);
    EXPECT_NE(verbHelpText(Verb::create).find("--order kind|path"), std::string::npos);
    EXPECT_NE(verbHelpText(Verb::extract).find("--keep-broken"), std::string::npos);
    EXPECT_EQ(verbHelpText(Verb::extract).find("-o DIR"), std::string::npos);
    // After "--" it is an operand like any other.
    CommandLine line;
    std::string error;
    // "--help" after "--" is an ordinary path for create.
    ASSERT_TRUE(parseCommandLine({"create", "a.qza", "--", "--help"}, &line, &error)) << error;
    EXPECT_EQ(line.paths, std::vector<std::string>{"--help"});
}

// --offset takes decimal or 0x hex up to 2147483647. One more, a negative, trailing letters, an
// empty text, a bare "0x" and a number too long to hold are all refused, each with an error naming
// --offset.
TEST(CommandLine, OffsetLimits) {
    const struct {
        const char* text;
        bool accepted;
        int32_t value;
    } cases[] = {
        {"0", true, 0},          {"2147483647", true, 0x7FFFFFFF}, {"2147483648", false, 0},
        {"0x7FFFFFFF", true, 0x7FFFFFFF}, {"0x80000000", false, 0}, {"-1", false, 0},
        {"12a", false, 0},       {"", false, 0},                   {"0x", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        // list is used because it accepts --offset.
        bool accepted = parseCommandLine({"list", "--offset", c.text, "a.qza"}, &line, &error);
        EXPECT_EQ(accepted, c.accepted) << "offset '" << c.text << "'";
        if (accepted) EXPECT_EQ(line.offset, c.value) << c.text;
        else EXPECT_NE(error.find("--offset"), std::string::npos) << error;
    }
}

TEST(CommandLine, Refusals) {
    // Each refusal's error must contain its phrase. Options are checked per verb ("not an option
    // of 'X'"), and so are clashing pairs, values out of range, missing values, and values given
    // to flags. --format 2 is refused, as are --threads 0 and 257.
    const Refusal cases[] = {
        {{}, "no command"},
        {{"frobnicate", "a"}, "unknown command"},
        {{"list"}, "needs an archive"},
        {{"list", "--exclude", "", "a"}, "--exclude needs"},
        {{"test", "--json", "a"}, "not an option of 'test'"},
        {{"extract", "-q", "--verbose", "a"}, "exclude each other"},
        {{"create", "a.qza"}, "at least one"},
        {{"list", "--store", "a"}, "not an option of 'list'"},
        {{"test", "-C", "d", "a"}, "not an option of 'test'"},
        {{"create", "--offset", "5", "a", "b"}, "not an option of 'create'"},
        {{"create", "--stub", "linux", "a", "b"}, "not an option of 'create'"},
        {{"extract", "--password", "secret", "a"}, "not an option"},
        {{"extract", "--overwrite", "--skip-existing", "a"}, "exclude each other"},
        {{"create", "--format", "2", "a", "b"}, "--format"},
        {{"create", "--threads", "0", "a", "b"}, "--threads"},
        {{"create", "--threads", "257", "a", "b"}, "--threads"},
        {{"create", "a", "b", "--threads"}, "needs a value"},
        {{"create", "--store=yes", "a", "b"}, "takes no value"},
        {{"extract", "-C", "", "a"}, "-C needs"},
        {{"create", "-0", "a", "b"}, "not an option of 'create'"},
        {{"create", "-10", "a", "b"}, "not an option of 'create'"},
        {{"extract", "-9", "a"}, "not an option of 'extract'"},
        {{"create", "--order", "size", "a", "b"}, "--order takes kind or path"},
    };
    for (const Refusal& c : cases) {
        CommandLine line;
        std::string error;
        std::string shown;
        // Each word is bracketed so empty words show in the failure message.
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        EXPECT_FALSE(parseCommandLine(c.arguments, &line, &error)) << shown;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << shown << " -> " << error;
    }
}

// Help comes as "help", "help VERB", "--help" or "-h", and version as "--version". helpVerb is
// none for general help.
TEST(CommandLine, HelpAndVersionForms) {
    const struct {
        std::vector<std::string> arguments;
        Verb verb;
        Verb helpVerb;
    } cases[] = {
        {{"help"}, Verb::help, Verb::none},
        {{"--help"}, Verb::help, Verb::none},
        {{"-h"}, Verb::help, Verb::none},
        {{"help", "create"}, Verb::help, Verb::create},
        {{"create", "--help"}, Verb::help, Verb::create},
        // Asked for help, the rest of the line is not judged.
        {{"extract", "--bogus", "-h"}, Verb::help, Verb::extract},
        {{"sfx", "x", "--help", "--stub"}, Verb::help, Verb::sfx},
        {{"--version"}, Verb::version, Verb::none},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        ASSERT_TRUE(parseCommandLine(c.arguments, &line, &error)) << shown << ": " << error;
        EXPECT_EQ(line.verb, c.verb) << shown;
        EXPECT_EQ(line.helpVerb, c.helpVerb) << shown;
    }
    // After "--" it is an operand.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"create", "a.qza", "--", "--help"}, &line, &error)) << error;
    EXPECT_EQ(line.verb, Verb::create);
    EXPECT_EQ(line.paths, std::vector<std::string>{"--help"});
    // "help" followed by an unknown verb is refused.
    EXPECT_FALSE(parseCommandLine({"help", "frobnicate"}, &line, &error));
}

// Each verb's help starts with "usage: qza " and the verb's name, and names every option that verb
// takes.
TEST(CommandLine, VerbHelpNamesEveryOptionTheVerbTakes) {
    const struct {
        Verb verb;
        std::vector<std::string> options;
    } cases[] = {
        {Verb::list, {"--offset", "--password-file", "--exclude", "--json", "-q", "-v"}},
        {Verb::test, {"--offset", "--password-file", "--threads"}},
        {Verb::extract, {"-C DIR", "--overwrite", "--skip-existing", "--offset", "--password-file", "--threads"}},
        {Verb::create, {"--format", "--store", "--encrypt-header", "--encrypt-data", "--password-file", "--threads",
                        "not encryption"}},
        {Verb::sfx, {"--stub", "--format", "--encrypt-data", "--no-follow", "--exclude", "-q", "not encryption"}},
    };
    for (const auto& c : cases) {
        const std::string text = verbHelpText(c.verb);
        // rfind with position 0 can only match at the start, so this checks that the text starts
        // with the usage line.
        EXPECT_EQ(text.rfind(std::string("usage: qza ") + verbName(c.verb), 0), 0u) << text;
        for (const std::string& option : c.options) {
            EXPECT_NE(text.find(option), std::string::npos) << verbName(c.verb) << " lacks " << option;
        }
    }
}

// The settings of a self-extractor made for a product: sfx alone takes them, --run-arg in order
// and as given (dashes too), and each refusal says why.
TEST(CommandLine, SfxProductSettings) {
    // The product settings are accepted together. --run-arg values keep their order and their
    // leading dashes, and "--run-arg=" adds an empty argument.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"sfx", "--title", "Product", "--icon", "p.ico", "--product", "P",
                                  "--product-version", "1.2.3.4", "--dest", "%TEMP%\\P", "--no-ask", "--lang", "en",
                                  "--run", "p/setup.exe", "--run-arg", "/S", "--run-arg", "--silent", "--run-arg=",
                                  "out.exe", "p"},
                                 &line, &error))
        << error;
    EXPECT_EQ(line.sfx.title, "Product");
    EXPECT_EQ(line.sfx.icon, "p.ico");
    EXPECT_EQ(line.sfx.product, "P");
    EXPECT_EQ(line.sfx.productVersion, "1.2.3.4");
    EXPECT_EQ(line.sfx.folder, "%TEMP%\\P");
    EXPECT_TRUE(line.sfx.noAsk);
    // --lang en sets english, and --lang ja leaves it false.
    EXPECT_TRUE(line.sfx.english);
    EXPECT_TRUE(line.sfx.runGiven);
    EXPECT_EQ(line.sfx.run, "p/setup.exe");
    EXPECT_EQ(line.sfx.runArguments, (std::vector<std::string>{"/S", "--silent", ""}));
    EXPECT_EQ(line.paths, std::vector<std::string>{"p"});
    ASSERT_TRUE(parseCommandLine({"sfx", "out.exe", "p"}, &line, &error));
    // sfx.any() is false when no product setting was given; the reused line keeps none from the
    // earlier parse.
    EXPECT_FALSE(line.sfx.any());
    ASSERT_TRUE(parseCommandLine({"sfx", "--lang", "ja", "out.exe", "p"}, &line, &error));
    EXPECT_FALSE(line.sfx.english);

    // --no-ask needs --dest and --run-arg needs --run. --run and --title may each be given once,
    // and --run needs a program. --product-version takes one to four dot-separated decimal
    // numbers: 65536, hex, empty parts and a trailing dot are refused.
    const Refusal refusals[] = {
        {{"create", "--title", "x", "a.qza", "p"}, "'--title' is not an option of 'create'"},
        {{"sfx", "--lang", "fr", "o", "p"}, "--lang takes ja or en, not 'fr'"},
        {{"sfx", "--no-ask", "o", "p"}, "--no-ask needs --dest"},
        {{"sfx", "--run-arg", "/S", "o", "p"}, "--run-arg needs --run"},
        {{"sfx", "--run", "a", "--run", "b", "o", "p"}, "--run may be given once"},
        {{"sfx", "--run", "", "o", "p"}, "--run needs a program"},
        {{"sfx", "--title", "a", "--title", "b", "o", "p"}, "--title may be given once"},
        {{"sfx", "--dest=", "o", "p"}, "--dest needs a value"},
        {{"sfx", "--product-version", "1.2.3.4.5", "o", "p"}, "--product-version takes one to four numbers"},
        {{"sfx", "--product-version", "1..2", "o", "p"}, "--product-version takes"},
        {{"sfx", "--product-version", "65536", "o", "p"}, "--product-version takes"},
        {{"sfx", "--product-version", "0x10", "o", "p"}, "--product-version takes"},
        {{"sfx", "--product-version", "1.", "o", "p"}, "--product-version takes"},
        {{"sfx", "--run"}, "--run needs a value"},
    };
    for (const Refusal& r : refusals) {
        // line and error are reused for every refusal, so each parse must set error afresh.
        EXPECT_FALSE(parseCommandLine(r.arguments, &line, &error)) << r.errorPart;
        EXPECT_NE(error.find(r.errorPart), std::string::npos) << error;
    }
}

// usageHint reads the verb left in the line by a failed parse. A known verb points to its own
// help, and an unknown verb points to the general help.
TEST(CommandLine, UsageErrorHintNamesTheVerb) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine({"create", "--frob", "a", "b"}, &line, &error));
    EXPECT_EQ(usageHint(line), "see 'qza create --help'");
    EXPECT_FALSE(parseCommandLine({"frobnicate"}, &line, &error));
    EXPECT_EQ(usageHint(line), "see 'qza --help'");
}

}  // namespace
