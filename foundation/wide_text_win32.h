// Text for the wide Windows functions: 0-terminated UTF-16 made from the system's UTF-8 paths or
// from CP932 texts, and turned back. Every Win32 side of the platform boundary (files, windows,
// console) converts through these, so each conversion rule is written once.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Wide text in a vector rather than std::wstring: the wide string's library code alone would cost
// the self-extractor a quarter of its size. The vector always ends in a 0, which size() leaves out.
class WideText {
public:
    WideText() : units_(1, L'\0') {}
    const wchar_t* c_str() const { return units_.data(); }
    wchar_t* data() { return units_.data(); }
    size_t size() const { return units_.size() - 1; }
    bool empty() const { return units_.size() == 1; }
    void clear() { units_.assign(1, L'\0'); }
    // New units are 0; a shorter size cuts the text there.
    void resize(size_t length) {
        units_.resize(length + 1, L'\0');
        units_[length] = L'\0';
    }
    void push_back(wchar_t unit) { units_.insert(units_.end() - 1, unit); }
    wchar_t back() const { return units_[units_.size() - 2]; }
    // The units without the final 0, for building text in place.
    std::vector<wchar_t>& units() { return units_; }

private:
    std::vector<wchar_t> units_;
};

// UTF-8 (unpaired surrogates in their three-byte form included) to wide. False for bytes that are
// no UTF-8, and for a 0 byte, which would silently shorten a path.
bool wideFromUtf8(const std::string& utf8, WideText* wide);
// Wide to UTF-8, every unit kept (an unpaired surrogate in its three-byte form). Never fails.
std::string utf8FromWide(const wchar_t* wide, size_t length);
// CP932 to wide, strictly: false for bytes that are no CP932 text, and for a 0 byte.
bool wideFromCp932(const std::string& cp932, WideText* wide);
// CP932 to wide for showing: a character that does not decode becomes U+FFFD, one byte at a time.
WideText readableWideFromCp932(const std::string& cp932);
// Wide to CP932, strictly: false for a character CP932 cannot write exactly (no best-fit look-alike,
// no default character).
bool cp932FromWide(const wchar_t* wide, size_t length, std::string* cp932);

}  // namespace platform
