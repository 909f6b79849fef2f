// Stage-3 encoder (order-2 context match coder): splits a block into literal runs and matches of at
// least 64 bytes copied from where the current two-byte context was last seen, exactly as
// expandMatches will copy them. The twin of expandMatches.
#pragma once
#include <cstdint>
#include <vector>

// The encoder's copy of the state that the decoder carries from block to block: its block output
// buffer and its position table, both zero before the first block.
class LzpState {
public:
    LzpState();

    // Compresses data[0 .. length) (length <= the output buffer size) against the carried state:
    // writes the literal text to literals (length bytes of room) and appends the match stream to
    // matchStream; returns the number of literals. Afterwards the state is as the decoder leaves it
    // after expanding this block.
    uint32_t encodeMatches(const uint8_t* data, uint32_t length, uint8_t* literals,
                           std::vector<uint8_t>& matchStream);
    // Bytes that reach the decoder's output buffer without stage 3 (a stored block, a stored chunk
    // of entry data): they land at position 0 and leave the position table alone.
    void noteStoredBytes(const uint8_t* data, uint32_t length);

    const std::vector<uint32_t>& positionTable() const { return table_; }
    void restorePositionTable(const std::vector<uint32_t>& table) { table_ = table; }

private:
    std::vector<uint8_t> window_;
    std::vector<uint32_t> table_;
};
