// Matching entry names against the selection and exclusion patterns of the command line.
#include "EntrySelection.h"

#include <cstddef>
#include <utility>

#include "Utf8.h"

namespace {

constexpr uint32_t kSeparator = '\\';
constexpr uint32_t kAnyRun = '*';
constexpr uint32_t kAnyOne = '?';

void appendCharacters(const std::string& text, std::vector<uint32_t>* characters) {
    size_t position = 0;
    while (position < text.size()) {
        uint32_t c = 0;
        if (!utf8::decode(text, &position, &c)) c = static_cast<uint8_t>(text[position++]);
        characters->push_back(c == '/' ? kSeparator : c);
    }
}

// Matching with one remembered star: on a mismatch the last star takes one more character (a later
// star never needs an earlier one to take more). A star is tried before a literal '*' in the name, so
// that a name holding '*' cannot hide the star. At worst the name's length times the pattern's steps.
bool matchCharacters(const std::vector<uint32_t>& pattern, const std::vector<uint32_t>& name) {
    size_t p = 0, n = 0, starP = SIZE_MAX, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == kAnyRun) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == kAnyOne || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAnyRun) ++p;
    return p == pattern.size();
}

}  // namespace

NamePattern::NamePattern(const std::string& typed) {
    std::vector<uint32_t> core;
    appendCharacters(typed, &core);
    // "sub/" selects as "sub", "/sub" as "sub": names have no separator at either end.
    size_t begin = 0, end = core.size();
    while (begin < end && core[begin] == kSeparator) ++begin;
    while (end > begin && core[end - 1] == kSeparator) --end;
    if (begin == end) return;
    bool anyLevel = true;
    for (size_t i = begin; i < end; ++i) {
        if (core[i] == kSeparator) anyLevel = false;
    }
    // The wrapped name is "\name\": "\PATTERN\*" ends on any of its separators, and "*\PATTERN\*"
    // also starts after any of them.
    if (anyLevel) characters_.push_back(kAnyRun);
    characters_.push_back(kSeparator);
    characters_.insert(characters_.end(), core.begin() + static_cast<std::ptrdiff_t>(begin),
                       core.begin() + static_cast<std::ptrdiff_t>(end));
    characters_.push_back(kSeparator);
    characters_.push_back(kAnyRun);
}

bool NamePattern::matches(const std::vector<uint32_t>& wrappedName) const {
    return !characters_.empty() && matchCharacters(characters_, wrappedName);
}

void NamePattern::wrapName(const std::string& name, std::vector<uint32_t>* wrapped) {
    wrapped->clear();
    wrapped->push_back(kSeparator);
    appendCharacters(name, wrapped);
    wrapped->push_back(kSeparator);
}

bool patternSelects(const std::string& pattern, const std::string& name) {
    std::vector<uint32_t> wrapped;
    NamePattern::wrapName(name, &wrapped);
    return NamePattern(pattern).matches(wrapped);
}

EntrySelection::EntrySelection(std::vector<std::string> includes, const std::vector<std::string>& excludes)
    : typedIncludes_(std::move(includes)), matched_(typedIncludes_.size(), false) {
    for (const std::string& pattern : typedIncludes_) includes_.emplace_back(pattern);
    for (const std::string& pattern : excludes) excludes_.emplace_back(pattern);
}

bool EntrySelection::excludes(const std::string& name) {
    if (excludes_.empty()) return false;
    NamePattern::wrapName(name, &name_);
    for (const NamePattern& pattern : excludes_) {
        if (pattern.matches(name_)) return true;
    }
    return false;
}

bool EntrySelection::selects(const std::string& name) {
    NamePattern::wrapName(name, &name_);
    bool selected = includes_.empty();
    for (size_t i = 0; i < includes_.size(); ++i) {
        // Every include is tried, so that each one that selects something is known.
        if (includes_[i].matches(name_)) {
            matched_[i] = true;
            selected = true;
        }
    }
    if (!selected) return false;
    for (const NamePattern& pattern : excludes_) {
        if (pattern.matches(name_)) return false;
    }
    return true;
}

std::vector<std::string> EntrySelection::unmatched() const {
    std::vector<std::string> result;
    for (size_t i = 0; i < typedIncludes_.size(); ++i) {
        if (!matched_[i]) result.push_back(typedIncludes_[i]);
    }
    return result;
}
