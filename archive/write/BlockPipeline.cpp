// Blocks coded on workers and written back in stream order (see BlockPipeline.h).
#include "BlockPipeline.h"

#include <new>
#include <utility>

// If a thread cannot start, construction stops there with ready_ false; threads already started
// stay in workers_ and the destructor joins them.
BlockPipeline::BlockPipeline(BlockEncoder& encoder, uint32_t workers, std::function<void()> allocationProbe)
    : encoder_(encoder), allocationProbe_(std::move(allocationProbe)) {
    for (uint32_t i = 0; i < workers; ++i) {
        std::unique_ptr<Worker> worker(new Worker());
        worker->pipeline = this;
        // The worker is kept only once its thread has started, so the destructor joins only
        // started threads.
        if (!worker->thread.start(&BlockPipeline::workerEntry, worker.get())) {
            ready_ = false;
            break;
        }
        workers_.push_back(std::move(worker));
    }
}

BlockPipeline::~BlockPipeline() {
    {
        const platform::Lock lock(mutex_);
        // stopping_ is set under the lock, so a worker cannot miss it between its check and its
        // wait. work() still finishes the blocks already queued before returning.
        stopping_ = true;
    }
    workReady_.notifyAll();
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->thread.join();
    }
}

int32_t BlockPipeline::submit(const uint8_t* data, uint32_t length, bool compress, ArchiveEntry* entry,
                              const Sink& sink) {
    // With 2 workers, oldest records are written until at most 2 remain, then one more is added,
    // so 3 at most are in flight.
    while (inFlight_.size() > workers_.size()) {
        if (!writeOldest(sink)) {
            return 0;
        }
    }
    std::unique_ptr<Slot> slot;
    // Slots are reused from spare_ so their record and job buffers carry over from block to block.
    if (spare_.empty()) {
        slot.reset(new Slot());
    } else {
        slot = std::move(spare_.back());
        spare_.pop_back();
    }
    slot->entry = entry;
    slot->record.clear();
    slot->done = false;
    slot->failed = false;
    if (compress) {
        encoder_.prepareBlock(data, length, slot->job);
    } else {
        encoder_.prepareStoredBlock(data, length, slot->job);
    }
    Slot* queued = slot.get();
    {
        const platform::Lock lock(mutex_);
        inFlight_.push_back(std::move(slot));
        // Without workers the slot never joins waiting_; it is finished just below on the calling
        // thread.
        if (!workers_.empty()) {
            waiting_.push_back(queued);
        }
    }
    if (workers_.empty()) {
        finish(*queued, inlineScratch());
    } else {
        workReady_.notifyOne();
    }
    if (queued->job.provisional) {
        // The next block's match coding depends on whether this one ends up stored.
        waitUntilDone(*queued);
        encoder_.settleBlock(queued->job, queued->outcome);
    }
    return 1;
}

int32_t BlockPipeline::drain(const Sink& sink) {
    while (!inFlight_.empty()) {
        if (!writeOldest(sink)) {
            return 0;
        }
    }
    return 1;
}

BlockScratch& BlockPipeline::inlineScratch() {
    if (!scratch_) {
        scratch_.reset(new BlockScratch());
    }
    return *scratch_;
}

void BlockPipeline::finish(Slot& slot, BlockScratch& scratch) {
    // When finishBlock throws, outcome keeps its initial value and failed marks the slot.
    BlockOutcome outcome = BlockOutcome::compressed;
    bool failed = false;
    try {
        outcome = BlockEncoder::finishBlock(slot.job, scratch, slot.record);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    {
        const platform::Lock lock(mutex_);
        slot.outcome = outcome;
        slot.failed = failed;
        slot.done = true;
    }
    // notifyAll, because the calling thread may be waiting on any slot.
    slotDone_.notifyAll();
}

void BlockPipeline::waitUntilDone(const Slot& slot) {
    const platform::Lock lock(mutex_);
    while (!slot.done) {
        slotDone_.wait(mutex_);
    }
}

void BlockPipeline::workerEntry(void* worker) {
    static_cast<Worker*>(worker)->pipeline->work();
}

void BlockPipeline::work() {
    std::unique_ptr<BlockScratch> scratch;
    for (;;) {
        Slot* slot = nullptr;
        {
            const platform::Lock lock(mutex_);
            while (!stopping_ && waiting_.empty()) {
                workReady_.wait(mutex_);
            }
            // Returns only when the queue is empty, so a stop never drops a block that was already
            // queued.
            if (waiting_.empty()) {
                return;
            }
            slot = waiting_.front();
            waiting_.pop_front();
        }
        // Each worker allocates its scratch on its first block and keeps it; if that fails, the
        // block is marked failed and the next block tries again.
        if (!scratch) {
            try {
                if (allocationProbe_) allocationProbe_();
                scratch.reset(new BlockScratch());
            } catch (const std::bad_alloc&) {
                {
                    const platform::Lock lock(mutex_);
                    slot->failed = true;
                    slot->done = true;
                }
                slotDone_.notifyAll();
                continue;
            }
        }
        finish(*slot, *scratch);
    }
}

int32_t BlockPipeline::writeOldest(const Sink& sink) {
    Slot* oldest = inFlight_.front().get();
    waitUntilDone(*oldest);
    if (oldest->failed) {
        // A worker ran out of memory; the caller turns this into the writer's failure.
        throw std::bad_alloc();
    }
    const int32_t ok = sink(oldest->record, oldest->entry);
    // The written slot goes to spare_, keeping its buffers for the next submit.
    spare_.push_back(std::move(inFlight_.front()));
    inFlight_.pop_front();
    return ok;
}
