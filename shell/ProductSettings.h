// What the settings of a self-extractor made for a product (StubConfig.h) mean to the run: the
// window's title, the usage, the folder the destination setting names here, and the program run
// once every file is in place, found and shown. No platform code: the system's style, variables and
// folders are passed in, so every rule is tested on any platform.
#pragma once
#include <string>
#include <vector>

#include "FolderSetting.h"
#include "StubConfig.h"

// The progress and list windows' title: the packager's, or the shell's own.
std::string windowTitle(const StubConfig& settings);

// The usage the command line shows: -x and "--" only where a program runs afterwards.
std::string usageText(const StubConfig& settings);

// The folder settings.destination names where the program runs in style, with variables from
// lookup and a relative setting taken below programFolder (a system path): a system path in
// *folder. False with the lines that say why below the failure message's first line (the setting,
// then the variable not set or what is wrong) in *failure.
bool settingFolder(const StubConfig& settings, PathStyle style, VariableLookup lookup,
                   const std::string& programFolder, std::string* folder, std::string* failure);

// The program settings name below destination (a system path): that path; for a program on the
// system's path, the name as set (the caller searches for it).
std::string programBelow(const StubConfig& settings, const std::string& destination);

// The program (below the destination: in the system's spelling) and every argument it gets (its
// own, then extraArguments), for -l: each word that is empty or holds a space in double quotes,
// control bytes made visible.
std::string programDescription(const StubConfig& settings, const std::vector<std::string>& extraArguments);
