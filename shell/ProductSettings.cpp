// The settings of a self-extractor made for a product, as the run uses them (see ProductSettings.h).
#include "ProductSettings.h"

#include "FailureReport.h"
#include "ShellTexts.h"
#include "VisibleText.h"
#include "platform_fs.h"

std::string windowTitle(const StubConfig& settings) {
    // An empty packager title falls back to kWindowTitle, which has no English entry, so both
    // languages show the same title.
    return settings.title.empty() ? shellText(kWindowTitle) : settings.title;
}

std::string usageText(const StubConfig& settings) {
    // kUsage does not go through shellText, so it is the same ASCII text in either language.
    std::string usage = kUsage;
    if (!settings.destination.empty()) {
        // The setting is shown as stored, with control bytes made visible. Its variables are not
        // looked up here.
        usage += "Its folder: " + visibleText(settings.destination) +
                 (settings.askFolder ? " (offered first; -q extracts into it)\n" : " (extracted into without asking)\n");
    }
    if (settings.programPlace != ProgramPlace::none) usage += kRunUsage;
    return usage;
}

bool settingFolder(const StubConfig& settings, PathStyle style, VariableLookup lookup,
                   const std::string& programFolder, std::string* folder, std::string* failure) {
    std::string native;
    std::string detail;
    const FolderSettingResult result = resolveFolderSetting(
        settings.destination, style, lookup, platform::nativePathFromSystem(programFolder), &native, &detail);
    // A setting that resolves but cannot become a system path fails as well, and the native text
    // it reached is shown.
    if (result == FolderSettingResult::resolved && platform::systemPathFromNative(native, folder)) {
        return true;
    }
    *failure = shellText(kDestinationSettingMessage) + "\n" + visibleText(settings.destination);
    // Only an unset variable or a malformed setting supplies detail; every other result shows the
    // native path.
    if (result == FolderSettingResult::unsetVariable) {
        *failure += "\n" + shellText(kVariableNotSetLabel) + visibleText(detail);
    } else if (result == FolderSettingResult::malformed) {
        *failure += "\n" + visibleText(detail);
    } else {
        *failure += "\n" + visibleText(native);
    }
    return false;
}

std::string programBelow(const StubConfig& settings, const std::string& destination) {
    if (settings.programPlace != ProgramPlace::belowDestination) return settings.program;
    // A backslash is added unless destination is empty or already ends in one: "out" and "a.exe"
    // give "out\a.exe". An empty destination gives the program name alone.
    return destination.empty() || destination.back() == '\\' ? destination + settings.program
                                                               : destination + "\\" + settings.program;
}

namespace {

void appendShownWord(const std::string& word, std::string* line) {
    if (!line->empty()) line->push_back(' ');
    // An empty word is quoted so it still shows as "". The test looks at the raw word, before
    // control bytes are made visible.
    const bool quoted = word.empty() || word.find(' ') != std::string::npos || word.find('\t') != std::string::npos;
    *line += quoted ? "\"" + visibleText(word) + "\"" : visibleText(word);
}

}  // namespace

std::string programDescription(const StubConfig& settings, const std::vector<std::string>& extraArguments) {
    std::string line;
    // Only a program below the destination is converted to native spelling; a program on the
    // system's path is shown as set.
    appendShownWord(settings.programPlace == ProgramPlace::belowDestination
                        ? platform::nativePathFromSystem(settings.program)
                        : settings.program,
                    &line);
    for (const std::string& argument : settings.programArguments) appendShownWord(argument, &line);
    for (const std::string& argument : extraArguments) appendShownWord(argument, &line);
    return line;
}
