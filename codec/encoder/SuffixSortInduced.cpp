// Linear-time suffix sorting by induced sorting: classify suffixes as smaller (S) or larger (L) than
// their successor, sort the leftmost-S substrings, recurse on their names when they are not unique,
// then induce the order of every suffix from the sorted leftmost-S suffixes. The end of the text acts
// as a sentinel smaller than every byte, so a proper prefix sorts before the longer suffix.
#include <algorithm>
#include <vector>

#include "SuffixSort.h"

namespace {

template <class Char>
class InducedSorter {
public:
    InducedSorter(const Char* s, int32_t* sa, int32_t n, int32_t alphabet)
        : s_(s), sa_(sa), n_(n), isS_(size_t(n)), counts_(size_t(alphabet)), bucket_(size_t(alphabet)) {}

    void run();

private:
    bool isLms(int32_t i) const { return i > 0 && isS_[size_t(i)] && !isS_[size_t(i - 1)]; }
    void bucketStarts();
    void bucketEnds();
    void induce();
    bool equalLmsSubstrings(int32_t p, int32_t q) const;

    const Char* s_;
    int32_t* sa_;
    int32_t n_;
    std::vector<uint8_t> isS_;
    std::vector<int32_t> counts_;
    std::vector<int32_t> bucket_;
};

template <class Char>
void InducedSorter<Char>::bucketStarts() {
    int32_t sum = 0;
    for (size_t c = 0; c < counts_.size(); ++c) {
        bucket_[c] = sum;
        sum += counts_[c];
    }
}

template <class Char>
void InducedSorter<Char>::bucketEnds() {
    int32_t sum = 0;
    for (size_t c = 0; c < counts_.size(); ++c) {
        sum += counts_[c];
        bucket_[c] = sum;
    }
}

// From the leftmost-S suffixes at their bucket ends, places every L suffix (left to right) and then
// every S suffix (right to left). The last suffix is L, being larger than the sentinel before it.
template <class Char>
void InducedSorter<Char>::induce() {
    bucketStarts();
    sa_[bucket_[size_t(s_[n_ - 1])]++] = n_ - 1;
    for (int32_t i = 0; i < n_; ++i) {
        const int32_t j = sa_[i] - 1;
        if (j >= 0 && !isS_[size_t(j)]) {
            sa_[bucket_[size_t(s_[j])]++] = j;
        }
    }
    bucketEnds();
    for (int32_t i = n_; i-- > 0;) {
        const int32_t j = sa_[i] - 1;
        if (j >= 0 && isS_[size_t(j)]) {
            sa_[--bucket_[size_t(s_[j])]] = j;
        }
    }
}

// Two leftmost-S substrings (from one such position up to the next, inclusive) are equal when their
// bytes and types agree up to a common end; the one that runs into the sentinel is unique.
template <class Char>
bool InducedSorter<Char>::equalLmsSubstrings(int32_t p, int32_t q) const {
    for (int32_t d = 0;; ++d) {
        if (p + d == n_ || q + d == n_) {
            return false;
        }
        if (s_[p + d] != s_[q + d] || isS_[size_t(p + d)] != isS_[size_t(q + d)]) {
            return false;
        }
        if (d > 0) {
            const bool endP = isLms(p + d);
            const bool endQ = isLms(q + d);
            if (endP || endQ) {
                return endP && endQ;
            }
        }
    }
}

template <class Char>
void InducedSorter<Char>::run() {
    for (int32_t i = n_ - 1; i-- > 0;) {
        isS_[size_t(i)] = s_[i] < s_[i + 1] || (s_[i] == s_[i + 1] && isS_[size_t(i + 1)]);
    }
    for (int32_t i = 0; i < n_; ++i) {
        ++counts_[size_t(s_[i])];
    }

    // Sort the leftmost-S substrings by one induction from their unsorted positions.
    std::fill(sa_, sa_ + n_, -1);
    bucketEnds();
    for (int32_t i = 1; i < n_; ++i) {
        if (isLms(i)) {
            sa_[--bucket_[size_t(s_[i])]] = i;
        }
    }
    induce();

    int32_t lmsCount = 0;
    for (int32_t i = 0; i < n_; ++i) {
        if (isLms(sa_[i])) {
            sa_[lmsCount++] = sa_[i];
        }
    }
    if (lmsCount == 0) {
        return;  // all suffixes were induced from the sentinel alone
    }

    // Name the substrings in sorted order. Leftmost-S positions are at least two apart, so p / 2
    // gives each its own slot in the upper part, and lmsCount <= n / 2 leaves room for the names.
    std::fill(sa_ + lmsCount, sa_ + n_, -1);
    int32_t names = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < lmsCount; ++i) {
        const int32_t p = sa_[i];
        if (previous < 0 || !equalLmsSubstrings(p, previous)) {
            ++names;
            previous = p;
        }
        sa_[lmsCount + p / 2] = names - 1;
    }
    int32_t* reduced = sa_ + n_ - lmsCount;
    for (int32_t i = n_, j = n_; i-- > lmsCount;) {
        if (sa_[i] >= 0) {
            sa_[--j] = sa_[i];
        }
    }

    // Order of the leftmost-S suffixes: from the reduced text's suffix array, or directly when every
    // name is unique.
    if (names < lmsCount) {
        InducedSorter<int32_t>(reduced, sa_, lmsCount, names).run();
    } else {
        for (int32_t i = 0; i < lmsCount; ++i) {
            sa_[reduced[i]] = i;
        }
    }
    for (int32_t i = 1, j = 0; i < n_; ++i) {
        if (isLms(i)) {
            reduced[j++] = i;
        }
    }
    for (int32_t i = 0; i < lmsCount; ++i) {
        sa_[i] = reduced[sa_[i]];
    }

    // Put them at their bucket ends, last first (a target is never left of its source), and induce.
    std::fill(sa_ + lmsCount, sa_ + n_, -1);
    bucketEnds();
    for (int32_t i = lmsCount; i-- > 0;) {
        const int32_t p = sa_[i];
        sa_[i] = -1;
        sa_[--bucket_[size_t(s_[p])]] = p;
    }
    induce();
}

}  // namespace

void sortSuffixesInduced(const uint8_t* text, int32_t* sa, uint32_t n) {
    if (n == 0) {
        return;
    }
    InducedSorter<uint8_t>(text, sa, int32_t(n), 256).run();
}
