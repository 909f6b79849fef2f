// sortSuffixes where no suffix sorting library is available (the Windows cross build).
#include "SuffixSort.h"

void sortSuffixes(const uint8_t* text, int32_t* sa, uint32_t n) { sortSuffixesInduced(text, sa, n); }
