// Keystream cipher: the generator against the published MT19937 vectors and against the standard
// library's engine loaded with the state the key text should produce, and the keystream's properties.
#include "KeystreamCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWords = KeystreamCipher::kStateWords;

// The 1998 seeding sequence of 4357: the high halves of two LCG (69069) steps per word.
std::vector<uint32_t> seedWords4357() {
    std::vector<uint32_t> words(kWords);
    uint32_t x = 4357;
    for (uint32_t& w : words) {
        uint32_t high = x & 0xFFFF0000u;
        x = x * 69069u + 1;
        w = high | (x >> 16);
        x = x * 69069u + 1;
    }
    return words;
}

// An independent MT19937 over a given state vector: the standard engine, loaded through its text form.
std::mt19937 engineWithState(const std::vector<uint32_t>& state) {
    std::ostringstream text;
    for (uint32_t w : state) {
        text << w << ' ';
    }
    text << kWords;  // position: a full twist before the first output
    std::mt19937 engine;
    std::istringstream in(text.str());
    in >> engine;
    return engine;
}

// Expected state after setKey: the seeding words XOR the key words, the key words repeating with period m.
std::vector<uint32_t> keyedState(const std::vector<uint32_t>& keyWords, size_t period) {
    std::vector<uint32_t> state = seedWords4357();
    for (size_t i = 0; i < state.size(); ++i) {
        const size_t j = i % period;
        state[i] ^= j < keyWords.size() ? keyWords[j] : 0u;
    }
    return state;
}

void expectOutputsMatch(KeystreamCipher& cipher, std::mt19937 engine, const char* what) {
    // Past the first regeneration, so both the keyed state and a later one are compared.
    for (int i = 0; i < 2 * kWords + 5; ++i) {
        ASSERT_EQ(cipher.nextOutput(), uint32_t(engine())) << what << ", output " << i;
    }
}

