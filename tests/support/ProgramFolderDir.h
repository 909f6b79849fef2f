// A fresh folder for one test inside the running program's own folder, where relative system paths
// resolve (Paths.h): relative(name) names a member of it relative to that folder. Removed with
// everything in it when the object goes away.
#pragma once
#include <string>

#include "Paths.h"
#include "TempDir.h"
#include "platform_fs.h"

class ProgramFolderDir : public TempDir {
public:
    ProgramFolderDir() : TempDir(platform::nativePathFromSystem(programFolder())) {}
    std::string relative(const std::string& name) const { return leafName() + "\\" + name; }
};
