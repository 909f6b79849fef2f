// The option table against everything that names options: the parser's lookup, the help, the
// manual page and the bash completion (both read from tool/data, as installed).
#include "OptionTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The verbs the table-wide checks walk; the completion test expects exactly one completion line
// for each.
const Verb kVerbs[] = {Verb::list, Verb::test, Verb::extract, Verb::create, Verb::sfx};

std::string dataFile(const std::string& name) {
    // QZA_SOURCE_DIR from the environment wins over the built-in fallback directory.
    const char* root = std::getenv("QZA_SOURCE_DIR");
    std::ifstream file(std::string(root != nullptr ? root : QZA_SOURCE_DIR_FALLBACK) + "/tool/data/" + name);
    // A missing file records a failure but still returns empty text, so the comparing test fails
    // as well.
    if (!file) ADD_FAILURE() << "cannot read tool/data/" << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whitespace-separated words as a set, so order and repeats in the script do not matter.
std::set<std::string> splitWords(const std::string& text) {
    std::istringstream words(text);
    std::set<std::string> result;
    for (std::string word; words >> word;) result.insert(word);
    return result;
}

// Every spelling of every option `verb` takes, and those asking for help.
std::set<std::string> tableSpellings(Verb verb) {
    // The help spellings start the set, since every verb accepts them without any table row.
    std::set<std::string> spellings(std::begin(kHelpSpellings), std::end(kHelpSpellings));
    for (const OptionSpec& option : optionTable()) {
        // verbs is a bit mask; rows without this verb's bit are skipped.
        if ((option.verbs & verbBit(verb)) == 0) continue;
        for (const std::string& spelling : optionSpellings(option)) spellings.insert(spelling);
    }
    return spellings;
}

// This is the union over all verbs, which the manual page must match because its one OPTIONS
// section covers every verb.
std::set<std::string> tableSpellings() {
    std::set<std::string> spellings;
    for (Verb verb : kVerbs) {
        const std::set<std::string> ofVerb = tableSpellings(verb);
        spellings.insert(ofVerb.begin(), ofVerb.end());
    }
    return spellings;
}

std::set<std::string> valueSpellings() {
    std::set<std::string> spellings;
    for (const OptionSpec& option : optionTable()) {
        // Only rows with a value name take a value, and each of their spellings must be completed
        // as followed by a value.
        if (option.valueName == nullptr) continue;
        for (const std::string& spelling : optionSpellings(option)) spellings.insert(spelling);
    }
    return spellings;
}

// The options the manual page's OPTIONS section names in its tags (the line after each .TP), with
// roff's escapes undone; "-1 .. -9" stands for each level.
std::set<std::string> manualPageSpellings(const std::string& page) {
    // The section runs from the OPTIONS heading to the next .SH heading. When none follows, end is
    // npos and substr stops at the page's end.
    const size_t start = page.find("\n.SH OPTIONS\n");
    const size_t end = page.find("\n.SH ", start + 1);
    EXPECT_NE(start, std::string::npos);
    std::istringstream lines(page.substr(start, end - start));
    std::set<std::string> spellings;
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (!tag) {
            // Only the line right after a .TP is a tag; the other lines of the section are body
            // text.
            tag = line == ".TP";
            continue;
        }
        tag = false;
        // Font escapes such as \fB and \fP go first, leaving the option names bare.
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        // The range written as -1 " .. " -9 expands into the nine levels, so each is compared with
        // the table.
        line = std::regex_replace(line, std::regex(R"(-1 " \.\. " -9)"), "-1 -2 -3 -4 -5 -6 -7 -8 -9");
        // A spelling counts only at the line's start or after whitespace or a quote, so a hyphen
        // inside another word is not taken for an option. Group 2 is the spelling itself.
        const std::regex option(R"((^|[\s"])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
        for (std::sregex_iterator at(line.begin(), line.end(), option), done; at != done; ++at) {
            spellings.insert((*at)[2]);
        }
    }
    return spellings;
}

