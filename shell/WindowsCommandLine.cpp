// Quoting of a Windows command line (see WindowsCommandLine.h).
#include "WindowsCommandLine.h"

namespace {

bool needsQuotes(const std::string& word) {
    for (const char c : word) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
    }
    return word.empty();
}

void appendQuoted(const std::string& word, std::string* line) {
    if (!needsQuotes(word)) {
        *line += word;
        return;
    }
    line->push_back('"');
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each stands for two, and one
        // more escapes the quote itself.
        line->append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line->push_back(c);
    }
    // Before the closing quote, which must stay a quote.
    line->append(backslashes * 2, '\\');
    line->push_back('"');
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i == 0) {
            line += "\"" + words[0] + "\"";
            continue;
        }
        line.push_back(' ');
        appendQuoted(words[i], &line);
    }
    return line;
}
