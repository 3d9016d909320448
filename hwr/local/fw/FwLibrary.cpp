/*
 * Validates an fwlib.dic image in memory and answers cost queries from it. ParseFwLibrary checks
 * the header, the section bounds, the unigram and bigram ordering, and every cost and weight range
 * before it writes anything to the view. The view's pointers point into the caller's image, so the
 * image must outlive the view. UnigramCost and BigramCost use binary searches that depend on the
 * ascending codes and on the non-decreasing first-bigram indexes that the parser enforced.
 */
#include "FwLibrary.h"

#include <cstring>

#include "hwrbase/LittleEndian.h"

namespace fweng {

using hwrbase::ReadI16;
using hwrbase::ReadU16;
using hwrbase::ReadU32;

namespace {

// A section of `count` records of `record` bytes at `offset` lies after the header and inside
// the image (64-bit arithmetic: no count or offset can wrap).
bool SectionFits(uint32_t offset, uint32_t count, uint32_t record, size_t size) {
    const uint64_t end = uint64_t{offset} + uint64_t{count} * record;
    return offset >= kFwLibraryHeaderSize && end <= size;
}

bool CostOk(int32_t cost) {
    return cost >= 0 && cost <= kFwMaxCost;
}

// Limits of the weights: a resource cannot make the engine divide by zero, overflow its
// 32-bit costs or allow more pieces than a session holds.
bool WeightOk(int index, int32_t v) {
    // Width and spread weights start at 1 because they are used as divisors elsewhere; only the
    // character offset may be negative.
    switch (index) {
        case kWeightWidthSpread:
        case kWeightWidthMean:
        case kWeightMaxWidth:
            return v >= 1 && v <= 100000;
        case kWeightMaxPieces:
            return v >= 1 && v <= 64;
        case kWeightCollision:
            return v >= 0 && v <= 1000;
        case kWeightCharOffset:
            return v >= -1000000 && v <= 1000000;
        default:
            return v >= 0 && v <= 1000000;
    }
}

}  // namespace

FwLibraryProblem ParseFwLibrary(const void *image, size_t size, FwLibraryView *view) {
    const auto *p = static_cast<const uint8_t *>(image);
    if (p == nullptr || size < kFwLibraryHeaderSize)
        return kFwLibTooSmall;
    if (std::memcmp(p, kFwLibraryMagic, 4) != 0)
        return kFwLibMagic;
    if (ReadU16(p + 4) != kFwLibraryVersion)
        return kFwLibVersion;
    const uint16_t kind = ReadU16(p + 6);
    if (kind != kFwKindChinese && kind != kFwKindLatin)
        return kFwLibKind;
    // The stored size must equal `size` exactly, not just fit inside it.
    if (ReadU32(p + 8) != size)
        return kFwLibSize;
    const uint32_t uCount = ReadU32(p + 12), uOffset = ReadU32(p + 16);
    const uint32_t bCount = ReadU32(p + 20), bOffset = ReadU32(p + 24);
    const uint32_t wCount = ReadU32(p + 28), wOffset = ReadU32(p + 32);
    const int32_t unknown = static_cast<int32_t>(ReadU32(p + 36));
    // Requiring at least one unigram keeps the searches from running on an empty table. Requiring
    // the exact weight count ensures the weight loop below reads only the section checked here.
    if (uCount < 1 || uCount > kFwMaxUnigrams || bCount > kFwMaxBigrams ||
        wCount != kFwWeightCount)
        return kFwLibCount;
    if (!SectionFits(uOffset, uCount, kFwUnigramRecord, size) ||
        !SectionFits(bOffset, bCount, kFwBigramRecord, size) ||
        !SectionFits(wOffset, wCount, 4, size))
        return kFwLibSection;
    if (!CostOk(unknown))
        return kFwLibCostRange;
    const uint8_t *u = p + uOffset;
    uint32_t previousFirst = 0;
    // This loop enforces strictly ascending codes for FindUnigram and first indexes that never
    // decrease and never exceed B. Those two rules make each record's run [first, next first) a
    // valid slice of the bigram section.
    for (uint32_t i = 0; i < uCount; ++i) {
        const uint8_t *r = u + i * kFwUnigramRecord;
        if (i > 0 && ReadU16(r) <= ReadU16(r - kFwUnigramRecord))
            return kFwLibOrder;
        if (!CostOk(ReadI16(r + 2)) || !CostOk(ReadI16(r + 4)))
            return kFwLibCostRange;
        const uint32_t first = ReadU32(r + 8);
        if (first < previousFirst || first > bCount)
            return kFwLibOrder;
        previousFirst = first;
    }
    const uint8_t *b = p + bOffset;
    for (uint32_t i = 0; i < uCount; ++i) {
        const uint32_t first = ReadU32(u + i * kFwUnigramRecord + 8);
        // For example, firsts 0, 3, 3 with B = 5 give runs [0,3), [3,3) (empty) and [3,5).
        const uint32_t end = i + 1 < uCount ? ReadU32(u + (i + 1) * kFwUnigramRecord + 8) : bCount;
        for (uint32_t k = first; k < end; ++k) {
            const uint8_t *r = b + k * kFwBigramRecord;
            // Ascending order is checked only within one run, because a new first code restarts
            // the order.
            if (k > first && ReadU16(r) <= ReadU16(r - kFwBigramRecord))
                return kFwLibOrder;
            if (!CostOk(ReadI16(r + 2)))
                return kFwLibCostRange;
        }
    }
    // The view is built locally and copied out only after every check passes, so a failed parse
    // leaves `*view` unchanged.
    FwLibraryView v;
    for (int i = 0; i < kFwWeightCount; ++i) {
        // The raw u32 is cast to signed, so 0xFFFFFFFF reads as -1 and only the character offset
        // accepts such a value.
        v.weights[i] = static_cast<int32_t>(ReadU32(p + wOffset + 4 * i));
        if (!WeightOk(i, v.weights[i]))
            return kFwLibCostRange;
    }
    v.unigrams = u;
    v.unigramCount = uCount;
    v.bigrams = b;
    v.bigramCount = bCount;
    v.unknownCost = unknown;
    v.kind = kind;
    *view = v;
    return kFwLibOk;
}

namespace {

// The unigram record of `code`, or null.
const uint8_t *FindUnigram(const FwLibraryView &lib, uint16_t code) {
    // This is a half-open [lo, hi) search. With a single record, mid is 0 and the loop ends after
    // one comparison.
    uint32_t lo = 0, hi = lib.unigramCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint16_t c = ReadU16(lib.unigrams + mid * kFwUnigramRecord);
        if (c == code)
            return lib.unigrams + mid * kFwUnigramRecord;
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

}  // namespace

int32_t UnigramCost(const FwLibraryView &lib, uint16_t code) {
    const uint8_t *r = FindUnigram(lib, code);
    // A code missing from the model costs the header's unknown cost.
    return r ? ReadI16(r + 2) : lib.unknownCost;
}

int32_t BigramCost(const FwLibraryView &lib, uint16_t previous, uint16_t code) {
    const uint8_t *r = FindUnigram(lib, previous);
    // An unknown previous code has no backoff, so only the code's own cost counts.
    if (r == nullptr)
        return UnigramCost(lib, code);
    uint32_t lo = ReadU32(r + 8);
    // The last unigram record's run ends at the bigram count, because no next record exists to
    // bound it.
    const bool last = r + kFwUnigramRecord >= lib.unigrams + lib.unigramCount * kFwUnigramRecord;
    uint32_t hi = last ? lib.bigramCount : ReadU32(r + kFwUnigramRecord + 8);
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint16_t c = ReadU16(lib.bigrams + mid * kFwBigramRecord);
        if (c == code)
            return ReadI16(lib.bigrams + mid * kFwBigramRecord + 2);
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    // If the pair is not listed, the cost is the previous code's backoff plus the code's own cost,
    // for example 500 + 2000 = 2500.
    return ReadI16(r + 4) + UnigramCost(lib, code);
}

}  // namespace fweng
