// Which entries a command acts on: the NAME|PATTERN operands of extract, test and list, and the
// --exclude patterns of create and extract. Names and patterns are UTF-8; '/' and '\' both separate
// levels. '*' matches any run of characters (separators too), '?' one character; a pattern that
// selects a folder selects everything below it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// True when the pattern matches the whole name.
bool globMatches(const std::string& pattern, const std::string& name);

// True when the pattern matches the name or one of the folders above it ("sub" selects "sub\a").
bool patternSelects(const std::string& pattern, const std::string& name);

// As patternSelects; a pattern without a separator also matches any one level of the name, so
// "--exclude .git" leaves out every .git folder wherever it is.
bool patternExcludes(const std::string& pattern, const std::string& name);

class EntrySelection {
public:
    // includes: empty selects every name; excludes: names to leave out whatever includes say.
    EntrySelection(std::vector<std::string> includes, std::vector<std::string> excludes);

    // True when the name is selected and not excluded. Counts which includes selected something.
    bool selects(const std::string& name);
    bool excludes(const std::string& name) const;
    // The includes that have selected nothing so far, as typed.
    std::vector<std::string> unmatched() const;
    bool selectsAll() const { return includes_.empty() && excludes_.empty(); }

private:
    std::vector<std::string> includes_;
    std::vector<std::string> excludes_;
    std::vector<bool> matched_;
};
