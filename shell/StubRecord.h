// The stub's own archiveStart record (its layout: StubRecordLayout.h).
#pragma once
#include <cstdint>

#include "StubRecordLayout.h"

// The record itself (volatile because the build patches it after linking).
extern volatile uint8_t stubRecord[qza::kStubRecordBytes];

// The archive's file offset inside the running executable, as the build wrote it into the record.
uint32_t archiveStart();
