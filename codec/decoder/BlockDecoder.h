// Reads one block record from a data stream and restores its bytes into the block output buffer.
// The caller owns every buffer; nothing here allocates. Blocks must be decoded in stream order into
// the same output buffer with the same position table, since matches may reach into earlier blocks.
#pragma once
#include <cstdint>

#include "BlockError.h"
#include "BlockFormat.h"
#include "SymbolModel.h"

class TransformWalk;

// Source of a record's bytes: the archive's data area as the reader presents it (deciphered while an
// entry is enciphered; read record by record when blocks are decoded ahead).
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
    // A failed block restores nothing, whatever length its record declared.
    static BlockResult of(BlockError error, uint32_t length) {
        BlockResult result;
        result.error = error;
        result.length = error == BlockError::none ? length : 0;
        return result;
    }
};

// A stored record with L = 0 restores nothing and is not an error (length 0, error none); callers
// that still expect bytes must treat it as a damaged stream themselves.
BlockResult readBlock(const BlockBuffers& buffers, DataStream& stream);

// The head of a compressed record ("QZF1" or "QZF2"), as read and checked by parseBlockHead.
struct BlockHead {
    uint32_t tag = 0;
    uint32_t length = 0;         // L, bytes restored
    uint32_t transformLength = 0;  // N, bytes of stages 1 and 2
    uint32_t primaryIndex = 0;   // I
    uint32_t symbolBytes = 0;    // S1
    uint32_t matchBytes = 0;     // S2
    uint32_t params = 0;         // P ("QZF1": the fixed word)
    uint32_t headBytes = 0;      // 24 or 28
};

// Reads the head at record[0..available) and checks it against the buffer limits. Returns
// unsupported for a tag other than "QZF1"/"QZF2", truncated when available is shorter than the head
// (or than the whole record, when wholeRecord is set), tooLarge for L, N or the record beyond the
// buffers, corrupt for I >= N with N > 0.
BlockError parseBlockHead(const uint8_t* record, uint32_t available, bool wholeRecord, BlockHead& head);

// The size of a record and what it restores, from its head alone, for walking records without
// decoding them. recordHeadBytes: the bytes of head a record with this tag has (kFrameBytes for a
// stored record, 24 or 28 for a compressed one, 0 for a tag no record has). measureRecord reads that
// head at record[0..available) into *restored (L) and *recordBytes (the whole record); it fails as
// parseBlockHead does on a compressed head, and with unsupported or truncated on any.
uint32_t recordHeadBytes(uint32_t tag);
BlockError measureRecord(const uint8_t* record, uint32_t available, uint32_t* restored, uint64_t* recordBytes);

// The reading half of readBlock: reads the next record through stream, a stored record's data into
// storedDestination (kOutputBufferBytes; head.tag is then kTagStored and head.length its size) and a
// compressed record whole into record, its head checked into head. Fails as readBlock does, having
// consumed the same bytes.
BlockError readRecord(uint8_t* record, uint8_t* storedDestination, DataStream& stream, BlockHead& head);

// Decodes the compressed record of recordLength bytes already held in buffers.record: stages 1 and 2
// into buffers.transform, then stage 3 into buffers.output. Same results as readBlock.
BlockResult decodeBlock(const BlockBuffers& buffers, uint32_t recordLength);
// The two halves of decodeBlock for a checked head. decodeTransform uses only record, symbols,
// transform, successor and models, so independent blocks may run it apart; expandBlock uses record
// (the match stream), transform, output and positionTable, and must run in stream order.
BlockError decodeTransform(const BlockBuffers& buffers, const BlockHead& head);
BlockError expandBlock(const BlockBuffers& buffers, const BlockHead& head);
// decodeTransform in two steps, for a caller that hides one block's stage-2 walk inside the next
// block's stage 1 (on one thread, where they share the buffers): decodeSymbolStage runs stage 1 into
// buffers.symbols while advancing otherWalk, which must write none of record, symbols or models and
// may be left unfinished; once otherWalk is finished, startTransformWalk fills buffers.successor and
// returns the walk that writes this block's text into buffers.transform. decodeSymbolStage fails as
// decodeTransform does; startTransformWalk cannot fail on a checked head.
BlockError decodeSymbolStage(const BlockBuffers& buffers, const BlockHead& head, TransformWalk& otherWalk);
TransformWalk startTransformWalk(const BlockBuffers& buffers, const BlockHead& head);
