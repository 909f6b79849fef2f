// The one command line a Windows program receives, made from separate words so that the program's
// C runtime (and CommandLineToArgvW) splits it back into exactly those words: the self-extractor
// passes a program's arguments as a vector, never through a command interpreter. Pure text work,
// tested on every platform; the Win32 side of the boundary hands the result to CreateProcessW.
#pragma once
#include <string>
#include <vector>

// words[0] is the program's path, which Windows reads up to the closing quote without escapes (a
// path cannot hold '"'); every other word is quoted when it is empty or holds a space, tab, line
// end or '"', with the backslashes before a '"' (and before the closing quote) doubled and the '"'
// escaped. UTF-8 in, UTF-8 out.
std::string windowsCommandLine(const std::vector<std::string>& words);
