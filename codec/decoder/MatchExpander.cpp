// LZP expansion: literal runs alternate with matches copied from where the current two-byte context
// was last seen, the lengths coming from the match stream. Bytes are copied a run at a time and the
// position table filled after each run.
#include "MatchExpander.h"

#include <cstring>

#include "BlockFormat.h"
#include "MatchModel.h"

namespace {

// Enters positions from..to of the output, just restored, into the position table, each under the
// context before it, in ascending order as a byte-by-byte expansion would. Past the first two, a
// position's context is the two bytes before it, read back from the output, so the entries do not
// wait on each other. context is that of position from; returns that of position to.
uint32_t recordPositions(const uint8_t* output, uint32_t from, uint32_t to, uint32_t context,
                         uint32_t* positionTable) {
    const bool chainedOnly = to - from < 2;
    uint32_t k = from;
    for (const uint32_t chained = chainedOnly ? to : from + 2; k < chained; ++k) {
        positionTable[context] = k;
        context = lzp::nextContext(context, output[k]);
    }
    if (chainedOnly) return context;
    for (; k < to; ++k) positionTable[lzp::nextContext(output[k - 2], output[k - 1])] = k;
    return lzp::nextContext(output[to - 2], output[to - 1]);
}

// output[k..k+length) = output[source..source+length), as an ascending byte-by-byte copy would
// leave it: a source less than length bytes behind k repeats the output written since source.
void copyMatch(uint8_t* output, uint32_t k, uint32_t source, uint32_t length) {
    if (source >= k || source + length <= k) {
        // Ahead of k (bytes of an earlier block), each byte is read before the copy reaches it.
        std::memmove(output + k, output + source, length);
        return;
    }
    // A repeat of period k - source: one period, then what is written doubles until done.
    const uint32_t period = k - source;
    std::memcpy(output + k, output + source, period);
    for (uint32_t done = period; done < length;) {
        const uint32_t step = length - done < done ? length - done : done;
        std::memcpy(output + k + done, output + k, step);
        done += step;
    }
}

}  // namespace

BlockError expandMatches(uint8_t* output, const uint8_t* literals, uint32_t n,
                         const ByteSource& matchStream, uint32_t l, uint32_t* positionTable) {
    if (l > qzf::kOutputBufferBytes || n > qzf::kMaxTransformBytes) return BlockError::tooLarge;

    RangeDecoder decoder(matchStream);
    decoder.start();
    lzp::LengthModels models;

    uint32_t context = 0;
    uint32_t k = 0;  // output position
    uint32_t j = 0;  // literal position
    while (k < l) {
        // Lengths are 64-bit: a gamma value near 2^32 plus the minimum match must not wrap.
        const uint64_t literalRun = decoder.decodeGamma(models.literalRun, rc::kGammaLimit, lzp::kLengthModelShift);
        if (literalRun > l - k || literalRun > n - j) return BlockError::corrupt;
        const uint32_t run = uint32_t(literalRun);
        if (run != 0) std::memcpy(output + k, literals + j, run);
        context = recordPositions(output, k, k + run, context, positionTable);
        k += run;
        j += run;
        if (k >= l) break;

        const uint64_t match =
            uint64_t(decoder.decodeGamma(models.matchLength, rc::kGammaLimit, lzp::kLengthModelShift)) +
            qzf::kMinMatchLength;
        // The source is taken before the copy, whose positions may then replace that very entry; it
        // may also lie at or after k (bytes of an earlier block), but never past the buffer.
        const uint32_t source = positionTable[context];
        if (match > l - k || uint64_t(source) + match > qzf::kOutputBufferBytes) {
            return BlockError::corrupt;
        }
        copyMatch(output, k, source, uint32_t(match));
        context = recordPositions(output, k, k + uint32_t(match), context, positionTable);
        k += uint32_t(match);
    }
    return decoder.failed() ? BlockError::corrupt : BlockError::none;
}
