// Blocks read one ahead on the caller's own thread (the self-extractor, the tool with one thread):
// each block's stage-2 walk, bound by memory latency, runs interleaved with the next block's stage 1,
// bound by arithmetic, so the walk's cache misses are waited out while the range decoder computes.
#pragma once
#include <cstdint>
#include <memory>

#include "BlockAhead.h"
#include "InverseTransform.h"

class InterleavedBlocks : public BlockAhead {
public:
    // work: the reader's record, symbols, transform, successor and models buffers, used for the block
    // handed out next (its output and positionTable come with next()). A second record buffer, the
    // only memory of its own, holds the record read ahead. ready() is false when it could not be had;
    // the object must then not be used.
    explicit InterleavedBlocks(const BlockBuffers& work);
    InterleavedBlocks(const InterleavedBlocks&) = delete;
    InterleavedBlocks& operator=(const InterleavedBlocks&) = delete;

    bool ready() const { return spareRecord_ != nullptr; }

    void begin(RecordStream& stream, uint64_t budget) override;
    BlockResult next(uint8_t* output, uint32_t* positionTable) override;
    void end() override;

private:
    struct Slot {
        uint8_t* record = nullptr;  // the record; a stored record's data
        BlockHead head;
        BlockError error = BlockError::none;
    };

    void readSlot(Slot& slot);
    bool compressed(const Slot& slot) const {
        return slot.error == BlockError::none && slot.head.tag != qzf::kTagStored;
    }
    BlockBuffers buffersFor(const Slot& slot) const;

    BlockBuffers work_;
    std::unique_ptr<uint8_t[]> spareRecord_;
    Slot slots_[2];

    RecordStream* stream_ = nullptr;
    uint64_t budget_ = 0;         // bytes the run restores in all
    uint64_t readAhead_ = 0;      // bytes restored by the records read so far
    bool streamStopped_ = false;  // a record failed, or restores nothing: read no further
    uint32_t first_ = 0;          // slot of the next block handed out
    uint32_t inFlight_ = 0;       // records read and not yet handed out (0 to 2)
    // The first slot's walk once its stage 1 and distribution are done; otherwise finished.
    TransformWalk walk_;
};
