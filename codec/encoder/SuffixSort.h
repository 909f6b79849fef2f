// Suffix sorting for the forward transform. sortSuffixes is the fast sorter the build selected (the
// system's libdivsufsort where it exists); sortSuffixesInduced is our own induced sorter, always
// built, which the build uses where the library is missing. Both give the one suffix array.
#pragma once
#include <cstdint>

// Writes to sa[0 .. n) the start positions of the suffixes of text[0 .. n) in ascending order, a
// suffix that is a prefix of another sorting first. n < 2^31; sa is owned by the caller.
void sortSuffixes(const uint8_t* text, int32_t* sa, uint32_t n);
void sortSuffixesInduced(const uint8_t* text, int32_t* sa, uint32_t n);
