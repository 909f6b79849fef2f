// The read-ahead core: records read and handed out in stream order on the caller's thread, stages 1
// and 2 run by a text decoder in the caller's turn or on workers.
#include "ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A stored record's data is kept in the slot's record buffer until its turn.
static_assert(qzf::kRecordBufferBytes >= qzf::kOutputBufferBytes, "stored data fits a record buffer");

template <typename T>
T* allocateInto(std::vector<std::unique_ptr<uint8_t[]>>& owner, size_t count) {
    uint8_t* bytes = new (std::nothrow) uint8_t[count * sizeof(T)];
    if (bytes == nullptr) return nullptr;
    owner.emplace_back(bytes);
    return reinterpret_cast<T*>(bytes);
}

}  // namespace

ReadAhead::Slot* ReadAhead::TextDecoder::decode(Slot& slot) {
    BlockBuffers buffers;
    buffers.record = slot.record;
    buffers.symbols = slot.symbols;
    buffers.transform = slot.text;
    buffers.successor = successor;
    buffers.models = models;
    slot.error = decodeSymbolStage(buffers, slot.head, walk);
    // The successor vector is free again once the walk it held is finished.
    Slot* completed = finishWalk();
    if (slot.error == BlockError::none) {
        walk = startTransformWalk(buffers, slot.head);
        walking = &slot;
    }
    return completed;
}

ReadAhead::Slot* ReadAhead::TextDecoder::finishWalk() {
    walk.finish();
    Slot* completed = walking;
    walking = nullptr;
    return completed;
}

ReadAhead::ReadAhead(const BlockBuffers& work, uint32_t workers) {
    if (workers >= 2 && startWorkers(workers)) {
        ready_ = true;
        return;
    }
    // The caller's turn: two slots over the reader's buffers, which share symbols and text. A
    // block's pending walk writes the shared text only inside the next block's stage 1, which runs
    // once the block before it has been handed out.
    ownBuffers_.clear();
    slots_.assign(2, Slot());
    uint8_t* spare = allocateInto<uint8_t>(ownBuffers_, qzf::kRecordBufferBytes);
    if (spare == nullptr) return;
    slots_[0].record = work.record;
    slots_[1].record = spare;
    for (Slot& slot : slots_) {
        slot.symbols = work.symbols;
        slot.text = work.transform;
    }
    callerDecoder_.successor = work.successor;
    callerDecoder_.models = work.models;
    ready_ = true;
}

ReadAhead::~ReadAhead() {
    endRun();
    stopWorkers();
}

bool ReadAhead::startWorkers(uint32_t count) {
    slots_.assign(std::min<size_t>(2 * size_t(count) + 2, kMaxSlots), Slot());
    for (Slot& slot : slots_) {
        slot.record = allocateInto<uint8_t>(ownBuffers_, qzf::kRecordBufferBytes);
        // Stage 2 turns stage 1's output in place: the slot needs one text buffer.
        slot.text = slot.symbols = allocateInto<uint8_t>(ownBuffers_, qzf::kMaxTransformBytes);
        if (slot.record == nullptr || slot.text == nullptr) return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Worker> worker(new (std::nothrow) Worker());
        if (!worker) break;
        worker->owner = this;
        worker->successor.reset(new (std::nothrow) uint32_t[qzf::kMaxTransformBytes]);
        worker->models.reset(new (std::nothrow) SymbolModels);
        if (!worker->successor || !worker->models) break;
        worker->decoder.successor = worker->successor.get();
        worker->decoder.models = worker->models.get();
        workers_.push_back(std::move(worker));
        if (!workers_.back()->thread.start(&ReadAhead::workerEntry, workers_.back().get())) break;
    }
    if (workers_.size() == count && workers_.back()->thread.running()) return true;
    // Anything short of every worker: back to the caller's own turn.
    stopWorkers();
    workers_.clear();
    stopping_ = false;
    return false;
}

