// A packager's folder setting resolved where the self-extractor runs: each system's variables, a
// relative folder below the program's own, and every setting that would have to be guessed at
// refused with what is wrong.
#include "FolderSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The environment of the machine the setting is resolved on: a few variables, one set but empty.
bool lookup(const std::string& name, std::string* value) {
    const std::pair<const char*, const char*> variables[] = {
        {"TEMP", "C:\\Users\\José\\AppData\\Local\\Temp"},
        {"LOCALAPPDATA", "C:\\Users\\José\\AppData\\Local"},
        {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
        {"HOME", "/home/josé"},
        {"TMPDIR", "/tmp"},
        {"EMPTY", ""},
        // A value that looks like a variable is taken as it is, never expanded again.
        {"TRICK", "%TEMP%$HOME"},
    };
    for (const auto& variable : variables) {
        if (name == variable.first) {
            *value = variable.second;
            return true;
        }
    }
    return false;
}

struct SettingCase {
    const char* setting;
    PathStyle style;
    FolderSettingResult result;
    const char* expected;  // the folder, or the detail
};

TEST(FolderSetting, EachSystemsVariablesAndRelativeFolders) {
    using R = FolderSettingResult;
    const PathStyle win = PathStyle::windows;
    const PathStyle posix = PathStyle::posix;
    const SettingCase cases[] = {
        {"%LOCALAPPDATA%\\Product", win, R::resolved, "C:\\Users\\José\\AppData\\Local\\Product"},
        {"%TEMP%", win, R::resolved, "C:\\Users\\José\\AppData\\Local\\Temp"},
        {"%ProgramFiles(x86)%\\製品", win, R::resolved, "C:\\Program Files (x86)\\製品"},
        {"D:/Games/Patch", win, R::resolved, "D:/Games/Patch"},
        {"\\\\server\\share\\x", win, R::resolved, "\\\\server\\share\\x"},
        {"Product", win, R::resolved, "C:\\Dl\\Product"},
        {"..\\Product", win, R::resolved, "C:\\Dl\\..\\Product"},
        {"%TRICK%x", win, R::resolved, "C:\\Dl\\%TEMP%$HOMEx"},
        {"$HOME\\x", win, R::resolved, "C:\\Dl\\$HOME\\x"},
        {"$HOME/product", posix, R::resolved, "/home/josé/product"},
        {"${TMPDIR}/x", posix, R::resolved, "/tmp/x"},
        {"${HOME}", posix, R::resolved, "/home/josé"},
        {"/opt/product", posix, R::resolved, "/opt/product"},
        {"product/data", posix, R::resolved, "/home/me/dl/product/data"},
        {"%TEMP%/x", posix, R::resolved, "/home/me/dl/%TEMP%/x"},
        {"$TRICK", posix, R::resolved, "/home/me/dl/%TEMP%$HOME"},
        // Never a guess: a variable that is not set, or set to nothing, fails by its name.
        {"%NOSUCH%\\x", win, R::unsetVariable, "%NOSUCH%"},
        {"%EMPTY%\\Product", win, R::unsetVariable, "%EMPTY%"},
        {"%temp%\\x", win, R::unsetVariable, "%temp%"},
        {"$NOSUCH/x", posix, R::unsetVariable, "$NOSUCH"},
        {"${EMPTY}/x", posix, R::unsetVariable, "${EMPTY}"},
        // Spelled wrong: nothing expanded, nothing joined.
        {"%TEMP", win, R::malformed, "a '%' that starts no variable at byte 1"},
        {"x%%y", win, R::malformed, "a '%' that starts no variable at byte 2"},
        {"%A=B%", win, R::malformed, "a '%' that starts no variable at byte 1"},
        {"$", posix, R::malformed, "a '$' that starts no variable at byte 1"},
        {"$1/x", posix, R::malformed, "a '$' that starts no variable at byte 1"},
        {"${HOME", posix, R::malformed, "a '$' that starts no variable at byte 1"},
        {"${}", posix, R::malformed, "a '$' that starts no variable at byte 1"},
        {"a/$-", posix, R::malformed, "a '$' that starts no variable at byte 3"},
        {"", posix, R::malformed, "no folder"},
        // Relative to a drive rather than to the program's folder.
        {"C:Product", win, R::malformed, "'C:Product' is relative to a drive rather than to the program's folder"},
        {"\\Product", win, R::malformed, "'\\Product' is relative to a drive rather than to the program's folder"},
        {"a:b", win, R::malformed, "'a:b' is relative to a drive rather than to the program's folder"},
    };
    for (const SettingCase& c : cases) {
        std::string folder = "unset";
        std::string detail = "unset";
        const std::string base = c.style == PathStyle::windows ? "C:\\Dl" : "/home/me/dl";
        const FolderSettingResult result = resolveFolderSetting(c.setting, c.style, lookup, base, &folder, &detail);
        EXPECT_EQ(result, c.result) << c.setting;
        EXPECT_EQ(result == R::resolved ? folder : detail, c.expected) << c.setting;
    }
}

}  // namespace
