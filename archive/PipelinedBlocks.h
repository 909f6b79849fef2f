// Blocks decoded ahead on worker threads for the qza tool: the caller's thread reads records in
// stream order and runs stage 3; the workers run stages 1 and 2 of the records read ahead, which
// depend on no other block. The self-extractor never links this.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BlockAhead.h"

class PipelinedBlocks : public BlockAhead {
public:
    // workers >= 1 decoding threads; each owns a successor vector and model tables (about 4.2 MiB),
    // and each record in flight a record and a text buffer (2 MiB), 2 * workers + 2 of them: each
    // worker may hold one block whose walk is pending besides the one it decodes. ready() is
    // false when a buffer or a thread could not be had; the object must then not be used.
    explicit PipelinedBlocks(uint32_t workers);
    ~PipelinedBlocks() override;
    PipelinedBlocks(const PipelinedBlocks&) = delete;
    PipelinedBlocks& operator=(const PipelinedBlocks&) = delete;

    bool ready() const { return ready_; }

    void begin(RecordStream& stream, uint64_t budget) override;
    BlockResult next(uint8_t* output, uint32_t* positionTable) override;
    void end() override;

private:
    enum class SlotState { free, queued, decoding, done };

    struct Slot {
        std::unique_ptr<uint8_t[]> record;  // the record; a stored record's data
        std::unique_ptr<uint8_t[]> text;    // stage 1 output, turned by stage 2 in place
        BlockHead head;
        BlockError error = BlockError::none;
        SlotState state = SlotState::free;
    };

    struct Worker {
        std::unique_ptr<uint32_t[]> successor;
        std::unique_ptr<SymbolModels> models;
        std::thread thread;
    };

    void fill();
    void workerLoop(Worker& worker);
    void stopWorkers();

    std::vector<Slot> slots_;
    std::vector<Worker> workers_;
    bool ready_ = false;

    // Guarded by mutex_: the job queue, slot states and the stop flag.
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable jobDone_;
    std::deque<Slot*> jobs_;
    uint32_t decoding_ = 0;
    bool stopping_ = false;

    // The caller's thread only.
    RecordStream* stream_ = nullptr;
    uint64_t budget_ = 0;    // bytes the run restores in all
    uint64_t readAhead_ = 0; // bytes restored by the records read so far
    bool streamStopped_ = false;  // a record failed, or restores nothing: read no further
    size_t first_ = 0;       // slot of the next block handed out
    size_t inFlight_ = 0;    // slots holding records read and not yet handed out
};
