// Worker threads and the in-order hand-out of blocks decoded ahead.
#include "PipelinedBlocks.h"

#include <cstring>
#include <new>
#include <system_error>

#include "InverseTransform.h"

namespace {

// A stored record's data is kept in the slot's record buffer until its turn.
static_assert(qzf::kRecordBufferBytes >= qzf::kOutputBufferBytes, "stored data fits a record buffer");

}  // namespace

PipelinedBlocks::PipelinedBlocks(uint32_t workers) {
    if (workers == 0) workers = 1;
    slots_.resize(2 * size_t(workers) + 2);
    for (Slot& slot : slots_) {
        slot.record.reset(new (std::nothrow) uint8_t[qzf::kRecordBufferBytes]);
        slot.text.reset(new (std::nothrow) uint8_t[qzf::kMaxTransformBytes]);
        if (!slot.record || !slot.text) return;
    }
    workers_.resize(workers);
    for (Worker& worker : workers_) {
        worker.successor.reset(new (std::nothrow) uint32_t[qzf::kMaxTransformBytes]);
        worker.models.reset(new (std::nothrow) SymbolModels);
        if (!worker.successor || !worker.models) return;
    }
    try {
        for (Worker& worker : workers_) {
            worker.thread = std::thread(&PipelinedBlocks::workerLoop, this, std::ref(worker));
        }
    } catch (const std::system_error&) {
        stopWorkers();
        return;
    }
    ready_ = true;
}

PipelinedBlocks::~PipelinedBlocks() {
    end();
    stopWorkers();
}

void PipelinedBlocks::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void PipelinedBlocks::workerLoop(Worker& worker) {
    // The worker's last block once its stage 1 and distribution are done: its walk, bound by memory
    // latency, runs inside the next job's stage 1. It is kept only while a job is queued, since the
    // caller may be waiting for it and nothing else would ever finish it.
    Slot* pending = nullptr;
    TransformWalk walk;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // stopWorkers follows end(), which waits out every pending walk, so none is pending here.
        if (stopping_) return;
        Slot& slot = *jobs_.front();
        jobs_.pop_front();
        slot.state = SlotState::decoding;
        ++decoding_;
        lock.unlock();

        BlockBuffers buffers;
        buffers.record = slot.record.get();
        buffers.symbols = slot.text.get();
        buffers.transform = slot.text.get();
        buffers.successor = worker.successor.get();
        buffers.models = worker.models.get();
        const BlockError error = decodeSymbolStage(buffers, slot.head, walk);
        walk.finish();

        lock.lock();
        if (pending != nullptr) {
            pending->state = SlotState::done;
            --decoding_;
            pending = nullptr;
        }
        if (error != BlockError::none) {
            slot.error = error;
            slot.state = SlotState::done;
            --decoding_;
            jobDone_.notify_all();
            continue;
        }
        jobDone_.notify_all();
        lock.unlock();

        // The successor vector is free again: the pending walk was finished above.
        walk = startTransformWalk(buffers, slot.head);

        lock.lock();
        if (jobs_.empty()) {
            lock.unlock();
            walk.finish();
            lock.lock();
            slot.state = SlotState::done;
            --decoding_;
            jobDone_.notify_all();
        } else {
            pending = &slot;
        }
    }
}

void PipelinedBlocks::begin(RecordStream& stream, uint64_t budget) {
    end();
    stream_ = &stream;
    budget_ = budget;
}

void PipelinedBlocks::fill() {
    // One record is always read when none is in flight, so a caller asking past the budget gets
    // what reading in turn would give it.
    while (inFlight_ < slots_.size() && !streamStopped_ && (readAhead_ < budget_ || inFlight_ == 0)) {
        Slot& slot = slots_[(first_ + inFlight_) % slots_.size()];
        ++inFlight_;
        stream_->startRecord(readAhead_);
        slot.error = readRecord(slot.record.get(), slot.record.get(), *stream_, slot.head);
        if (slot.error != BlockError::none || slot.head.length == 0) {
            // The stream is off its record boundaries, or the caller stops at this empty block.
            streamStopped_ = true;
        }
        readAhead_ += slot.head.length;
        if (slot.error != BlockError::none || slot.head.tag == qzf::kTagStored) {
            slot.state = SlotState::done;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.state = SlotState::queued;
            jobs_.push_back(&slot);
        }
        jobReady_.notify_one();
    }
}

BlockResult PipelinedBlocks::next(uint8_t* output, uint32_t* positionTable) {
    fill();
    if (inFlight_ == 0) {
        // Only after a failure was handed out: the stream no longer lies on a record boundary.
        return BlockResult::of(BlockError::corrupt, 0);
    }
    Slot& slot = slots_[first_];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        jobDone_.wait(lock, [&slot] { return slot.state == SlotState::done; });
    }
    BlockError error = slot.error;
    if (error == BlockError::none) {
        if (slot.head.tag == qzf::kTagStored) {
            std::memcpy(output, slot.record.get(), slot.head.length);
        } else {
            BlockBuffers buffers;
            buffers.record = slot.record.get();
            buffers.transform = slot.text.get();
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

void PipelinedBlocks::end() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.clear();
        jobDone_.wait(lock, [this] { return decoding_ == 0; });
    }
    for (Slot& slot : slots_) slot.state = SlotState::free;
    stream_ = nullptr;
    budget_ = 0;
    readAhead_ = 0;
    streamStopped_ = false;
    first_ = 0;
    inFlight_ = 0;
}
