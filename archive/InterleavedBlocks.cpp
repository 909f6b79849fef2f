// One block read ahead, its stage 1 fused with the stage-2 walk of the block before it.
#include "InterleavedBlocks.h"

#include <cstring>
#include <new>

namespace {

// A stored record's data is kept in the slot's record buffer until its turn.
static_assert(qzf::kRecordBufferBytes >= qzf::kOutputBufferBytes, "stored data fits a record buffer");

}  // namespace

InterleavedBlocks::InterleavedBlocks(const BlockBuffers& work) : work_(work) {
    spareRecord_.reset(new (std::nothrow) uint8_t[qzf::kRecordBufferBytes]);
    slots_[0].record = work_.record;
    slots_[1].record = spareRecord_.get();
}

BlockBuffers InterleavedBlocks::buffersFor(const Slot& slot) const {
    BlockBuffers buffers = work_;
    buffers.record = slot.record;
    return buffers;
}

void InterleavedBlocks::begin(RecordStream& stream, uint64_t budget) {
    end();
    stream_ = &stream;
    budget_ = budget;
}

void InterleavedBlocks::readSlot(Slot& slot) {
    ++inFlight_;
    stream_->startRecord(readAhead_);
    slot.error = readRecord(slot.record, slot.record, *stream_, slot.head);
    if (slot.error != BlockError::none || slot.head.length == 0) {
        // The stream is off its record boundaries, or the caller stops at this empty block.
        streamStopped_ = true;
    }
    readAhead_ += slot.head.length;
}

BlockResult InterleavedBlocks::next(uint8_t* output, uint32_t* positionTable) {
    Slot& current = slots_[first_];
    Slot& following = slots_[first_ ^ 1];
    if (inFlight_ == 0) {
        // Only after a failure was handed out: the stream no longer lies on a record boundary.
        if (streamStopped_) return BlockResult::of(BlockError::corrupt, 0);
        // One record is always read when none is in flight, so a caller asking past the budget
        // gets what reading in turn would give it.
        readSlot(current);
        if (compressed(current)) {
            current.error = decodeSymbolStage(buffersFor(current), current.head, walk_);
            if (current.error == BlockError::none) walk_ = startTransformWalk(buffersFor(current), current.head);
        }
    }
    // The block after this one, read ahead only within the run: its stage 1 carries this block's
    // walk along, and the symbols buffer it writes was freed by this block's distribution.
    const bool readingAhead = inFlight_ == 1 && !streamStopped_ && readAhead_ < budget_;
    if (readingAhead) {
        readSlot(following);
        if (compressed(following)) following.error = decodeSymbolStage(buffersFor(following), following.head, walk_);
    }
    walk_.finish();
    if (readingAhead && compressed(following)) walk_ = startTransformWalk(buffersFor(following), following.head);

    BlockError error = current.error;
    if (error == BlockError::none) {
        if (current.head.tag == qzf::kTagStored) {
            std::memcpy(output, current.record, current.head.length);
        } else {
            BlockBuffers buffers = buffersFor(current);
            buffers.output = output;
            buffers.positionTable = positionTable;
            error = expandBlock(buffers, current.head);
        }
    }
    first_ ^= 1;
    --inFlight_;
    return BlockResult::of(error, current.head.length);
}

void InterleavedBlocks::end() {
    stream_ = nullptr;
    budget_ = 0;
    readAhead_ = 0;
    streamStopped_ = false;
    first_ = 0;
    inFlight_ = 0;
    walk_ = TransformWalk();
}
