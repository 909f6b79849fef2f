// Block encoder: match coder against the carried state, then the forward transform and the
// symbol coder under each candidate parameter word, keeping the smallest record.
#include "BlockEncoder.h"

#include <cmath>

#include "BlockFormat.h"
#include "LittleEndian.h"
#include "LzpEncoder.h"
#include "SymbolEncoder.h"

namespace {

// Parameter words tried on every compressed block; the fixed model's word first, since it has the
// shorter head.
constexpr uint32_t kCandidateParams[] = {
    qzf::kFixedModelParams,
    0x11225655,  // move-to-front and runs, order 0 and 1 averaged
    0x11115645,  // move-to-front and runs, order 1 mixed in at one quarter
    0x01335545,  // bytes and runs, order 1 mixed in at three quarters
};

// Bytes and no runs, shift 15: the models never move off one half, so every byte costs 8 bits
// plus rounding (at most about 0.15 %). The fallback for literals that nothing else compresses.
constexpr uint32_t kFlatParams = 0x0000F000;

// A block stays compressed when the literals could not grow past the stored record even in the
// flat coding, or when their order-0 entropy leaves clear room for the candidates' overhead.
constexpr double kMaxCompressedBitsPerByte = 7.6;

void appendLE32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    storeLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void appendStored(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record) {
    if (length == 0) {
        return;
    }
    appendLE32(record, qzf::kTagStored);
    appendLE32(record, length);
    record.insert(record.end(), data, data + length);
}

double orderZeroBits(const uint8_t* data, uint32_t n) {
    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        ++counts[data[i]];
    }
    double bits = 0;
    for (uint32_t c : counts) {
        if (c != 0) {
            bits += double(c) * std::log2(double(n) / double(c));
        }
    }
    return bits;
}

uint64_t flatBound(uint32_t n) { return uint64_t(n) + n / 512 + 16; }

}  // namespace

struct BlockEncoder::State {
    LzpState lzp;
    BlockJob job;
    BlockScratch scratch;
    std::vector<uint32_t> tableBefore;
};

BlockScratch::BlockScratch() : models(new SymbolModels()) {}

BlockEncoder::BlockEncoder() : state_(new State()) {}
BlockEncoder::~BlockEncoder() = default;

void BlockEncoder::encodeStoredBlock(const uint8_t* data, uint32_t length,
                                     std::vector<uint8_t>& record) {
    state_->lzp.noteStoredBytes(data, length);
    appendStored(data, length, record);
}

void BlockEncoder::noteStoredChunk(const uint8_t* data, uint32_t length) {
    state_->lzp.noteStoredBytes(data, length);
}

void BlockEncoder::prepareBlock(const uint8_t* data, uint32_t length, BlockJob& job) {
    job.length = length;
    job.matchStream.clear();
    job.payload.resize(length);
    state_->tableBefore = state_->lzp.positionTable();
    const uint32_t n = state_->lzp.encodeMatches(data, length, job.payload.data(), job.matchStream);
    job.payload.resize(n);

    const uint64_t overhead = qzf::kParamModelHeadBytes + job.matchStream.size();
    const bool flatFits = flatBound(n) + overhead < uint64_t(length) + qzf::kFrameBytes;
    const bool lowEntropy = orderZeroBits(job.payload.data(), n) <= kMaxCompressedBitsPerByte * n;
    job.stored = length == 0 || !(flatFits || lowEntropy);
    if (job.stored) {
        // The decoder leaves the table alone for a stored block.
        state_->lzp.restorePositionTable(state_->tableBefore);
        job.matchStream.clear();
        job.payload.assign(data, data + length);
    }
}

bool BlockEncoder::finishBlock(const BlockJob& job, BlockScratch& scratch,
                               std::vector<uint8_t>& record) {
    if (job.stored) {
        appendStored(job.payload.data(), job.length, record);
        return true;
    }
    const uint32_t n = uint32_t(job.payload.size());
    scratch.lastColumn.resize(n);
    const uint32_t primary =
        forwardTransform(job.payload.data(), n, scratch.lastColumn.data(), scratch.transform);

    uint32_t bestParams = 0;
    bool haveBest = false;
    for (uint32_t params : kCandidateParams) {
        scratch.trial.clear();
        encodeSymbols(scratch.lastColumn.data(), n, params, *scratch.models, scratch.trial);
        // The fixed model's record is 4 bytes shorter.
        const size_t size = scratch.trial.size() + (params == qzf::kFixedModelParams ? 0 : 4);
        const size_t bestSize = scratch.best.size() + (bestParams == qzf::kFixedModelParams ? 0 : 4);
        if (!haveBest || size < bestSize) {
            scratch.best.swap(scratch.trial);
            bestParams = params;
            haveBest = true;
        }
    }
    if (scratch.best.size() > flatBound(n)) {
        scratch.best.clear();
        encodeSymbols(scratch.lastColumn.data(), n, kFlatParams, *scratch.models, scratch.best);
        bestParams = kFlatParams;
    }

    const bool fixed = bestParams == qzf::kFixedModelParams;
    const uint32_t headBytes = fixed ? qzf::kFixedModelHeadBytes : qzf::kParamModelHeadBytes;
    if (uint64_t(headBytes) + scratch.best.size() + job.matchStream.size() >
        qzf::kRecordBufferBytes) {
        return false;
    }
    appendLE32(record, fixed ? qzf::kTagFixedModel : qzf::kTagParamModel);
    appendLE32(record, job.length);
    appendLE32(record, n);
    appendLE32(record, primary);
    appendLE32(record, uint32_t(scratch.best.size()));
    appendLE32(record, uint32_t(job.matchStream.size()));
    if (!fixed) {
        appendLE32(record, bestParams);
    }
    record.insert(record.end(), scratch.best.begin(), scratch.best.end());
    record.insert(record.end(), job.matchStream.begin(), job.matchStream.end());
    return true;
}

void BlockEncoder::encodeBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record) {
    if (length == 0) {
        return;
    }
    State& s = *state_;
    prepareBlock(data, length, s.job);
    if (!finishBlock(s.job, s.scratch, record)) {
        s.lzp.restorePositionTable(s.tableBefore);
        appendStored(data, length, record);
    }
}
