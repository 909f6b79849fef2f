// Reads an archive's data area for the block decoder and the stored copies, deciphering each record
// as reading it in turn would: a record belongs to the entry that is being restored when its turn
// comes, so a record read ahead is deciphered by that entry's flag, not by the one current when it
// is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BlockAhead.h"

class KeystreamCipher;
class SystemFile;
struct Catalog;

class DataPump : public RecordStream {
public:
    // The archive file, the cipher keyed for the entries' data and the catalogue they belong to;
    // none is owned, and each must outlive the pump's reads.
    void attach(SystemFile* file, KeystreamCipher* cipher, const Catalog* catalog);
    // "QZA1": the entries' data as one stream, each entry ending where its size adds up to.
    void startSolid();
    // The entry restored from here on, whose flag deciphers reads outside records.
    void enterEntry(size_t index);

    void startRecord(uint64_t restoredBefore) override;
    uint32_t read(uint8_t* buffer, uint32_t count) override;

private:
    bool entryEnciphered(size_t index) const;

    SystemFile* file_ = nullptr;
    KeystreamCipher* cipher_ = nullptr;
    const Catalog* catalog_ = nullptr;
    size_t currentEntry_ = 0;
    std::vector<uint64_t> solidEnds_;  // "QZA1": where each entry's data ends in the stream
    bool deciphering_ = false;
};
