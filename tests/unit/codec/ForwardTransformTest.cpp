// Forward transform against a naive sort of the cyclic rotations, the transform's inverse, and our
// own suffix sorter against the one the build selected.
#include <gtest/gtest.h>

#include "EncoderTestData.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "ForwardTransform.h"
#include "InverseTransform.h"
#include "SuffixSort.h"

namespace {

// The last column of the sorted rotations and the set of rows equal to the text itself.
std::pair<std::vector<uint8_t>, std::vector<uint32_t>> naiveTransform(const std::vector<uint8_t>& t) {
    // Each row starts as a rotation index, and the comparator rebuilds both rotations on every
    // call, which is affordable only for the short texts used here.
    const size_t n = t.size();
    std::vector<uint32_t> rows(n);
    std::iota(rows.begin(), rows.end(), 0u);
    auto rotation = [&](uint32_t s) {
        std::vector<uint8_t> r(t.begin() + s, t.end());
        r.insert(r.end(), t.begin(), t.begin() + s);
        return r;
    };
    // A stable sort leaves equal rotations of a periodic text in start order, so ties are broken
    // one fixed way.
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return rotation(a) < rotation(b); });
    std::vector<uint8_t> last;
    std::vector<uint32_t> primary;
    for (size_t row = 0; row < n; ++row) {
        // The last byte of rotation s is t[s - 1], taken cyclically; adding n before the modulo
        // keeps s = 0 from wrapping the unsigned subtraction (n = 7, s = 0 gives t[6]).
        last.push_back(t[(rows[row] + n - 1) % n]);
        // Every row equal to the text is recorded, because equal rotations tie: for "abab" the
        // sorted rows are abab, abab, baba, baba, so rows 0 and 1 both qualify.
        if (rotation(rows[row]) == t) primary.push_back(uint32_t(row));
    }
    return {last, primary};
}

std::vector<uint8_t> randomText(encodertest::Rng& rng) {
    // Lengths of 1 to 40 bytes and alphabets of 1 to 4 letters keep the naive sort cheap and make
    // repeated rotations common.
    const uint32_t n = 1 + rng() % 40;
    const uint32_t alphabet = 1 + rng() % 4;
    std::vector<uint8_t> t;
    const uint32_t kind = rng() % 3;
    if (kind == 0) {
        for (uint32_t i = 0; i < n; ++i) t.push_back(uint8_t('a' + rng() % alphabet));
    } else {
        // A power of a random unit, possibly with a changed byte: periodic and nearly periodic.
        std::vector<uint8_t> unit(1 + rng() % 5);
        for (auto& b : unit) b = uint8_t('a' + rng() % alphabet);
        for (uint32_t i = 0; i < n; ++i) t.push_back(unit[i % unit.size()]);
        // The replacement byte is drawn from five letters, possibly outside the alphabet, so the
        // text may lose its period by one byte.
        if (kind == 2) t[rng() % n] = uint8_t('a' + rng() % 5);
    }
    return t;
}

}  // namespace

TEST(ForwardTransform, Banana) {
    const std::string text = "banana$";
    std::vector<uint8_t> last(7);
    TransformScratch scratch;
    // '$' sorts below the letters, so "$banana" is row 0 and the text itself lands at row 4; the
    // last bytes read down the rows give "annb$aa".
    const uint32_t primary = forwardTransform(reinterpret_cast<const uint8_t*>(text.data()), 7, last.data(), scratch);
    EXPECT_EQ(std::string(last.begin(), last.end()), "annb$aa");
    EXPECT_EQ(primary, 4u);
}

