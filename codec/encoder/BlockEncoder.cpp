// Block encoder: match coder against the carried state, then the forward transform and the
// symbol coder under each candidate parameter word, keeping the smallest record.
#include "BlockEncoder.h"

#include <algorithm>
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
// Tried as well from level 7 up: each the smallest on some blocks of text, code or executables.
constexpr uint32_t kMoreCandidateParams[] = {0x00202030, 0x00202050, 0x00203040, 0x11125645};

// Literals that order-0 coding hardly shrinks (already-compressed data, base64 of random bytes) skip
// the candidates: slow adaptation wins there, with runs where the transformed text repeats bytes
// (the runs then pay for themselves), without where it does not (a run length per byte for
// nothing). Order 0 alone decodes faster and costs little here, so the fast levels take it.
constexpr uint32_t kPoorRunsParams = 0x01107575;
constexpr uint32_t kPoorRunsFastParams = 0x01006500;
constexpr uint32_t kPoorPlainParams = 0x00006000;
constexpr double kPoorRepeatShare = 0.03;
// Literals count as poor when their order-0 estimate is above this, or when the first candidate
// codes them to more than kPoorCodingRatio of their size.
constexpr double kPoorBitsPerByte = 7.0;
constexpr double kPoorCodingRatio = 0.7;
// Small blocks also try the fixed model, whose head is four bytes shorter.
constexpr uint32_t kFixedTrialBytes = 64 * 1024;
// The fixed model (move-to-front, runs, order 0 alone) decodes fastest, about 1.7 times the speed of
// the averaged words on text; the fast levels take it when it costs at most this share more.
constexpr double kFastDecodeSlack = 0.02;

// Bytes and no runs, shift 15: the models never move off one half, so every byte costs 8 bits
// plus rounding (at most about 0.15 %). The fallback for literals that nothing else compresses.
constexpr uint32_t kFlatParams = 0x0000F000;

// Literals whose order-0 estimate stays below kPoorBitsPerByte are compressed without question;
// above the second bound (and with little matched away) they are stored at once; in between the
// estimate cannot tell, since the transform may find what order 0 misses (headers between
// compressed streams), and a coded sample of the literals decides: kSampleSlices slices of
// kSampleBytes, about an eighth of a full block. A sample codes a little worse than its block, so
// only a sample that gains kSampleMargin beyond the level's minimum settles the block as compressed,
// and only one that gains under half of it settles it as stored; the rest is coded in full.
constexpr double kSureStoredBitsPerByte = 7.99;
constexpr uint32_t kSampleSlices = 4;
constexpr uint32_t kSampleBytes = 32 * 1024;
constexpr double kSampleMargin = 0.02;
// Slices of the transformed text that the first candidate codes to tell poor literals early.
constexpr uint32_t kProbeBytes = 16 * 1024;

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

// Block boundaries follow the data: segments of kSegmentBytes are classed by their order-0
// estimate, and a block ends where poor segments (above kPoorSegmentBits a byte) meet rich ones
// (below kRichSegmentBits); segments in between never start a cut.
constexpr uint32_t kSegmentBytes = 16 * 1024;
constexpr double kPoorSegmentBits = 7.5;
constexpr double kRichSegmentBits = 6.0;
constexpr uint32_t kSegmentsOfAKind = 2;

// The word for poor literals, by how often the transformed text repeats its previous byte.
uint32_t poorParams(const uint8_t* lastColumn, uint32_t n, bool fastDecoding) {
    uint32_t repeats = 0;
    for (uint32_t i = 1; i < n; ++i) {
        repeats += lastColumn[i] == lastColumn[i - 1] ? 1 : 0;
    }
    if (double(repeats) <= kPoorRepeatShare * n) {
        return kPoorPlainParams;
    }
    return fastDecoding ? kPoorRunsFastParams : kPoorRunsParams;
}

