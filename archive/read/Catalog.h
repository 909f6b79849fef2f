// An archive's catalogue: its head, its entry table and its names, read in that order by one call
// and from then on only looked at. The reader keeps the one it loaded (ArchiveReader::catalog).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveFormat.h"
#include "EntryNames.h"
#include "ExtractionOptions.h"
#include "ReadOutcome.h"

class Crc32;
class SystemFile;

struct Catalog {
    int32_t formatVersion = 0;
    // Head, entry table and names together: the data area begins this far behind the head.
    int32_t headerLength = 0;
    uint32_t totalSize = 0;      // the entries' sizes added up modulo 2^32, for the progress
    uint64_t declaredBytes = 0;  // the entries' sizes added up
    std::vector<ArchiveEntry> entries;
    EntryNames names;  // as stored: CP932, or UTF-8 (kEntryUtf8Name); '\' separators

    size_t size() const { return entries.size(); }
    // Entry index's name as text (UTF-8, '\\' separators), whichever way it is stored, for showing
    // and selecting it (qza::readableEntryName).
    std::string nameText(size_t index) const;
};

// Reads the catalogue from file at options.archiveOffset into catalog, asking the header questions
// through events. file is a stream (read once, its size unknown) when streamed. formatVersion is
// the version the head says, set as soon as it is read; an unrecognised digit that the caller lets
// pass leaves it as it was, and the catalogue takes it. True on success; otherwise catalog is left
// empty and outcome->failure says why. Either way outcome tells the header questions met
// (passwordDoubted, catalogCrcFailed).
bool readCatalog(SystemFile& file, bool streamed, const ExtractionOptions& options, ExtractionEvents& events,
                 const Crc32& crc, int32_t* formatVersion, Catalog* catalog, ReadOutcome* outcome);
