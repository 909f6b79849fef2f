// LZP expansion: literal runs alternate with matches copied from where the current two-byte context
// was last seen, the lengths coming from the match stream.
#include "MatchExpander.h"

#include "BlockFormat.h"
#include "MatchModel.h"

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
        for (uint32_t end = k + uint32_t(literalRun); k < end; ++k, ++j) {
            const uint8_t byte = literals[j];
            output[k] = byte;
            positionTable[context] = k;
            context = lzp::nextContext(context, byte);
        }
        if (k >= l) break;

        const uint64_t match =
            uint64_t(decoder.decodeGamma(models.matchLength, rc::kGammaLimit, lzp::kLengthModelShift)) +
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
            context = lzp::nextContext(context, byte);
        }
    }
    return decoder.failed() ? BlockError::corrupt : BlockError::none;
}
