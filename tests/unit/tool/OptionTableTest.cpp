// The option table against what the parser finds and what the help shows.
#include "OptionTable.h"

#include <gtest/gtest.h>

namespace {

const Verb kVerbs[] = {Verb::list, Verb::test, Verb::extract, Verb::create, Verb::sfx};

TEST(OptionTable, EachSpellingFindsItsOwnRowForEachOfItsVerbs) {
    for (const OptionSpec& option : optionTable()) {
        ASSERT_FALSE(optionSpellings(option).empty());
        for (Verb verb : kVerbs) {
            for (const std::string& spelling : optionSpellings(option)) {
                const OptionSpec* found = findOption(verb, spelling);
                if (option.verbs & verbBit(verb)) {
                    // Two rows of one verb with one spelling would leave the second unreachable.
                    EXPECT_EQ(found, &option) << spelling << " for " << verbName(verb);
                } else if (found != nullptr) {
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
            EXPECT_NE(verbHelpText(verb).find("\n  " + optionLabel(option) + "  "), std::string::npos)
                << optionLabel(option) << " in the help of " << verbName(verb);
        }
    }
}

TEST(OptionTable, HelpLinesStartTheirTextAtOneColumn) {
    EXPECT_EQ(optionHelpLines(Verb::test, OptionGroup::command),
              "  --exclude PATTERN   leave out the files PATTERN chooses (may be given again)\n"
              "  --offset N          the archive starts at byte N of the file (default: found by itself)\n"
              "  --password-file F   the password: F's bytes less one final line feed\n"
              "  --threads N         decode on up to N threads\n"
              "  -q, --quiet         errors only: no progress, warnings or summary\n"
              "  -v, --verbose       each file's name as it is handled\n");
    const std::string product = optionHelpLines(Verb::sfx, OptionGroup::product);
    EXPECT_NE(product.find("  --product-version N.N[.N[.N]]  Windows: the version"), std::string::npos);
    EXPECT_NE(product.find("record (default: --title,\n                      which also"), std::string::npos);
    EXPECT_EQ(optionHelpLines(Verb::list, OptionGroup::product), "");
}

}  // namespace