// Coded size per byte of the first candidate on slices of the transformed text in scratch.lastColumn
// (0 when the text is too short to be worth probing).
double probedCodingRatio(BlockScratch& scratch, uint32_t n) {
    if (n < kSampleSlices * kProbeBytes * 2) {
        return 0;
    }
    uint64_t coded = 0;
    for (uint32_t i = 0; i < kSampleSlices; ++i) {
        const uint8_t* slice = scratch.lastColumn.data() + uint64_t(n - kProbeBytes) * i / (kSampleSlices - 1);
        scratch.trial.clear();
        encodeSymbols(slice, kProbeBytes, kCandidateParams[0], *scratch.models, scratch.trial);
        coded += scratch.trial.size();
    }
    return double(coded) / (double(kSampleSlices) * kProbeBytes);
}

// Coded size per literal byte of a sample of literals[0 .. n), n >= kSampleSlices * kSampleBytes.
double sampledCodingRatio(const uint8_t* literals, uint32_t n, BlockScratch& scratch) {
    uint64_t coded = 0;
    scratch.lastColumn.resize(kSampleBytes);
    for (uint32_t i = 0; i < kSampleSlices; ++i) {
        const uint8_t* slice = literals + uint64_t(n - kSampleBytes) * i / (kSampleSlices - 1);
        forwardTransform(slice, kSampleBytes, scratch.lastColumn.data(), scratch.transform);
        scratch.trial.clear();
        encodeSymbols(scratch.lastColumn.data(), kSampleBytes,
                      poorParams(scratch.lastColumn.data(), kSampleBytes, false), *scratch.models,
                      scratch.trial);
        coded += scratch.trial.size();
    }
    return double(coded) / (double(kSampleSlices) * kSampleBytes);
}

}  // namespace

uint32_t BlockEncoder::blockLength(const uint8_t* data, uint32_t available) {
    enum class Segment { poor, rich, between };
    auto classOf = [&](uint32_t start) {
        const double bitsPerByte = orderZeroBits(data + start, kSegmentBytes) / kSegmentBytes;
        return bitsPerByte > kPoorSegmentBits ? Segment::poor
               : bitsPerByte < kRichSegmentBits ? Segment::rich
                                                 : Segment::between;
    };
    // Only whole segments count, and a kind must hold for kSegmentsOfAKind of them on both sides of
    // a cut: a short stretch (a tail, one table inside an executable) is cheaper left in its block.
    Segment before = Segment::between;
    uint32_t beforeRun = 0;
    for (uint32_t start = 0; start + kSegmentsOfAKind * kSegmentBytes <= available; start += kSegmentBytes) {
        const Segment kind = classOf(start);
        if (kind == Segment::between) continue;
        if (kind == before) {
            ++beforeRun;
            continue;
        }
        bool holds = true;
        for (uint32_t i = 1; i < kSegmentsOfAKind; ++i) holds = holds && classOf(start + i * kSegmentBytes) == kind;
        if (holds && beforeRun >= kSegmentsOfAKind) return start;
        before = kind;
        beforeRun = 1;
    }
    return available;
}

LevelChoices levelChoices(int32_t level) {
    level = std::min(std::max(level, kFastestLevel), kSmallestLevel);
    LevelChoices choices;
    choices.minimumGain = level <= 3 ? 0.03 : 0.02;
    choices.preferFastDecoding = level <= 3;
    choices.moreCandidates = level >= 7;
    if (level == kSmallestLevel) {
        choices.minimumGain = 0;
        choices.sampleUnsettled = false;
    }
    return choices;
}

struct BlockEncoder::State {
    explicit State(int32_t level) : choices(levelChoices(level)) {}
    LevelChoices choices;
    LzpState lzp;
    BlockJob job;
    BlockScratch scratch;
    std::vector<uint32_t> tableBefore;  // the position table before the latest provisional job
};

BlockScratch::BlockScratch() : models(new SymbolModels()) {}

