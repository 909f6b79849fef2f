// Whether the archive's file holds all of its data area, found without decoding: "QZA0" by the
// sum of packed sizes, "QZA1" by walking the block records' heads (4-byte tag, restored length, the
// sizes of their streams) until the entries' bytes are covered. Lets "qza list" tell a truncated
// archive, and "qza test" tell truncation from damage.
#pragma once
#include <cstdint>
#include <string>

#include "Catalog.h"

struct DataExtent {
    enum class Status {
        complete,   // every record lies within the file
        truncated,  // the data runs past the end of the file (fileSize)
        damaged,    // a record head that no record has (block counts from 1)
        unknown,    // enciphered "QZA1" data, whose heads cannot be read without the keystream
    };
    Status status = Status::unknown;
    uint64_t fileSize = 0;
    uint64_t block = 0;
};

// catalog: the one loaded from the archive that begins at archiveOffset in the file at systemPath.
DataExtent measureDataExtent(const std::string& systemPath, int32_t archiveOffset, const Catalog& catalog);
