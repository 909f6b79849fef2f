// Which entries a command acts on: the NAME|PATTERN operands of extract, test and list, and the
// --exclude patterns of create, extract, test and list. Names and patterns are UTF-8; '/' and '\'
// both separate levels. '*' matches any run of characters (separators too), '?' one character; a
// pattern that selects a folder selects everything below it, and a pattern without a separator
// matches at any level, as "*/PATTERN" does ("stdio.h" selects "include/stdio.h").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One pattern made ready for matching. A name is matched in one pass whatever its depth: the pattern
// is wrapped so that its end may fall on any separator of the name (a folder above it) and, without a
// separator of its own, its start on any level.
class NamePattern {
public:
    explicit NamePattern(const std::string& typed);
    // wrappedName: the name's characters as wrapName makes them.
    bool matches(const std::vector<uint32_t>& wrappedName) const;

    // The characters of a UTF-8 name ('/' taken as '\'; bytes that are no UTF-8 stand for
    // themselves) between two separators, into *wrapped, whose storage is reused.
    static void wrapName(const std::string& name, std::vector<uint32_t>* wrapped);

private:
    std::vector<uint32_t> characters_;  // empty: a pattern with nothing in it, which matches nothing
};

// True when the pattern selects the name (see above): the name itself, a folder above it, or with
// no separator in the pattern, either of those at any level.
bool patternSelects(const std::string& pattern, const std::string& name);

class EntrySelection {
public:
    // includes: empty selects every name; excludes: names to leave out whatever includes say.
    EntrySelection(std::vector<std::string> includes, const std::vector<std::string>& excludes);

    // True when the name is selected and not excluded. Counts which includes selected something.
    bool selects(const std::string& name);
    bool excludes(const std::string& name);
    // The includes that have selected nothing so far, as typed.
    std::vector<std::string> unmatched() const;
    bool selectsAll() const { return includes_.empty() && excludes_.empty(); }

private:
    std::vector<std::string> typedIncludes_;
    std::vector<NamePattern> includes_;
    std::vector<NamePattern> excludes_;
    std::vector<bool> matched_;
    std::vector<uint32_t> name_;  // the name being judged, wrapped; kept to reuse its storage
};
