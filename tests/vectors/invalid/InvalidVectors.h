// Hostile archives for the reader: each built from the format's rules (header through encodeHeader,
// records through the block encoder or by hand) together with the failure it must end in. The
// generator program writes them and their manifest into tests/vectors/invalid/; the hostile tests
// read the committed files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct InvalidVector {
    std::string file;             // file name in tests/vectors/invalid/
    std::string cause;            // ReaderFailure name, or "ok" for an archive that must restore
    std::string reason;           // one line: what is wrong with it
    std::vector<uint8_t> bytes;
};

// blockVectorFolder: tests/vectors/blocks/, whose hand-made records some archives wrap.
std::vector<InvalidVector> buildInvalidVectors(const std::string& blockVectorFolder);
