// Matching entry names against the selection and exclusion patterns of the command line.
#include "EntrySelection.h"

#include <cstdint>
#include <utility>

#include "Utf8.h"

namespace {

// The characters of UTF-8 text, with '/' taken as '\'. Bytes that are no UTF-8 stand for themselves.
std::vector<uint32_t> charactersOf(const std::string& text) {
    std::vector<uint32_t> characters;
    size_t position = 0;
    while (position < text.size()) {
        uint32_t c = 0;
        if (!utf8::decode(text, &position, &c)) c = static_cast<uint8_t>(text[position++]);
        characters.push_back(c == '/' ? '\\' : c);
    }
    return characters;
}

// A pattern as compared: '/' as '\', without separators at its ends ("sub/" selects as "sub").
std::string normalised(const std::string& pattern) {
    std::string result = pattern;
    for (char& c : result) {
        if (c == '/') c = '\\';
    }
    while (!result.empty() && result.back() == '\\') result.pop_back();
    while (!result.empty() && result.front() == '\\') result.erase(result.begin());
    return result;
}

// Matching with one remembered star: on a mismatch the last star takes one more character.
bool matchCharacters(const std::vector<uint32_t>& pattern, const std::vector<uint32_t>& name) {
    size_t p = 0, n = 0, starP = SIZE_MAX, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool globMatches(const std::string& pattern, const std::string& name) {
    return matchCharacters(charactersOf(normalised(pattern)), charactersOf(name));
}

bool patternSelects(const std::string& pattern, const std::string& name) {
    const std::vector<uint32_t> wanted = charactersOf(normalised(pattern));
    const std::vector<uint32_t> characters = charactersOf(name);
    if (wanted.empty()) return false;
    if (matchCharacters(wanted, characters)) return true;
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] != '\\') continue;
        if (matchCharacters(wanted, std::vector<uint32_t>(characters.begin(), characters.begin() + i))) return true;
    }
    return false;
}

bool patternExcludes(const std::string& pattern, const std::string& name) {
    if (patternSelects(pattern, name)) return true;
    const std::string wanted = normalised(pattern);
    if (wanted.empty() || wanted.find('\\') != std::string::npos) return false;
    const std::vector<uint32_t> levelPattern = charactersOf(wanted);
    const std::vector<uint32_t> characters = charactersOf(name);
    size_t levelStart = 0;
    for (size_t i = 0; i <= characters.size(); ++i) {
        if (i < characters.size() && characters[i] != '\\') continue;
        const std::vector<uint32_t> level(characters.begin() + static_cast<std::ptrdiff_t>(levelStart),
                                          characters.begin() + static_cast<std::ptrdiff_t>(i));
        if (matchCharacters(levelPattern, level)) return true;
        levelStart = i + 1;
    }
    return false;
}

EntrySelection::EntrySelection(std::vector<std::string> includes, std::vector<std::string> excludes)
    : includes_(std::move(includes)), excludes_(std::move(excludes)), matched_(includes_.size(), false) {}

bool EntrySelection::excludes(const std::string& name) const {
    for (const std::string& pattern : excludes_) {
        if (patternExcludes(pattern, name)) return true;
    }
    return false;
}

bool EntrySelection::selects(const std::string& name) {
    bool selected = includes_.empty();
    for (size_t i = 0; i < includes_.size(); ++i) {
        if (patternSelects(includes_[i], name)) {
            matched_[i] = true;
            selected = true;
        }
    }
    return selected && !excludes(name);
}

std::vector<std::string> EntrySelection::unmatched() const {
    std::vector<std::string> result;
    for (size_t i = 0; i < includes_.size(); ++i) {
        if (!matched_[i]) result.push_back(includes_[i]);
    }
    return result;
}
