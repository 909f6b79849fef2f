// The last-error record and the library's exception type.
#include "KolError.h"

#include <utility>

KolException::KolException(int32_t kind_, int32_t code_, std::string message_)
    : kind(kind_), code(code_), message(std::move(message_)) {}

KolException::KolException(int32_t code_) : kind(kKolErrorKindLibrary), code(code_) {}

// A function-local static, so the one record is built on first use and shared by the whole
// process.
KolLastError& kolLastError() {
    static KolLastError record;
    return record;
}

int32_t reportError(int32_t kind, int32_t code, std::string message) {
    KolLastError& record = kolLastError();
    record.lastErrorKind = kind;
    record.lastErrorCode = code;
    record.lastErrorMessage = message;
    // The record is filled before any throw, so it holds the error whether or not an exception
    // follows.
    if (record.errorMode & kKolErrorModeThrow) {
        throw KolException(kind, code, std::move(message));
    }
    return 0;
}
