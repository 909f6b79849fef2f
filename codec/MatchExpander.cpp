// LZP expansion: literal runs alternate with matches copied from where the current two-byte context
// was last seen, the lengths coming from the match stream.
#include "MatchExpander.h"

namespace {
constexpr uint32_t kLengthModelShift = 6;
}

BlockError expandMatches(uint8_t* output, const uint8_t* literals, uint32_t n,
                         const ByteSource& matchStream, uint32_t l, uint32_t* positionTable) {
    if (l > qzf::kOutputBufferBytes || n > qzf::kMaxTransformBytes) return BlockError::tooLarge;

    RangeDecoder decoder(matchStream);
    decoder.start();
    rc::ModelEntry literalModel[rc::kGammaLimit];
    rc::ModelEntry matchModel[rc::kGammaLimit];
    for (uint32_t i = 0; i < rc::kGammaLimit; ++i) literalModel[i] = matchModel[i] = rc::kModelStart;

    uint32_t context = 0;
    uint32_t k = 0;  // output position
    uint32_t j = 0;  // literal position
    while (k < l) {
        // Lengths are 64-bit: a gamma value near 2^32 plus the minimum match must not wrap.
        const uint64_t literalRun = decoder.decodeGamma(literalModel, rc::kGammaLimit, kLengthModelShift);
        if (literalRun > l - k || literalRun > n - j) return BlockError::corrupt;
        for (uint32_t end = k + uint32_t(literalRun); k < end; ++k, ++j) {
            const uint8_t byte = literals[j];
            output[k] = byte;
            positionTable[context] = k;
            context = ((context << 8) | byte) & 0xFFFF;
        }
        if (k >= l) break;

        const uint64_t match =
            uint64_t(decoder.decodeGamma(matchModel, rc::kGammaLimit, kLengthModelShift)) +
            qzf::kMinMatchLength;
        // The source is taken before the copy, which may then overwrite that very table entry; it
        // may also lie at or after k (bytes of an earlier block), but never past the buffer.
        uint32_t source = positionTable[context];
        if (match > l - k || uint64_t(source) + match > qzf::kOutputBufferBytes) {
            return BlockError::corrupt;
        }
        // Byte by byte and ascending: a source less than match bytes behind k repeats fresh output.
        for (uint32_t end = k + uint32_t(match); k < end; ++k, ++source) {
            const uint8_t byte = output[source];
            output[k] = byte;
            positionTable[context] = k;
            context = ((context << 8) | byte) & 0xFFFF;
        }
    }
    return decoder.failed() ? BlockError::corrupt : BlockError::none;
}
