// XOR keystream cipher over MT19937 (seeded the 1998 way, through the multiplier 69069).
// Enciphering and deciphering are the same call; the keystream advances one byte per byte processed,
// so how the bytes are split into apply() calls does not matter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Format constants: the pass phrase used when no password is given, and the label appended to the
// key text of an enciphered header (never to the key text of entry data).
extern const char kDefaultPassPhrase[];   // "PlumKestrelHollow", 17 bytes
extern const char kHeaderKeyLabel[];      // "Lintel", 6 bytes

class KeystreamCipher {
public:
    static constexpr int kStateWords = 624;

    KeystreamCipher();  // seeded with 4357, as setKey("") leaves it
    void setKey(const std::string& keyText);
    uint8_t nextByte();
    void apply(uint8_t* buffer, size_t length);

    // The raw generator, exposed for the published MT19937 vectors.
    uint32_t nextOutput();

private:
    void seed(uint32_t x);
    void regenerate();

    int32_t byteCounter_ = 0;
    uint32_t currentWord_ = 0;
    uint32_t state_[kStateWords + 1];
    uint32_t outputs_[kStateWords];
    int32_t outputIndex_ = 0;
};