BlockEncoder::BlockEncoder(int32_t level) : state_(new State(level)) {}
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
    job.choices = s.choices;
    const double minimumGain = s.choices.minimumGain;

    const uint64_t storedBytes = uint64_t(length) + qzf::kFrameBytes;
    const uint64_t flatRecord = qzf::kParamModelHeadBytes + flatBound(n) + job.matchStream.size();
    const bool flatFits = flatRecord <= qzf::kRecordBufferBytes;
    const double bits = orderZeroBits(job.payload.data(), n);
    job.poorLiterals = bits > kPoorBitsPerByte * n;
    if (flatFits && double(flatRecord) <= (1 - minimumGain) * double(storedBytes)) {
        return;  // even the flat coding gains enough over the stored record
    }
    if (flatFits && !job.poorLiterals) {
        return;
    }
    auto storeNow = [&] {
        // The decoder leaves the table alone for a stored block.
        s.lzp.restorePositionTable(s.tableBefore);
        job.stored = true;
        job.matchStream.clear();
        job.payload.assign(data, data + length);
    };
    if (minimumGain > 0 && bits / 8 + double(job.matchStream.size()) >= kSureStoredBitsPerByte / 8 * length) {
        storeNow();
        return;
    }
    if (s.choices.sampleUnsettled && flatFits && n >= kSampleSlices * kSampleBytes) {
        const double estimate = qzf::kParamModelHeadBytes + sampledCodingRatio(job.payload.data(), n, s.scratch) * n +
                                double(job.matchStream.size());
        const double gain = 1 - estimate / double(storedBytes);
        if (gain >= minimumGain + kSampleMargin) {
            return;
        }
        if (gain < minimumGain / 2) {
            storeNow();
            return;
        }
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

    const LevelChoices& choices = job.choices;
    uint32_t bestParams = 0;
    uint64_t bestCost = UINT64_MAX;
    auto headCost = [](uint32_t params) -> uint64_t { return params == qzf::kFixedModelParams ? 0 : 4; };
    auto tryParams = [&](uint32_t params) {
        scratch.trial.clear();
        encodeSymbols(scratch.lastColumn.data(), n, params, *scratch.models, scratch.trial);
        const uint64_t cost = scratch.trial.size() + headCost(params);
        if (cost < bestCost) {
            bestCost = cost;
            bestParams = params;
            scratch.best.swap(scratch.trial);
        }
    };
    // Poor literals that the estimate missed show on a probe of the first candidate; they skip the
    // candidates. A poor block that the probe misses still gets its word after the candidates.
    const bool poor = job.poorLiterals ||
                      (!choices.moreCandidates && probedCodingRatio(scratch, n) > kPoorCodingRatio);
    if (!poor || choices.moreCandidates) {
        for (uint32_t params : kCandidateParams) tryParams(params);
        if (choices.moreCandidates) {
            for (uint32_t params : kMoreCandidateParams) tryParams(params);
        }
    }
    if (choices.moreCandidates) {
        for (uint32_t params : {kPoorRunsParams, kPoorPlainParams}) tryParams(params);
    } else if (poor || double(bestCost) > kPoorCodingRatio * n) {
        tryParams(poorParams(scratch.lastColumn.data(), n, choices.preferFastDecoding));
    }
    if (choices.preferFastDecoding && !poor && bestParams != qzf::kFixedModelParams) {
        scratch.trial.clear();
        encodeSymbols(scratch.lastColumn.data(), n, qzf::kFixedModelParams, *scratch.models, scratch.trial);
        if (double(scratch.trial.size()) <= (1 + kFastDecodeSlack) * double(bestCost)) {
            bestCost = scratch.trial.size();
            bestParams = qzf::kFixedModelParams;
            scratch.best.swap(scratch.trial);
        }
    } else if (n <= kFixedTrialBytes) {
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
    const uint64_t storedBytes = uint64_t(job.length) + qzf::kFrameBytes;
    if (job.provisional && (recordBytes > qzf::kRecordBufferBytes || recordBytes >= storedBytes ||
                            double(recordBytes) > (1 - choices.minimumGain) * double(storedBytes))) {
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
