// The command line handed to a Windows program splits back into exactly the words it was made of,
// by the rules its C runtime (and CommandLineToArgvW) read it with, which are written out here
// independently of the quoting.
#include "WindowsCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reading side: the program's word up to the closing quote (or the first blank) without
// escapes; then words split at blanks outside quotes, where 2n backslashes and a quote are n
// backslashes and a quote that opens or closes, 2n+1 backslashes and a quote are n and a literal
// quote, and backslashes before anything else are themselves.
std::vector<std::string> splitAsWindowsDoes(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    std::string program;
    if (at < line.size() && line[at] == '"') {
        const size_t close = line.find('"', at + 1);
        program = line.substr(at + 1, close - at - 1);
        at = close == std::string::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') program.push_back(line[at++]);
    }
    words.push_back(program);
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        std::string word;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    word.push_back('"');
                } else {
                    quoted = !quoted;
                }
                ++at;
                continue;
            }
            word.append(backslashes, '\\');
            if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) word.push_back(line[at++]);
        }
        words.push_back(word);
    }
    return words;
}

TEST(WindowsCommandLine, EveryWordComesBackWhole) {
    const std::vector<std::vector<std::string>> cases = {
        {"C:\\Program Files\\Product\\setup.exe"},
        {"C:\\d\\setup.exe", "/S", "/D=C:\\Program Files\\Product"},
        {"C:\\d\\x.exe", ""},
        {"C:\\d\\x.exe", "", "", "a"},
        {"C:\\d\\x.exe", "say \"hi\""},
        {"C:\\d\\x.exe", "\""},
        {"C:\\d\\x.exe", "\\"},
        {"C:\\d\\x.exe", "trailing\\"},
        {"C:\\d\\x.exe", "trailing with space\\\\"},
        {"C:\\d\\x.exe", "a\\\\\\\"b"},
        {"C:\\d\\x.exe", "C:\\no space\\", "C:\\plain\\"},
        {"C:\\d\\x.exe", "tab\there", "line\nend"},
        {"C:\\d\\x.exe", "%PATH%", "^&|<>", "*?"},
        {"C:\\d\\製品 😀\\x.exe", "Müller", "日本語 の 引数"},
    };
    for (const std::vector<std::string>& words : cases) {
        const std::string line = windowsCommandLine(words);
        EXPECT_EQ(splitAsWindowsDoes(line), words) << line;
    }
}

TEST(WindowsCommandLine, PlainWordsStayPlainAndTheProgramIsAlwaysQuoted) {
    EXPECT_EQ(windowsCommandLine({"C:\\a b\\x.exe", "/S", "-v", "C:\\x\\"}), "\"C:\\a b\\x.exe\" /S -v C:\\x\\");
    EXPECT_EQ(windowsCommandLine({"C:\\x.exe", "a b\\", "say \"hi\""}),
              "\"C:\\x.exe\" \"a b\\\\\" \"say \\\"hi\\\"\"");
}

}  // namespace
