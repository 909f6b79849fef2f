// MT19937 keystream: seeding, regeneration of all 624 words at once, keying and word folding.
#include "KeystreamCipher.h"

const char kDefaultPassPhrase[] = "PlumKestrelHollow";
const char kHeaderKeyLabel[] = "Lintel";

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;

// The 1998 seeding: each word takes the high half of one LCG step and the high half of the next.
void fillSeedWords(uint32_t x, uint32_t* words) {
    for (int i = 0; i < KeystreamCipher::kStateWords; ++i) {
        uint32_t w = x & 0xFFFF0000u;
        x = x * 69069u + 1;
        w |= x >> 16;
        x = x * 69069u + 1;
        words[i] = w;
    }
}

inline uint32_t twist(uint32_t current, uint32_t next, uint32_t far) {
    uint32_t y = (current & kUpperMask) | (next & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0u);
}

inline uint32_t rotl(uint32_t v, uint32_t r) {
    return r == 0 ? v : (v << r) | (v >> (32 - r));
}

inline uint32_t rotationOf(uint32_t t) {
    uint32_t u = t ^ (t >> 16);
    return ((u >> 8) ^ u) & 31;
}

}  // namespace

KeystreamCipher::KeystreamCipher() {
    seed(kDefaultSeed);
    byteCounter_ = 0;
}

void KeystreamCipher::seed(uint32_t x) {
    fillSeedWords(x, state_);
    regenerate();
}

void KeystreamCipher::regenerate() {
    constexpr int n = kStateWords;
    int k = 0;
    for (; k < n - kShift; ++k) {
        state_[k] = twist(state_[k], state_[k + 1], state_[k + kShift]);
    }
    // The spare word lets the last step read the new first word as its successor.
    state_[n] = state_[0];
    for (; k < n; ++k) {
        state_[k] = twist(state_[k], state_[k + 1], state_[k - (n - kShift)]);
    }
    for (k = 0; k < n; ++k) {
        uint32_t y = state_[k];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        outputs_[k] = y;
    }
    outputIndex_ = 0;
}

uint32_t KeystreamCipher::nextOutput() {
    if (outputIndex_ >= kStateWords) {
        regenerate();
    }
    return outputs_[outputIndex_++];
}

void KeystreamCipher::setKey(const std::string& keyText) {
    byteCounter_ = 0;
    uint32_t mix[kStateWords] = {};
    const size_t n = keyText.size();
    for (size_t i = 0; i < n; ++i) {
        // Bytes of 0x80 and above are sign-extended before being spread over the word.
        uint32_t b = uint32_t(int32_t(int8_t(static_cast<unsigned char>(keyText[i]))));
        uint32_t w = b | (b << 8);
        w |= w << 16;
        size_t j = (i + 1) % kStateWords;
        mix[j] = w ^ (mix[j] << 8);
    }
    const size_t m = n + 1 < size_t(kStateWords) ? n + 1 : size_t(kStateWords);
    fillSeedWords(kDefaultSeed, state_);
    for (size_t i = 0; i < size_t(kStateWords); ++i) {
        state_[i] ^= mix[i % m];
    }
    regenerate();
}

uint8_t KeystreamCipher::nextByte() {
    const uint32_t shift = uint32_t(byteCounter_ & 3) * 8;
    if ((byteCounter_ & 3) == 0) {
        uint32_t g[8];
        for (uint32_t& v : g) {
            v = nextOutput();
        }
        currentWord_ = rotl(g[0] ^ g[2], rotationOf(g[1] ^ g[3])) ^ rotl(g[4] ^ g[6], rotationOf(g[5] ^ g[7]));
    }
    // The counter only selects a byte of the word; letting it wrap would be undefined for a signed type.
    byteCounter_ = int32_t((uint32_t(byteCounter_) + 1) & 0x7FFFFFFFu);
    return uint8_t(currentWord_ >> shift);
}

void KeystreamCipher::apply(uint8_t* buffer, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        buffer[i] ^= nextByte();
    }
}
