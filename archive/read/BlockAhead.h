// The reader's optional source of blocks decoded ahead: stages 1 and 2 of later blocks may run on
// other threads while the caller finishes the current one. The reader sees only this interface;
// ReadAhead.h is the one implementation, which the self-extractor and the tool share.
#pragma once
#include <cstdint>

#include "BlockDecoder.h"

// A data stream read record by record: before the first byte of each record, startRecord says how
// many bytes the run's earlier records restore, so that the stream can read the record as it would
// be read in its turn (deciphered or not), however early it is read.
class RecordStream : public DataStream {
public:
    virtual void startRecord(uint64_t restoredBefore) = 0;
};

class BlockAhead {
public:
    virtual ~BlockAhead() = default;

    // Starts a run of blocks that restore `budget` bytes in all. Nothing is read here. Records are
    // read through stream in stream order, on the caller's thread, inside next(); reading stops at a
    // damaged record and once the records read restore budget bytes, so nothing past the run's last
    // block is read.
    virtual void startRun(RecordStream& stream, uint64_t budget) = 0;
    // The next block of the run, with the result readBlock would give for it: its bytes restored
    // into output (stage 3 runs here, with positionTable, in stream order). A failure read ahead
    // surfaces only at the block where it occurred.
    virtual BlockResult next(uint8_t* output, uint32_t* positionTable) = 0;
    // Ends the run: waits for work in flight and drops the blocks read ahead. startRun() may follow.
    virtual void endRun() = 0;
};
