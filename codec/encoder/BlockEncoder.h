// Turns data into block records that readBlock restores. The encoder mirrors the decoder's carried
// state (the match coder's position table and the block output buffer), so records must reach the
// decoder in the order the blocks were given here, together with every stored chunk noted here.
//
// Work splits in two for parallel use: prepareBlock (cheap, strictly in stream order, against the
// carried state) and finishBlock (the transform and the trial coding of one block, independent of
// every other block). encodeBlock does both in one call. A block whose literals may not compress is
// prepared provisionally: its record is stored if the coding does not gain enough over the stored
// record, and settleBlock must hear the outcome before the next block is prepared.
//
// A level from 1 to 9 sets how hard the encoder works: low levels favour decoding speed, high ones
// size; what each level does is in levelChoices.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ForwardTransform.h"
#include "SymbolModel.h"

constexpr int32_t kFastestLevel = 1;
constexpr int32_t kDefaultLevel = 6;
constexpr int32_t kSmallestLevel = 9;

// What a level decides.
struct LevelChoices {
    // A block is stored unless coding saves at least this share of the stored record (0: any saving).
    double minimumGain = 0.02;
    // Blocks that the order-0 estimate cannot settle are judged on a coded sample of their literals
    // rather than coded in full before the next block can start.
    bool sampleUnsettled = true;
    // Within kFastDecodeSlack of the smallest coding, a word that decodes faster is taken instead.
    bool preferFastDecoding = false;
    // More candidate words are tried on every block.
    bool moreCandidates = false;
};
// level outside 1..9 is clamped.
LevelChoices levelChoices(int32_t level);

// One block after the match coder: everything finishBlock needs, owned by the job.
struct BlockJob {
    uint32_t length = 0;              // L, the bytes the record restores
    bool stored = false;              // a "QZF0" record carrying payload unchanged
    bool provisional = false;         // compressed only if that beats the stored record
    std::vector<uint8_t> payload;     // stored: the L bytes; compressed: the N literal bytes
    std::vector<uint8_t> matchStream; // compressed only: the coded literal and match lengths
    std::vector<uint8_t> original;    // provisional only: the L bytes, for the stored record
    bool poorLiterals = false;        // order-0 estimate of the literals above 7 bits a byte
    LevelChoices choices;
};

enum class BlockOutcome { compressed, stored };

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
    explicit BlockEncoder(int32_t level = kDefaultLevel);
    ~BlockEncoder();
    BlockEncoder(const BlockEncoder&) = delete;
    BlockEncoder& operator=(const BlockEncoder&) = delete;

    static constexpr uint32_t kMaxBlockBytes = 0x100000;
    // The block size for a solid stream: a little under kMaxBlockBytes, so that even literals that
    // the match coder leaves whole fit the record buffer under the flat coding, and a block that is
    // clearly worth coding need not wait for its outcome (see prepareBlock).
    static constexpr uint32_t kSolidBlockBytes = 0xFF000;

    // How many of the pending bytes data[0 .. available) of a solid stream the next block takes: all
    // of them, or fewer where data that coding hardly shrinks meets data that it shrinks well (the
    // transform of a mixed block scatters the contexts of the first all through the block, which
    // costs the second much of its gain). Depends on the bytes alone. available <= kMaxBlockBytes.
    static uint32_t blockLength(const uint8_t* data, uint32_t available);

    // Appends one record (stored or compressed, whichever is smaller) restoring data[0..length) to
    // record. length <= kMaxBlockBytes; length 0 appends nothing.
    void encodeBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record);
    // Appends a stored record whatever the data (nothing for length 0).
    void encodeStoredBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record);
    // The decoder's output buffer also receives the chunks of stored (uncompressed) entry data in a
    // "QZA0" archive; tell the encoder so that its mirror of that buffer stays exact.
    // length <= kMaxBlockBytes.
    void noteStoredChunk(const uint8_t* data, uint32_t length);

    // Sequential half: runs the match coder against the carried state and decides between a stored,
    // a compressed and a provisional record (by an order-0 estimate of the literals and, where that
    // cannot tell, a coded sample of them). Call in stream
    // order, never concurrently with another call on this encoder. length <= kMaxBlockBytes; the
    // job is overwritten. The position table afterwards is as the decoder leaves it after a
    // compressed record.
    void prepareBlock(const uint8_t* data, uint32_t length, BlockJob& job);
    // The same for a block that is to be stored whatever its data.
    void prepareStoredBlock(const uint8_t* data, uint32_t length, BlockJob& job);
    // Independent half: appends the job's record to record and says which kind it is. Safe on any
    // thread, with one scratch per thread. Only a provisional job can come out stored.
    static BlockOutcome finishBlock(const BlockJob& job, BlockScratch& scratch,
                                    std::vector<uint8_t>& record);
    // After a provisional job, before the next prepare: a stored record leaves the decoder's position
    // table alone, so the encoder's copy goes back to what it was before the job. Does nothing for
    // any other job.
    void settleBlock(const BlockJob& job, BlockOutcome outcome);

private:
    struct State;
    std::unique_ptr<State> state_;
};
