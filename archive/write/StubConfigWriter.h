// Writing the self-extractor's configuration record (layout: StubConfig.h) into a stub's image,
// for "qza sfx". The twin of readStubConfig.
#pragma once
#include <cstdint>
#include <string>

#include "StubConfig.h"

// Fills in the record of bytes bytes at record (the marker in place, found by the caller) with
// config: version, payload length, CRC and fields, zeros after them. Refuses, with a one-line
// reason in *error and the record untouched, settings whose fields take more than the record holds.
// A default config leaves the payload empty (the stub behaves as built).
bool writeStubConfig(const StubConfig& config, uint8_t* record, uint32_t bytes, std::string* error);
