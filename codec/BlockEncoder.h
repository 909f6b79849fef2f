// Turns data into block records that readBlock restores. The encoder mirrors the decoder's carried
// state (the match coder's position table and the block output buffer), so records must reach the
// decoder in the order the blocks were given here, together with every stored chunk noted here.
//
// Work splits in two for parallel use: prepareBlock (cheap, strictly in stream order, against the
// carried state) and finishBlock (the transform and the trial coding of one block, independent of
// every other block). encodeBlock does both in one call.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ForwardTransform.h"
#include "SymbolModel.h"

// One block after the match coder: everything finishBlock needs, owned by the job.
struct BlockJob {
    uint32_t length = 0;              // L, the bytes the record restores
    bool stored = false;              // a "QZF0" record carrying payload unchanged
    std::vector<uint8_t> payload;     // stored: the L bytes; compressed: the N literal bytes
    std::vector<uint8_t> matchStream; // compressed only: the coded literal and match lengths
};

// Work space of finishBlock (about 8 MiB at the largest block); one per thread, reused.
struct BlockScratch {
    BlockScratch();
    TransformScratch transform;
    std::vector<uint8_t> lastColumn;
    std::unique_ptr<SymbolModels> models;
    std::vector<uint8_t> trial;
    std::vector<uint8_t> best;
};

class BlockEncoder {
public:
    BlockEncoder();
    ~BlockEncoder();
    BlockEncoder(const BlockEncoder&) = delete;
    BlockEncoder& operator=(const BlockEncoder&) = delete;

    static constexpr uint32_t kMaxBlockBytes = 0x100000;

    // Appends one record (stored or compressed, whichever is smaller) restoring data[0..length) to
    // record. length <= kMaxBlockBytes; length 0 appends nothing.
    void encodeBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record);
    // Appends a stored record whatever the data (nothing for length 0).
    void encodeStoredBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record);
    // The decoder's output buffer also receives the chunks of stored (uncompressed) entry data in a
    // "QZA0" archive; tell the encoder so that its mirror of that buffer stays exact.
    // length <= kMaxBlockBytes.
    void noteStoredChunk(const uint8_t* data, uint32_t length);

    // Sequential half: runs the match coder against the carried state and decides between a stored
    // and a compressed record (by an order-0 estimate of the literals). Call in stream order, never
    // concurrently with another call on this encoder. length <= kMaxBlockBytes; the job is
    // overwritten. The position table afterwards is as the decoder will leave it.
    void prepareBlock(const uint8_t* data, uint32_t length, BlockJob& job);
    // Independent half: appends the job's record to record. Safe on any thread, with one scratch
    // per thread. Returns false, appending nothing, only if a compressed job found no record within
    // the decoder's buffer limits; the literals' low order-0 entropy, which prepareBlock checks,
    // rules that out in practice. The carried state then no longer matches any record, so the
    // caller has to restart the stream.
    static bool finishBlock(const BlockJob& job, BlockScratch& scratch, std::vector<uint8_t>& record);

private:
    struct State;
    std::unique_ptr<State> state_;
};