// The completion's option words for each command, from _qza_options with $every filled in.
std::map<std::string, std::set<std::string>> completionOptions(const std::string& script) {
    std::smatch every;
    // every[1] is the text that replaces $every in each command's line.
    EXPECT_TRUE(std::regex_search(script, every, std::regex(R"re(local every="([^"]*)")re")));
    std::map<std::string, std::set<std::string>> options;
    // This matches lines like list) echo "..." ;; where group 1 is the command and group 2 its
    // quoted words.
    const std::regex verbLine(R"re(\n\s*([a-z]+)\) echo "([^"]*)" ;;)re");
    for (std::sregex_iterator at(script.begin(), script.end(), verbLine), done; at != done; ++at) {
        const std::string words = std::regex_replace((*at)[2].str(), std::regex(R"(\$every)"), every[1].str());
        // A command that appears twice keeps only the words of its last line.
        options[(*at)[1]] = splitWords(words);
    }
    return options;
}

// The patterns of the completion's `case $prev in`: the options whose value it completes.
std::set<std::string> completionValueOptions(const std::string& script) {
    const size_t start = script.find("case $prev in");
    // The block ends at the first esac after the case, so patterns of later case statements are
    // not read.
    const size_t end = script.find("esac", start);
    EXPECT_NE(start, std::string::npos);
    const std::string block = script.substr(start, end - start);
    std::set<std::string> spellings;
    // Each line whose first word ends in ')' is a pattern, and each alternative joined by '|'
    // names one option.
    const std::regex patterns(R"(\n\s*([^\s)]+)\))");
    for (std::sregex_iterator at(block.begin(), block.end(), patterns), done; at != done; ++at) {
        std::istringstream names((*at)[1].str());
        for (std::string name; std::getline(names, name, '|');) spellings.insert(name);
    }
    return spellings;
}

TEST(OptionTable, EachSpellingFindsItsOwnRowForEachOfItsVerbs) {
    for (const OptionSpec& option : optionTable()) {
        ASSERT_FALSE(optionSpellings(option).empty());
        for (Verb verb : kVerbs) {
            for (const std::string& spelling : optionSpellings(option)) {
                const OptionSpec* found = findOption(verb, spelling);
                // A row of this verb must be found through every one of its spellings.
                if (option.verbs & verbBit(verb)) {
                    // Two rows of one verb with one spelling would leave the second unreachable.
                    EXPECT_EQ(found, &option) << spelling << " for " << verbName(verb);
                } else if (found != nullptr) {
                    // For a verb the row does not take, a lookup may find another row with the
                    // same spelling, but never this one.
                    EXPECT_NE(found, &option) << spelling << " for " << verbName(verb);
                }
            }
        }
    }
}

TEST(OptionTable, EachVerbsHelpShowsEveryOptionItTakes) {
    for (const OptionSpec& option : optionTable()) {
        for (Verb verb : kVerbs) {
            if ((option.verbs & verbBit(verb)) == 0) continue;
            // The label must stand at a line's start after two spaces and be followed by two
            // spaces, so a label that is only a prefix of another cannot pass for it.
            EXPECT_NE(verbHelpText(verb).find("\n  " + optionLabel(option) + "  "), std::string::npos)
                << optionLabel(option) << " in the help of " << verbName(verb);
        }
    }
}

TEST(OptionTable, HelpLinesStartTheirTextAtOneColumn) {
    // Text starts at column 22. For example, "  --exclude PATTERN" is 2 + 17 = 19 characters,
    // followed by 3 spaces.
    EXPECT_EQ(optionHelpLines(Verb::test, OptionGroup::command),
              "  --exclude PATTERN   leave out the files PATTERN chooses (may be given again)\n"
              "  --offset N          the archive starts at byte N of the file (default: found by itself)\n"
              "  --password-file F   the password: F's bytes less one final line feed\n"
              "  --threads N         decode on up to N threads\n"
              "  -q, --quiet         errors only: no progress, warnings or summary\n"
              "  -v, --verbose       each file's name as it is handled\n");
    const std::string product = optionHelpLines(Verb::sfx, OptionGroup::product);
    // A label longer than the column gets two spaces before its text, and wrapped lines continue
    // indented by 22 spaces.
    EXPECT_NE(product.find("  --product-version N.N[.N[.N]]  Windows: the version"), std::string::npos);
    EXPECT_NE(product.find("record (default: --title,\n                      which also"), std::string::npos);
    // A verb with no option in a group gets an empty string.
    EXPECT_EQ(optionHelpLines(Verb::list, OptionGroup::product), "");
}

TEST(OptionTable, ManualPageDocumentsExactlyTheTablesOptions) {
    // The match must be exact: a table option the page omits fails, and so does a page option that
    // no verb takes.
    EXPECT_EQ(manualPageSpellings(dataFile("qza.1")), tableSpellings());
}

TEST(OptionTable, CompletionOffersEachCommandExactlyItsOptions) {
    const std::map<std::string, std::set<std::string>> offered = completionOptions(dataFile("qza.bash-completion"));
    // No extra command lines are allowed: one per verb.
    EXPECT_EQ(offered.size(), std::size(kVerbs));
    for (Verb verb : kVerbs) {
        const auto found = offered.find(verbName(verb));
        ASSERT_NE(found, offered.end()) << verbName(verb);
        EXPECT_EQ(found->second, tableSpellings(verb)) << verbName(verb);
    }
}

TEST(OptionTable, CompletionTreatsTheWordAfterEachValueOptionAsItsValue) {
    // Both directions must match: every value option is a pattern, and every pattern is a value
    // option.
    EXPECT_EQ(completionValueOptions(dataFile("qza.bash-completion")), valueSpellings());
}

}  // namespace
