// Conversions between wide text and UTF-8 (our own, so that every unit survives) or CP932 (the
// code page 932 tables of the system, named explicitly, never the machine's ANSI code page).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "wide_text_win32.h"

#include "Utf8.h"

namespace platform {
namespace {

// Named explicitly, so the machine's ANSI code page never decides how CP932 bytes read.
constexpr UINT kCodePage932 = 932;

}  // namespace

bool wideFromUtf8(const std::string& utf8, WideText* wide) {
    wide->clear();
    if (utf8.find('\0') != std::string::npos) {
        return false;
    }
    // Builds in place: the terminating 0 is popped (leaving the vector empty after clear), units
    // are appended, and the 0 is restored whether or not the conversion succeeded, so c_str()
    // stays terminated.
    std::vector<wchar_t>& units = wide->units();
    units.pop_back();
    const bool ok = utf8::appendUtf16(utf8, &units);
    units.push_back(L'\0');
    return ok;
}

std::string utf8FromWide(const wchar_t* wide, size_t length) {
    std::string utf8;
    utf8::appendFromUtf16(wide, length, &utf8);
    return utf8;
}

bool wideFromCp932(const std::string& cp932, WideText* wide) {
    wide->clear();
    // A length of 0 would make needed 0, which the check below counts as failure, so empty text
    // succeeds here first.
    if (cp932.empty()) {
        return true;
    }
    // The API takes int lengths, so longer text is refused rather than cut.
    if (cp932.find('\0') != std::string::npos || cp932.size() > size_t(INT_MAX)) {
        return false;
    }
    const int length = int(cp932.size());
    // The first call, with no output buffer, only measures; the second writes and must produce the
    // same count.
    const int needed = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data(), length, nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    wide->resize(size_t(needed));
    return MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data(), length, wide->data(), needed) ==
           needed;
}

WideText readableWideFromCp932(const std::string& cp932) {
    WideText wide;
    if (wideFromCp932(cp932, &wide)) {
        return wide;
    }
    wide.clear();
    size_t i = 0;
    while (i < cp932.size()) {
        const bool lead = IsDBCSLeadByteEx(kCodePage932, BYTE(cp932[i])) != 0;
        // A lead byte with a byte after it is tried as a pair; a lead byte at the very end is
        // tried alone.
        const size_t length = lead && i + 1 < cp932.size() ? 2 : 1;
        wchar_t unit[2];
        const int n = cp932[i] == '\0' ? 0
                      : MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data() + i, int(length),
                                            unit, 2);
        if (n > 0) {
            for (int k = 0; k < n; ++k) {
                wide.push_back(unit[k]);
            }
            i += length;
        } else {
            wide.push_back(wchar_t(0xFFFD));
            // Only one byte is consumed on failure, so the second byte of a failed pair is tried
            // again on its own; a 0 byte is never passed to the converter and becomes U+FFFD.
            i += 1;
        }
    }
    return wide;
}

bool cp932FromWide(const wchar_t* wide, size_t length, std::string* cp932) {
    cp932->clear();
    if (length == 0) {
        return true;
    }
    if (length > size_t(INT_MAX)) {
        return false;
    }
    BOOL usedDefault = FALSE;
    const int needed = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide, int(length), nullptr, 0,
                                           nullptr, &usedDefault);
    // usedDefault reports a character with no mapping, and the best-fit flag rules out
    // look-alikes, so both passes check it and any such character fails the whole text.
    if (needed <= 0 || usedDefault) {
        return false;
    }
    cp932->resize(size_t(needed));
    usedDefault = FALSE;
    const int written = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide, int(length), &(*cp932)[0],
                                            needed, nullptr, &usedDefault);
    return written == needed && !usedDefault;
}

}  // namespace platform