TEST(ForwardTransform, MatchesNaiveRotationSortIncludingPeriodicTexts) {
    // One scratch serves every seed, so each call also checks that state left by an earlier text
    // does not change the result.
    TransformScratch scratch;
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        encodertest::Rng rng(seed);
        const auto text = randomText(rng);
        const auto expected = naiveTransform(text);
        std::vector<uint8_t> last(text.size());
        const uint32_t primary = forwardTransform(text.data(), uint32_t(text.size()), last.data(), scratch);
        ASSERT_EQ(last, expected.first) << "seed " << seed;
        // The reported primary only has to be one of the rows equal to the text, not a particular
        // one.
        ASSERT_NE(std::find(expected.second.begin(), expected.second.end(), primary), expected.second.end())
            << "seed " << seed << " primary " << primary;
    }
}

TEST(ForwardTransform, InverseRestoresLargeTexts) {
    TransformScratch scratch;
    const uint32_t n = 300000;
    std::vector<std::vector<uint8_t>> texts;
    texts.emplace_back(n, 'x');  // all rotations equal
    std::vector<uint8_t> periodic;
    // 300000 is divisible by 5, so the text is an exact power of "abcab" and its rotations take
    // only five distinct values, each 60000 times.
    for (uint32_t i = 0; i < n; ++i) periodic.push_back(uint8_t("abcab"[i % 5]));  // period 5, n % 5 == 0
    texts.push_back(periodic);
    // With one 'z' the text has no cyclic period left, so all rotations differ while sharing very
    // long prefixes.
    periodic[n / 2] = 'z';
    texts.push_back(periodic);
    encodertest::Rng rng(99);
    std::vector<uint8_t> random(n);
    for (auto& b : random) b = uint8_t(rng() % 3);
    texts.push_back(random);
    for (size_t t = 0; t < texts.size(); ++t) {
        const auto& text = texts[t];
        std::vector<uint8_t> last(text.size()), back(text.size());
        std::vector<uint32_t> successor(text.size());
        const uint32_t primary = forwardTransform(text.data(), uint32_t(text.size()), last.data(), scratch);
        ASSERT_EQ(inverseTransform(back.data(), last.data(), successor.data(), uint32_t(text.size()), primary),
                  BlockError::none);
        EXPECT_TRUE(back == text) << "text " << t;
    }
}

TEST(SuffixSort, OwnSorterMatchesTheSelectedOne) {
    std::vector<std::vector<uint8_t>> texts;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        encodertest::Rng rng(seed);
        // Half the seeds draw under 64 bytes and half under 5000, so n = 0 can occur.
        const uint32_t n = rng() % 2 ? rng() % 64 : rng() % 5000;
        const uint32_t alphabet = 1 + rng() % (seed % 5 == 0 ? 256 : 4);
        std::vector<uint8_t> t(n);
        for (auto& b : t) b = uint8_t(rng() % alphabet);
        if (seed % 7 == 0 && n > 10) {
            // Since n > 10 makes n / 3 at least 3, the source index is always below i and reads
            // bytes already written.
            for (uint32_t i = n / 3; i < n; ++i) t[i] = t[i - n / 3 + (i % 3)];  // long repeats
        }
        texts.push_back(t);
    }
    texts.emplace_back(100000, 0xFF);
    std::vector<uint8_t> abab;
    for (int i = 0; i < 100001; ++i) abab.push_back(uint8_t(i % 2));
    texts.push_back(abab);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& t = texts[i];
        std::vector<int32_t> a(t.size()), b(t.size());
        sortSuffixes(t.data(), a.data(), uint32_t(t.size()));
        sortSuffixesInduced(t.data(), b.data(), uint32_t(t.size()));
        ASSERT_EQ(a, b) << "text " << i << " (seed " << i + 1 << ") size " << t.size();
        // And sorted for real: neighbours in ascending order (the small texts only).
        for (size_t r = 1; r < t.size() && t.size() <= 5000; ++r) {
            // Distinct suffixes never compare equal, since a proper prefix sorts first, so strict
            // ascent must hold for every neighbouring pair.
            ASSERT_TRUE(std::lexicographical_compare(t.begin() + a[r - 1], t.end(), t.begin() + a[r], t.end()))
                << "text " << i << " row " << r;
        }
    }
}
