// Text as it may be shown to a user, on a terminal or in a window: names from an archive and paths
// from the command line can hold any byte, and a control byte there could move the cursor,
// recolour or retitle a terminal, or make one name look like two.
#pragma once
#include <string>

// Every control byte (below 0x20, DEL), every C1 control character (U+0080 to U+009F, which some
// terminals also obey) and every byte that is no UTF-8 becomes a visible escape ("\x1b",
// "\xc2\x9b"). Everything else is kept.
std::string visibleText(const std::string& utf8);