void ReadAhead::stopWorkers() {
    mutex_.lock();
    stopping_ = true;
    mutex_.unlock();
    jobReady_.notifyAll();
    for (std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

void ReadAhead::workerEntry(void* worker) {
    Worker* self = static_cast<Worker*>(worker);
    self->owner->workerLoop(*self);
}

void ReadAhead::workerLoop(Worker& worker) {
    TextDecoder& decoder = worker.decoder;
    mutex_.lock();
    for (;;) {
        // Lock invariants, mutex_ held at the top of every turn:
        // - A slot handed to the workers is queued (in jobs_ from jobsTaken_ on), then decoding
        //   (taken by one worker: being decoded, or its walk pending in that worker's decoder),
        //   then done. Only workers make a slot done and only the caller frees it; decoding_
        //   counts the slots queued or taken and not yet done.
        // - This worker's decoder has a walk pending only if jobs_ held a job when the walk was
        //   kept, under the same hold of the lock as now: this turn takes that job at once, and
        //   its stage 1 finishes the walk. So no worker ever sleeps on a walk someone waits for.
        while (!stopping_ && jobsTaken_ == jobs_.size()) jobReady_.wait(mutex_);
        // endRun() runs before the workers stop, and leaves nothing queued or pending.
        if (stopping_) break;
        Slot& slot = *jobs_[jobsTaken_++];
        slot.state = SlotState::decoding;
        mutex_.unlock();

        Slot* completed = decoder.decode(slot);

        mutex_.lock();
        if (completed != nullptr) {
            completed->state = SlotState::done;
            --decoding_;
        }
        if (slot.error != BlockError::none) {
            slot.state = SlotState::done;
            --decoding_;
        } else if (jobsTaken_ == jobs_.size()) {
            // Nothing queued would carry the walk along, and the caller may be waiting for it.
            mutex_.unlock();
            decoder.finishWalk();
            mutex_.lock();
            slot.state = SlotState::done;
            --decoding_;
        }
        jobDone_.notifyAll();
    }
    mutex_.unlock();
}

void ReadAhead::startRun(RecordStream& stream, uint64_t budget) {
    endRun();
    stream_ = &stream;
    budget_ = budget;
}

void ReadAhead::fill() {
    // One record is always read when none is in flight, so a caller asking past the budget gets
    // what reading in turn would give it.
    while (inFlight_ < slots_.size() && !streamStopped_ && (readAhead_ < budget_ || inFlight_ == 0)) {
        Slot& slot = slots_[(first_ + inFlight_) % slots_.size()];
        ++inFlight_;
        stream_->startRecord(readAhead_);
        slot.error = readRecord(slot.record, slot.record, *stream_, slot.head);
        if (slot.error != BlockError::none || slot.head.length == 0) {
            // The stream is off its record boundaries, or the caller stops at this empty block.
            streamStopped_ = true;
        }
        readAhead_ += slot.head.length;
        if (slot.error != BlockError::none || slot.head.tag == qzf::kTagStored) {
            slot.state = SlotState::done;
            continue;
        }
        if (!threaded()) {
            // Its walk stays pending until the next block's stage 1 or its own turn.
            callerDecoder_.decode(slot);
            slot.state = SlotState::done;
            continue;
        }
        mutex_.lock();
        if (jobsTaken_ == jobs_.size()) {
            jobs_.clear();
            jobsTaken_ = 0;
        }
        slot.state = SlotState::queued;
        jobs_.push_back(&slot);
        ++decoding_;
        mutex_.unlock();
        jobReady_.notifyOne();
    }
}

BlockResult ReadAhead::next(uint8_t* output, uint32_t* positionTable) {
    fill();
    if (inFlight_ == 0) {
        // Only after a failure was handed out: the stream no longer lies on a record boundary.
        return BlockResult::of(BlockError::corrupt, 0);
    }
    Slot& slot = slots_[first_];
    if (threaded()) {
        mutex_.lock();
        while (slot.state != SlotState::done) jobDone_.wait(mutex_);
        mutex_.unlock();
    } else if (callerDecoder_.walking == &slot) {
        callerDecoder_.finishWalk();
    }
    BlockError error = slot.error;
    if (error == BlockError::none) {
        if (slot.head.tag == qzf::kTagStored) {
            std::memcpy(output, slot.record, slot.head.length);
        } else {
            BlockBuffers buffers;
            buffers.record = slot.record;
            buffers.transform = slot.text;
            buffers.output = output;
            buffers.positionTable = positionTable;
            error = expandBlock(buffers, slot.head);
        }
    }
    const uint32_t length = slot.head.length;
    slot.state = SlotState::free;
    first_ = (first_ + 1) % slots_.size();
    --inFlight_;
    return BlockResult::of(error, length);
}

void ReadAhead::endRun() {
    if (threaded()) {
        mutex_.lock();
        decoding_ -= uint32_t(jobs_.size() - jobsTaken_);
        jobs_.clear();
        jobsTaken_ = 0;
        while (decoding_ != 0) jobDone_.wait(mutex_);
        mutex_.unlock();
    }
    callerDecoder_.walk = TransformWalk();
    callerDecoder_.walking = nullptr;
    for (Slot& slot : slots_) slot.state = SlotState::free;
    stream_ = nullptr;
    budget_ = 0;
    readAhead_ = 0;
    streamStopped_ = false;
    first_ = 0;
    inFlight_ = 0;
}
