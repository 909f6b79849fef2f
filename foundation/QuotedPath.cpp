// How messages show a path. Kept apart from the other path functions: the self-extractor shows
// no paths, and its build carries only the string members it needs (shell/stub_string_win32.cpp).
#include "Paths.h"

#include "VisibleText.h"
#include "platform_fs.h"

std::string quotedPath(const std::string& systemPath) {
    return "'" + visibleText(platform::nativePathFromSystem(systemPath)) + "'";
}
