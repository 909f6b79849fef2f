// The window that lists an archive's files on Windows (the self-extractor's -l): a list box that
// holds any number of names, scrolls, fits on the screen and closes like any window.
#pragma once
#include <string>
#include <vector>

#include "wide_text_win32.h"

// Shows the lines (UTF-8) under the title, then the note (UTF-8; empty: none) after an empty line,
// until the user closes the window (its close box, Escape or Return). Returns at once when the
// window cannot be made.
void showListWindow(const std::vector<std::string>& lines, const platform::WideText& title, const std::string& note);
