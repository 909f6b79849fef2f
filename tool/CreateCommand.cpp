// "qza create": a new archive from files and folders.
#include "ArchiveBuild.h"
#include "Commands.h"

int runCreate(const CommandLine& commandLine) { return buildArchive(commandLine, nullptr); }
