// Size trims for the statically linked Windows stub. The library's verbose terminate handler drags
// in the name demangler, and its out-of-line throw helpers drag in the standard exception classes
// and a second string implementation; together they are about half of the image. Replacing them
// keeps every error path (the replacements throw, and startStub catches everything) while the stub
// stays within its fixed size. A library change that needs the originals fails the link loudly
// with a duplicate definition instead of growing the image silently.
#include <windows.h>

namespace {

// The one exception type thrown by these helpers; caught by the catch-all of startStub.
struct RuntimeFailure {
    const char* what;
};

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    ExitProcess(2);  // a failed run, as the exit codes of startStub say
}
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() {
    throw RuntimeFailure{"bad_alloc"};
}
void __throw_bad_array_new_length() {
    throw RuntimeFailure{"bad_array_new_length"};
}
void __throw_length_error(const char* text) {
    throw RuntimeFailure{text};
}
void __throw_logic_error(const char* text) {
    throw RuntimeFailure{text};
}
void __throw_out_of_range(const char* text) {
    throw RuntimeFailure{text};
}
void __throw_out_of_range_fmt(const char* text, ...) {
    throw RuntimeFailure{text};
}
}  // namespace std