std::vector<uint8_t> keystream(KeystreamCipher& cipher, size_t count) {
    std::vector<uint8_t> bytes(count, 0);
    cipher.apply(bytes.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> keystreamFor(const std::string& key, size_t count) {
    KeystreamCipher cipher;
    cipher.setKey(key);
    return keystream(cipher, count);
}

TEST(KeystreamCipher, PublishedGeneratorOutputsForTheEmptyKey) {
    KeystreamCipher fresh;
    KeystreamCipher keyed;
    keyed.setKey("");
    for (KeystreamCipher* cipher : {&fresh, &keyed}) {
        EXPECT_EQ(cipher->nextOutput(), 0xAAE64AC3u);
        EXPECT_EQ(cipher->nextOutput(), 0x5E7C47DAu);
        EXPECT_EQ(cipher->nextOutput(), 0xB98E8121u);
    }
    // The reference engine agrees, which vouches for the reference used in the keying tests below.
    std::mt19937 engine = engineWithState(seedWords4357());
    EXPECT_EQ(uint32_t(engine()), 0xAAE64AC3u);
    KeystreamCipher again;
    expectOutputsMatch(again, engineWithState(seedWords4357()), "empty key");
}

TEST(KeystreamCipher, PublishedKeystreamForTheEmptyKey) {
    const std::vector<uint8_t> expected = {0x4c, 0xf7, 0x1a, 0xf9, 0x3e, 0x30, 0xa5, 0x01};
    EXPECT_EQ(keystreamFor("", 8), expected);
    KeystreamCipher fresh;
    EXPECT_EQ(keystream(fresh, 8), expected);
}

TEST(KeystreamCipher, KeyTextsGiveTheExpectedState) {
    const std::string k623(623, '\x01');
    std::string k624 = k623 + '\x02';
    std::string k625 = std::string(624, '\x01') + '\x03';
    struct Case {
        const char* what;
        std::string key;
        std::vector<uint32_t> keyWords;  // A[0], A[1], ...
        size_t period;
    };
    std::vector<uint32_t> ones623(kWords, 0x01010101u);
    ones623[0] = 0;
    std::vector<uint32_t> ones624 = ones623;
    ones624[0] = 0x02020202u;
    // The 625th byte wraps to A[1], shifting the word already there left by 8 bits.
    std::vector<uint32_t> wrapped(kWords, 0x01010101u);
    wrapped[1] = 0x03030303u ^ 0x01010100u;
    const Case cases[] = {
        {"ASCII byte", "A", {0, 0x41414141u}, 2},
        {"0x82 sign-extended", "\x82", {0, 0xFFFFFF82u}, 2},
        {"0xFF sign-extended", "\xFF", {0, 0xFFFFFFFFu}, 2},
        {"0x7F not extended", "\x7F", {0, 0x7F7F7F7Fu}, 2},
        {"two bytes", "\x83\x5C", {0, 0xFFFFFF83u, 0x5C5C5C5Cu}, 3},
        {"623 bytes leave A[0] zero", k623, ones623, 624},
        {"624th byte goes to A[0]", k624, ones624, 624},
        {"625th byte wraps to A[1]", k625, wrapped, 624},
    };
    for (const Case& c : cases) {
        KeystreamCipher cipher;
        cipher.setKey(c.key);
        expectOutputsMatch(cipher, engineWithState(keyedState(c.keyWords, c.period)), c.what);
    }
}

// Varied bytes: the same word XORed into every state word cancels out of the folded keystream words.
std::string variedKey(size_t length) {
    std::string key(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        key[i] = char(i * 7 + 3);
    }
    return key;
}

TEST(KeystreamCipher, ObservableEffectsOfLongKeys) {
    // Enough bytes to reach past a regeneration, where state word 0 feeds later words.
    constexpr size_t kBytes = 2000;
    const std::string k623 = variedKey(623);
    // A zero 624th byte puts 0 into A[0], which a 623-byte key already leaves there. Only the top
    // bit of state word 0 reaches the outputs, so the byte that shows A[0] is used must be 0x80 or more.
    EXPECT_EQ(keystreamFor(k623 + '\0', kBytes), keystreamFor(k623, kBytes));
    EXPECT_NE(keystreamFor(k623 + '\x81', kBytes), keystreamFor(k623, kBytes));
    // In a short key a zero byte changes the period of the key words, so it is not neutral.
    const std::string k10 = variedKey(10);
    EXPECT_NE(keystreamFor(k10 + '\0', kBytes), keystreamFor(k10, kBytes));
    // Past 624 bytes even a zero byte changes the state, through the shift of the word it lands on.
    const std::string k624 = variedKey(624);
    EXPECT_NE(keystreamFor(k624 + '\0', kBytes), keystreamFor(k624, kBytes));
}

TEST(KeystreamCipher, SplitApplyMatchesOneCall) {
    std::vector<uint8_t> plain(40);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = uint8_t(i * 37 + 5);
    }
    KeystreamCipher whole;
    whole.setKey("PlumKestrelHollow");
    std::vector<uint8_t> expected = plain;
    whole.apply(expected.data(), expected.size());
    for (size_t split = 0; split <= plain.size(); ++split) {
        KeystreamCipher cipher;
        cipher.setKey("PlumKestrelHollow");
        std::vector<uint8_t> data = plain;
        cipher.apply(data.data(), split);
        cipher.apply(data.data() + split, data.size() - split);
        EXPECT_EQ(data, expected) << "split at " << split;
    }
    KeystreamCipher byBytes;
    byBytes.setKey("PlumKestrelHollow");
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(uint8_t(plain[i] ^ byBytes.nextByte()), expected[i]) << "byte " << i;
    }
}

TEST(KeystreamCipher, RekeyingRestartsTheKeystream) {
    const std::string text = "enciphered entry data \x95\x5C\x83\x5C";
    std::vector<uint8_t> data(text.begin(), text.end());
    KeystreamCipher cipher;
    cipher.setKey(std::string(kDefaultPassPhrase) + kHeaderKeyLabel);
    cipher.apply(data.data(), data.size());
    EXPECT_NE(std::string(data.begin(), data.end()), text);
    // The same object, part-way through its keystream and then keyed again, deciphers.
    uint8_t scratch[13] = {};
    cipher.apply(scratch, sizeof scratch);
    cipher.setKey(std::string(kDefaultPassPhrase) + kHeaderKeyLabel);
    cipher.apply(data.data(), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    // Keying with the empty text returns to the seeded generator.
    cipher.setKey("");
    EXPECT_EQ(cipher.nextOutput(), 0xAAE64AC3u);
}

TEST(KeystreamCipher, FormatConstants) {
    EXPECT_EQ(std::string(kDefaultPassPhrase), "PlumKestrelHollow");
    EXPECT_EQ(std::strlen(kDefaultPassPhrase), 17u);
    EXPECT_EQ(std::string(kHeaderKeyLabel), "Lintel");
    EXPECT_NE(keystreamFor(kDefaultPassPhrase, 16), keystreamFor(std::string(kDefaultPassPhrase) + kHeaderKeyLabel, 16));
}

}  // namespace
