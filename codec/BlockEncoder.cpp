// Block encoder: match coder against the carried state, then the forward transform and the
// symbol coder under each candidate parameter word, keeping the smallest record.
#include "BlockEncoder.h"

#include <cmath>
#include <cstdint>

#include "BlockFormat.h"
#include "LittleEndian.h"
#include "LzpEncoder.h"
#include "SymbolEncoder.h"

namespace {

// Parameter words tried on every compressed block, the fixed model's first (its head is shorter).
// Chosen by trial on text, source code, executables and a mixed archive: move-to-front with runs
// wins on text and code, plain bytes with order-1 mixing on executables and mixed data.
constexpr uint32_t kCandidateParams[] = {
    qzf::kFixedModelParams,
    0x11115645,  // move-to-front and runs, order 1 mixed in at a quarter (text, source)
    0x11115544,  // the same with faster order-1 adaptation (executables)
    0x00335544,  // bytes, order 1 mixed in at three quarters (executables)
    0x00334444,  // the same, faster adaptation (mixed archives)
};

// Above this many literals the candidates are compared on evenly spaced slices of the transformed
// text (an eighth of it at most), and only the winner codes the whole block.
constexpr uint32_t kSampleSlices = 4;
constexpr uint32_t kSliceBytes = 32 * 1024;
constexpr uint32_t kFullTrialBytes = 4 * kSampleSlices * kSliceBytes;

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

    // Record size differences between the heads are left out of the sampled comparison.
    uint32_t bestParams = kCandidateParams[0];
    uint64_t bestCost = UINT64_MAX;
    const bool sampled = n > kFullTrialBytes;
    for (uint32_t params : kCandidateParams) {
        uint64_t cost = params == qzf::kFixedModelParams ? 0 : 4;
        scratch.trial.clear();
        if (sampled) {
            for (uint32_t s = 0; s < kSampleSlices; ++s) {
                const uint32_t from = uint32_t(uint64_t(n - kSliceBytes) * s / (kSampleSlices - 1));
                encodeSymbols(scratch.lastColumn.data() + from, kSliceBytes, params, *scratch.models,
                              scratch.trial);
            }
        } else {
            encodeSymbols(scratch.lastColumn.data(), n, params, *scratch.models, scratch.trial);
        }
        cost += scratch.trial.size();
        if (cost < bestCost) {
            bestCost = cost;
            bestParams = params;
            if (!sampled) {
                scratch.best.swap(scratch.trial);
            }
        }
    }
    if (sampled) {
        scratch.best.clear();
        encodeSymbols(scratch.lastColumn.data(), n, bestParams, *scratch.models, scratch.best);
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
