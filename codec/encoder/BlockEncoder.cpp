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

// Parameter words tried on every compressed block, each on the whole transformed text (short slices
// mislead: the order-1 rows need a long stretch to settle, so the move-to-front coding, quicker to
// learn, wins on a slice where it loses on the block). Chosen by trial on text, source code,
// executables and mixed archives: plain bytes with a fast order-0 model averaged with order 1 win
// almost everywhere, move-to-front with runs on data with long runs.
constexpr uint32_t kCandidateParams[] = {
    0x00202040,  // bytes, order 0 with shift 2 averaged with order 1 with shift 4
    0x11115645,  // move-to-front and runs, order 1 mixed in at a quarter
};
// Tried as well when the block codes to more than kPoorCodingRatio of its literals: bytes with
// runs and slow adaptation, the best on nearly incompressible data.
constexpr uint32_t kPoorCodingParams = 0x01107575;
constexpr double kPoorCodingRatio = 0.8;
// Small blocks also try the fixed model, whose head is four bytes shorter.
constexpr uint32_t kFixedTrialBytes = 64 * 1024;

// Bytes and no runs, shift 15: the models never move off one half, so every byte costs 8 bits
// plus rounding (at most about 0.15 %). The fallback for literals that nothing else compresses.
constexpr uint32_t kFlatParams = 0x0000F000;

// Literals whose order-0 entropy stays below this are compressed without question; above the
// second bound (and with little matched away) they are stored at once; in between the block is
// coded and stored if that is no smaller.
constexpr double kSureCompressedBitsPerByte = 7.0;
constexpr double kSureStoredBitsPerByte = 7.99;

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
    std::vector<uint32_t> tableBefore;  // the position table before the latest provisional job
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

void BlockEncoder::prepareStoredBlock(const uint8_t* data, uint32_t length, BlockJob& job) {
    state_->lzp.noteStoredBytes(data, length);
    job.length = length;
    job.stored = true;
    job.provisional = false;
    job.matchStream.clear();
    job.original.clear();
    job.payload.assign(data, data + length);
}

void BlockEncoder::prepareBlock(const uint8_t* data, uint32_t length, BlockJob& job) {
    if (length == 0) {
        prepareStoredBlock(data, length, job);
        return;
    }
    State& s = *state_;
    job.length = length;
    job.stored = false;
    job.provisional = false;
    job.matchStream.clear();
    job.original.clear();
    job.payload.resize(length);
    s.tableBefore = s.lzp.positionTable();
    const uint32_t n = s.lzp.encodeMatches(data, length, job.payload.data(), job.matchStream);
    job.payload.resize(n);

    const uint64_t storedBytes = uint64_t(length) + qzf::kFrameBytes;
    const uint64_t flatRecord = qzf::kParamModelHeadBytes + flatBound(n) + job.matchStream.size();
    if (flatRecord < storedBytes) {
        return;  // even the flat coding beats the stored record
    }
    const double bits = orderZeroBits(job.payload.data(), n);
    if (flatRecord <= qzf::kRecordBufferBytes && bits <= kSureCompressedBitsPerByte * n) {
        return;
    }
    if (bits / 8 + double(job.matchStream.size()) >= kSureStoredBitsPerByte / 8 * length) {
        // The decoder leaves the table alone for a stored block.
        s.lzp.restorePositionTable(s.tableBefore);
        job.stored = true;
        job.matchStream.clear();
        job.payload.assign(data, data + length);
        return;
    }
    job.provisional = true;
    job.original.assign(data, data + length);
}

void BlockEncoder::settleBlock(const BlockJob& job, BlockOutcome outcome) {
    if (job.provisional && outcome == BlockOutcome::stored) {
        state_->lzp.restorePositionTable(state_->tableBefore);
    }
}

BlockOutcome BlockEncoder::finishBlock(const BlockJob& job, BlockScratch& scratch,
                                       std::vector<uint8_t>& record) {
    if (job.stored) {
        appendStored(job.payload.data(), job.length, record);
        return BlockOutcome::stored;
    }
    const uint32_t n = uint32_t(job.payload.size());
    scratch.lastColumn.resize(n);
    const uint32_t primary =
        forwardTransform(job.payload.data(), n, scratch.lastColumn.data(), scratch.transform);

    uint32_t bestParams = 0;
    uint64_t bestCost = UINT64_MAX;
    auto tryParams = [&](uint32_t params) {
        scratch.trial.clear();
        encodeSymbols(scratch.lastColumn.data(), n, params, *scratch.models, scratch.trial);
        const uint64_t cost = scratch.trial.size() + (params == qzf::kFixedModelParams ? 0 : 4);
        if (cost < bestCost) {
            bestCost = cost;
            bestParams = params;
            scratch.best.swap(scratch.trial);
        }
    };
    for (uint32_t params : kCandidateParams) {
        tryParams(params);
    }
    if (double(bestCost) > kPoorCodingRatio * n) {
        tryParams(kPoorCodingParams);
    }
    if (n <= kFixedTrialBytes) {
        tryParams(qzf::kFixedModelParams);
    }
    if (scratch.best.size() > flatBound(n)) {
        scratch.best.clear();
        encodeSymbols(scratch.lastColumn.data(), n, kFlatParams, *scratch.models, scratch.best);
        bestParams = kFlatParams;
    }

    const bool fixed = bestParams == qzf::kFixedModelParams;
    const uint64_t headBytes = fixed ? qzf::kFixedModelHeadBytes : qzf::kParamModelHeadBytes;
    const uint64_t recordBytes = headBytes + scratch.best.size() + job.matchStream.size();
    // prepareBlock made every job that is not provisional fit with the flat coding.
    if (job.provisional &&
        (recordBytes > qzf::kRecordBufferBytes || recordBytes >= uint64_t(job.length) + qzf::kFrameBytes)) {
        appendStored(job.original.data(), job.length, record);
        return BlockOutcome::stored;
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
    return BlockOutcome::compressed;
}

void BlockEncoder::encodeBlock(const uint8_t* data, uint32_t length, std::vector<uint8_t>& record) {
    if (length == 0) {
        return;
    }
    State& s = *state_;
    prepareBlock(data, length, s.job);
    settleBlock(s.job, finishBlock(s.job, s.scratch, record));
}
