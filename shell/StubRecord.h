// The stub's own records: archiveStart (layout: StubRecordLayout.h) and the configuration that
// "qza sfx" fills in (layout: StubConfig.h).
#pragma once
#include <cstdint>

#include "StubConfig.h"
#include "StubRecordLayout.h"

// The records themselves (volatile because the build and the tool patch them after linking).
extern volatile uint8_t stubRecord[qza::kStubRecordBytes];
extern volatile uint8_t stubConfigRecord[qza::kStubConfigRecordBytes];

// The archive's file offset inside the running executable, as the build wrote it into the record.
uint32_t archiveStart();

// The settings "qza sfx" wrote into this program's configuration record (see readStubConfig).
StubConfigStatus ownStubConfig(StubConfig* config);
