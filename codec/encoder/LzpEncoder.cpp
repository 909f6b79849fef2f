// Stage-3 encoder: greedy longest matches from the context's last position, mirroring the decoder's
// copy loop byte for byte, including copies that reach into bytes of earlier blocks.
#include "LzpEncoder.h"

#include <algorithm>
#include <cstring>

#include "BlockFormat.h"
#include "MatchModel.h"
#include "RangeEncoder.h"

LzpState::LzpState() : window_(qzf::kOutputBufferBytes, 0), table_(qzf::kPositionTableEntries, 0) {}

void LzpState::noteStoredBytes(const uint8_t* data, uint32_t length) {
    std::memcpy(window_.data(), data, std::min<size_t>(length, window_.size()));
}

uint32_t LzpState::encodeMatches(const uint8_t* data, uint32_t length, uint8_t* literals,
                                 std::vector<uint8_t>& matchStream) {
    lzp::LengthModels models;
    RangeEncoder encoder(matchStream);

    const uint8_t* previous = window_.data();  // the buffer as the previous block left it
    const uint32_t bufferSize = uint32_t(window_.size());
    uint32_t context = 0;
    uint32_t k = 0;
    uint32_t literalCount = 0;
    uint32_t runStart = 0;
    while (k < length) {
        // The decoder copies output[src + t] at step t. For src < k that byte was written by this
        // block (it lies t bytes behind the copy's own write); otherwise it is still the previous
        // content of the buffer, since this block has only written below k + t.
        const uint32_t src = table_[context];
        uint32_t limit = std::min(length - k, src < bufferSize ? bufferSize - src : 0u);
        uint32_t m = 0;
        if (limit >= qzf::kMinMatchLength) {
            const uint8_t* from = src < k ? data + src : previous + src;
            const uint8_t* at = data + k;
            if (from[qzf::kMinMatchLength - 1] == at[qzf::kMinMatchLength - 1]) {
                while (m < limit && from[m] == at[m]) {
                    ++m;
                }
            }
        }
        if (m >= qzf::kMinMatchLength) {
            encoder.encodeGamma(models.literalRun, rc::kGammaLimit, lzp::kLengthModelShift, k - runStart);
            encoder.encodeGamma(models.matchLength, rc::kGammaLimit, lzp::kLengthModelShift, m - qzf::kMinMatchLength);
            for (uint32_t end = k + m; k < end; ++k) {
                table_[context] = k;
                context = lzp::nextContext(context, data[k]);
            }
            runStart = k;
            continue;
        }
        literals[literalCount++] = data[k];
        table_[context] = k;
        context = lzp::nextContext(context, data[k]);
        ++k;
    }
    // The decoder stops after a literal run or a match that reaches the end; a block that ends in a
    // match has no literal run after it.
    if (runStart < length) {
        encoder.encodeGamma(models.literalRun, rc::kGammaLimit, lzp::kLengthModelShift, length - runStart);
    }
    encoder.flush();
    std::memcpy(window_.data(), data, length);
    return literalCount;
}
