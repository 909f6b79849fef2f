// Reads one block record from a data stream and restores its bytes into the block output buffer.
// The caller owns every buffer; nothing here allocates. Blocks must be decoded in stream order into
// the same output buffer with the same position table, since matches may reach into earlier blocks.
#pragma once
#include <cstdint>

#include "BlockFormat.h"
#include "SymbolModel.h"

// Causes a block can fail with; the reader turns any of them into a failed run.
enum class BlockError {
    none,
    truncated,    // the data stream ended inside the record
    corrupt,      // a field or a decoded value breaks the format's limits
    unsupported,  // unknown tag
    tooLarge,     // a length beyond what the buffers hold
    io,           // the data stream failed
};

// Source of a record's bytes: the reader's readData (which deciphers while an entry is enciphered).
class DataStream {
public:
    virtual ~DataStream() = default;
    // Reads count bytes; returns how many arrived (fewer only at the end of the stream or on error).
    virtual uint32_t read(uint8_t* buffer, uint32_t count) = 0;
};

// The reader's work buffers, with the sizes of BlockFormat.h.
struct BlockBuffers {
    uint8_t* record = nullptr;         // kRecordBufferBytes
    uint8_t* output = nullptr;         // kOutputBufferBytes; carries over from block to block
    uint8_t* symbols = nullptr;        // kMaxTransformBytes
    uint8_t* transform = nullptr;      // kMaxTransformBytes
    uint32_t* successor = nullptr;     // kMaxTransformBytes entries
    uint32_t* positionTable = nullptr; // kPositionTableEntries entries; carries over
    SymbolModels* models = nullptr;    // stage-1 model tables
};

struct BlockResult {
    uint32_t length = 0;               // L, the bytes restored into buffers.output
    BlockError error = BlockError::none;
    bool ok() const { return error == BlockError::none; }
};

// A stored record with L = 0 restores nothing and is not an error (length 0, error none); callers
// that still expect bytes must treat it as a damaged stream themselves.
BlockResult readBlock(const BlockBuffers& buffers, DataStream& stream);
