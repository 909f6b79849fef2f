// Blocks read ahead of the one handed out: the reader's BlockAhead, for the self-extractor and the
// tool alike. Records are read in stream order on the caller's thread, and stage 3 runs there in
// stream order; stages 1 and 2 of the records read ahead run either in the caller's own turn (no
// workers) or on worker threads. Either way each block's stage-2 walk, bound by memory latency, is
// carried along by the next block's stage 1, bound by arithmetic, so its cache misses are waited
// out while the range decoder computes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "BlockAhead.h"
#include "InverseTransform.h"
#include "platform_thread.h"

class ReadAhead : public BlockAhead {
public:
    // Beyond this many workers the caller's thread, which runs stage 3, the CRC and the writes for
    // every block, is the bottleneck, and each worker costs about 4 MiB more.
    static constexpr uint32_t kMaxWorkers = 8;
    // Records in flight with workers: two per worker (one in stage 1 while the previous one's walk
    // rides along) and two for the caller, but no more than this, so that eight workers on records
    // that hardly compress stay within 64 MiB; past it a worker finishes its walk on its own.
    static constexpr uint32_t kMaxSlots = 12;

    // work: the reader's buffers. Without workers, stages 1 and 2 use its record, symbols,
    // transform, successor and models buffers, and one spare record buffer is the only memory of
    // its own. With workers (0 and 1 both mean none: one worker would only wait for the caller),
    // each worker owns a successor vector and model tables (about 4.2 MiB) and each of the
    // min(2 * workers + 2, kMaxSlots) records in flight a record and a text buffer (2 MiB).
    // ready() is false when that memory or a thread could not be had; the object must then not be
    // used.
    ReadAhead(const BlockBuffers& work, uint32_t workers);
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool ready() const { return ready_; }
    uint32_t workers() const { return uint32_t(workers_.size()); }

    void startRun(RecordStream& stream, uint64_t budget) override;
    BlockResult next(uint8_t* output, uint32_t* positionTable) override;
    void endRun() override;

private:
    enum class SlotState { free, queued, decoding, done };

    struct Slot {
        uint8_t* record = nullptr;   // the record; a stored record's data
        uint8_t* symbols = nullptr;  // stage 1's output
        uint8_t* text = nullptr;     // stage 2's output, which stage 3 reads (may be symbols itself)
        BlockHead head;
        BlockError error = BlockError::none;
        SlotState state = SlotState::free;
    };

    // Stages 1 and 2 with one successor vector and one set of models: each block's stage 1 carries
    // the walk of the block decoded before it, which is finished right after.
    struct TextDecoder {
        uint32_t* successor = nullptr;
        SymbolModels* models = nullptr;
        TransformWalk walk;
        Slot* walking = nullptr;  // whose text the walk writes; its stage 1 is done

        // Decodes slot's stages 1 and 2 up to its walk; returns the slot whose text this completed
        // (the one walked before), or null.
        Slot* decode(Slot& slot);
        // Completes the pending walk; returns its slot, or null when none was pending.
        Slot* finishWalk();
    };

    struct Worker {
        ReadAhead* owner = nullptr;
        std::unique_ptr<uint32_t[]> successor;
        std::unique_ptr<SymbolModels> models;
        TextDecoder decoder;
        platform::Thread thread;
    };

    bool startWorkers(uint32_t count);
    void stopWorkers();
    static void workerEntry(void* worker);
    void workerLoop(Worker& worker);
    void fill();
    bool threaded() const { return !workers_.empty(); }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<uint8_t[]>> ownBuffers_;
    bool ready_ = false;

    // Without workers: the caller's own decoder over the reader's buffers.
    TextDecoder callerDecoder_;

    // With workers. The job queue, the slot states, decoding_ and stopping_ are guarded by mutex_.
    std::vector<std::unique_ptr<Worker>> workers_;
    platform::Mutex mutex_;
    platform::Condition jobReady_;
    platform::Condition jobDone_;
    std::vector<Slot*> jobs_;  // in stream order; taken from the front
    size_t jobsTaken_ = 0;
    uint32_t decoding_ = 0;   // slots queued to or held by a worker and not yet done
    bool stopping_ = false;

    // The caller's thread only.
    RecordStream* stream_ = nullptr;
    uint64_t budget_ = 0;          // bytes the run restores in all
    uint64_t readAhead_ = 0;       // bytes restored by the records read so far
    bool streamStopped_ = false;   // a record failed, or restores nothing: read no further
    size_t first_ = 0;             // slot of the next block handed out
    size_t inFlight_ = 0;          // slots holding records read and not yet handed out
};
