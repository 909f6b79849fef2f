// Staged outputs whose temporary file an interruption takes back: the one file a run of qza may
// leave unfinished, since every output is written under a temporary name (see StagedOutputs.h).
#pragma once
#include <string>

#include "StagedOutputs.h"
#include "platform_console.h"

class InterruptibleOutputs : public StagedOutputs {
public:
    void temporaryMade(const platform::Folder& folder, const std::string& name, platform::FileHandle) override {
        console::setUnfinishedFile(folder, name);
    }
    void temporaryGone() override { console::clearUnfinishedFile(); }
};
