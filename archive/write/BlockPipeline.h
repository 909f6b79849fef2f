// The write side's blocks in flight, the mirror of ReadAhead on the read side: blocks prepared in
// stream order on the calling thread, finished (transform and coding) by workers, and handed back in
// stream order on the calling thread. At most workers + 1 blocks are held at a time, so memory
// stays bounded whatever the input size. Threads, locks and conditions come from platform_thread.h,
// as ReadAhead's do.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ArchiveFormat.h"
#include "BlockEncoder.h"
#include "platform_thread.h"

class BlockPipeline {
public:
    // Takes a finished record and the entry it counts towards (or null); returns 0 to stop.
    using Sink = std::function<int32_t(std::vector<uint8_t>& record, ArchiveEntry* entry)>;

    // workers 0: the calling thread finishes every block itself. allocationProbe (tests only) runs
    // on a worker before it allocates its work space.
    BlockPipeline(BlockEncoder& encoder, uint32_t workers, std::function<void()> allocationProbe);
    // Stops the workers; records still in flight are dropped.
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // False when a worker could not be started: the caller fails rather than code with fewer.
    bool ready() const { return ready_; }

    // Queues one block (compressed, or stored when compress is false); hands the oldest records to
    // sink when too many are in flight. 0 when sink said stop. Throws std::bad_alloc when a worker
    // ran out of memory for its block.
    int32_t submit(const uint8_t* data, uint32_t length, bool compress, ArchiveEntry* entry, const Sink& sink);
    // Hands every record still in flight to sink, in stream order.
    int32_t drain(const Sink& sink);

private:
    struct Slot {
        BlockJob job;
        std::vector<uint8_t> record;
        ArchiveEntry* entry = nullptr;
        BlockOutcome outcome = BlockOutcome::compressed;
        bool done = false;
        bool failed = false;  // the worker ran out of memory
    };
    struct Worker {
        BlockPipeline* pipeline = nullptr;
        platform::Thread thread;
    };

    static void workerEntry(void* worker);
    void work();
    BlockScratch& inlineScratch();
    void finish(Slot& slot, BlockScratch& scratch);
    void waitUntilDone(const Slot& slot);
    int32_t writeOldest(const Sink& sink);

    BlockEncoder& encoder_;
    const std::function<void()> allocationProbe_;
    std::vector<std::unique_ptr<Worker>> workers_;
    bool ready_ = true;
    std::unique_ptr<BlockScratch> scratch_;        // finishing on the calling thread (no workers)
    std::deque<std::unique_ptr<Slot>> inFlight_;   // in stream order; only the calling thread
    std::vector<std::unique_ptr<Slot>> spare_;     // finished slots kept for their buffers
    // Guards waiting_, stopping_ and every slot's outcome, done and failed. The calling thread
    // prepares a slot before it is queued and reads its record only once done is seen, so those
    // parts need no lock.
    platform::Mutex mutex_;
    platform::Condition workReady_;
    platform::Condition slotDone_;
    std::deque<Slot*> waiting_;
    bool stopping_ = false;
};
