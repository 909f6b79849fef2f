// Outputs staged, as qza writes them: each file made under a temporary name in its own folder and
// renamed into place once its CRC has checked out, so an existing file is only ever replaced by a
// complete, verified one; a file that fails its CRC removed unless kept; a wrong password caught
// before anything is written. The reader reaches all of it through ArchiveReader::staging, which the
// self-extractor leaves null: it writes in place, and its static link takes none of this file (the
// calls go through the virtual table, which only a constructed StagedOutputs brings in).
#pragma once
#include <cstdint>
#include <string>

#include "platform_fs.h"

class ArchiveReader;

class StagedOutputs {
public:
    StagedOutputs() = default;
    virtual ~StagedOutputs() = default;
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    bool keepBroken = false;  // a file that fails its CRC check stays, under its own name

    // A new file in folder under a temporary name nothing else has there (".qza-N.part"): its handle
    // and the name, or kInvalidHandle.
    virtual platform::FileHandle createTemporary(const platform::Folder& folder, std::string* name);
    // 1 when writing may begin: in "QZA1" the data's first record is decoded (and kept for the entry
    // that needs it); in "QZA0" the first enciphered entry's first record decodes, or its stored data
    // matches its CRC. 0 (failure set, nothing written) when not: a wrong password, or damage.
    virtual int32_t proveBeforeWriting(ArchiveReader& reader, const std::string& prefix, uint64_t solidBytes);
    // The system path of the temporary file being written, once it is made; empty once it is renamed
    // into place or removed. What an interruption must take back.
    virtual void writingTo(const std::string& systemPath);
};
