// Building an archive from the PATH operands with the create options, alone ("qza create") or behind
// a stub ("qza sfx"). Returns the exit code.
#pragma once
#include <cstdint>
#include <vector>

#include "CommandLine.h"
#include "SfxStub.h"

// stub: nullptr for a plain archive.
int buildArchive(const CommandLine& commandLine, const StubImage* stub);
