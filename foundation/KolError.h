// Error reporting of the foundation library: the last-error record that file-layer failures are
// written to, and the one exception type the system throws (a short write of a restored file).
#pragma once
#include <cstdint>
#include <string>

enum : int32_t {
    KOLERR_HWND = 1,
    KOLERR_FILE = 2,
    KOLERR_NOMEMORY = 3,
    KOLERR_UNKNOWN_EXCEPTION = 5,
    // Fewer bytes written to an output file than asked; the extraction turns it into a write-failure event.
    KOLERR_SHORT_WRITE = 7,
};

// Kind 0: the foundation library itself raised the error (the only kind used here).
constexpr int32_t kKolErrorKindLibrary = 0;

// errorMode bit: raise a KolException after recording instead of only returning 0.
constexpr uint32_t kKolErrorModeThrow = 4;

class KolException {
public:
    KolException(int32_t kind, int32_t code, std::string message);
    explicit KolException(int32_t code);

    int32_t kind;
    int32_t code;
    std::string message;
};

// The process-wide last-error record. Each report overwrites it; a success never clears it.
struct KolLastError {
    int32_t lastErrorKind = 0;
    int32_t lastErrorCode = 0;
    std::string lastErrorMessage;
    uint32_t errorMode = 0;
};
KolLastError& kolLastError();

// Records the error and returns 0, the failure result the reporting operation hands to its caller.
// Throws KolException only when errorMode has kKolErrorModeThrow (never set by this system).
int32_t reportError(int32_t kind, int32_t code, std::string message);
