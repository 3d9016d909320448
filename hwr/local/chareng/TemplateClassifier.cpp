/*
 * Finds the classes whose templates lie nearest to the writing in the projected feature space. The
 * writing's raw features are projected, and so are those of its stroke-reversed form when the
 * model's mode and the range allow. Every template of the selected groups is measured on the first
 * kCoarseDims dimensions into one 500-entry heap; the survivors are measured on all dimensions
 * into a 100-entry heap. These are then ranked by that distance or by an MQDF score, filtered by
 * sub-language, and cleared of repeated classes.
 */
#include "TemplateClassifier.h"

#include <algorithm>

#include "CharDictionary.h"
#include "CharFeatures.h"

namespace chareng {

namespace {

constexpr int kCoarseKeep = 500;
constexpr int kFineKeep = 100;
constexpr uint16_t kFar = 0xFFFF;
constexpr uint32_t kNoClass = 0xFFFFFFFFu;
constexpr int32_t kMqdfNorm[kMaxEigen + 1] = {9600, 9800, 9900, 9900, 9900, 9900};

// Squares of -255..255, reached through a pointer moved by 255 so that a signed byte difference
// indexes it directly: 200 against 130 gives 4900.
struct SquareTable {
    int32_t sq[511];
    SquareTable() {
        for (int d = -255; d <= 255; ++d)
            sq[d + 255] = d * d;
    }
};
const SquareTable &Squares() {
    static const SquareTable table;
    return table;
}

struct HeapEntry {
    uint32_t cls;
    uint32_t tmpl;  // offset of the template from the main header block
    uint16_t dist;
    uint8_t which;  // 0: R1, 1: R2
    uint8_t pad;
};

// Max-heap on dist.
void SiftDown(HeapEntry *h, int n, int i) {
    // The root holds the largest kept distance, the one that a better entry replaces.
    for (;;) {
        int l = 2 * i + 1, r = l + 1, m = i;
        if (l < n && h[l].dist > h[m].dist)
            m = l;
        if (r < n && h[r].dist > h[m].dist)
            m = r;
        if (m == i)
            return;
        std::swap(h[i], h[m]);
        i = m;
    }
}

// Squared distance over dimensions [from, to); templates hold value + 128.
inline int32_t PartDistance(const uint8_t *y, const uint8_t *t, int from, int to) {
    const int32_t *sq = Squares().sq + 255;
    int32_t d = 0;
    for (int j = from; j < to; ++j)
        d += sq[static_cast<int>(y[j]) - static_cast<int>(t[j])];
    return d;
}

void Project(const EngineState &st, const int16_t *raw, uint8_t *y) {
    ProjectFeatures(raw, st.main.data, st.dim,
                    static_cast<int32_t>(ReadU32(st.main.header + kMainOffDivisor)), y);
}

struct Search {
    const EngineState &st;
    HeapEntry *heap;
    const uint8_t *y;
    uint8_t which;
    void Offer(uint32_t cls, const uint8_t *tmpl) {
        const int32_t d = PartDistance(y, tmpl, 0, kCoarseDims);
        // heap[0].dist is at most 0xFFFF, so any d below it fits the 16-bit field.
        if (d < heap[0].dist) {
            heap[0] = {cls, static_cast<uint32_t>(tmpl - st.main.header), static_cast<uint16_t>(d),
                       which, 0};
            SiftDown(heap, kCoarseKeep, 0);
        }
    }
    // Walks the groups whose range bit meets `mask`, from group 0 up to `lastGroup`.
    void Groups(uint32_t mask, int lastGroup, bool skipSpecial) {
        // Groups lie back to back after the header. p and first advance by each group's bytes and
        // class count even when the group is skipped, so class numbers run on across groups. A
        // type outside the cases below adds no templates.
        const uint8_t *h = st.main.header;
        const uint8_t *eig = h + kMainOffEigenCounts;
        const size_t dim = static_cast<size_t>(st.dim);
        const uint8_t *p = h + kMainHeaderBytes;
        uint32_t first = 0;
        for (int g = 0; g <= lastGroup; ++g) {
            const uint32_t bytes = ReadU32(h + kMainOffGroupSizes + 4 * g);
            const uint16_t count = ReadU16(h + kMainOffGroupCounts + 2 * g);
            const uint8_t type = h[kMainOffGroupTypes + g];
            const uint8_t *end = p + bytes;
            if ((kGroupMasks[g] & mask) && !(skipSpecial && g == kSpecialGroup)) {
                uint32_t cls = first;
                switch (type) {
                    case kGroupMqdf:
                    case kGroupMqdfMulti:
                        // Each MQDF record is a 16-bit header, whose more-flag keeps the next
                        // record on the same class, followed by the mean used as the template.
                        for (const uint8_t *r = p; r < end;) {
                            const uint16_t header = ReadU16(r);
                            Offer(cls, r + 2);
                            if (!(header & kRecordMoreFlag))
                                ++cls;
                            r += MqdfRecordBytes(header, eig, st.dim);
                        }
                        break;
                    // Indexed records name their own class in 16 bits; multi records give a
                    // template count, then that many templates of one class.
                    case kGroupIndexed:
                        for (const uint8_t *r = p; r < end; r += 2 + dim)
                            Offer(ReadU16(r), r + 2);
                        break;
                    case kGroupMulti:
                        for (const uint8_t *r = p; r < end; ++cls) {
                            const uint16_t m = ReadU16(r);
                            r += 2;
                            for (uint16_t t = 0; t < m; ++t, r += dim)
                                Offer(cls, r);
                        }
                        break;
                }
            }
            first += count;
            p = end;
        }
    }
};

int32_t MqdfScore(const EngineState &st, const HeapEntry &e, const uint8_t *y, int32_t fine) {
    const uint8_t *h = st.main.header;
    // e.tmpl is the mean, so the record header lies two bytes before it; n 16-bit eigenvalues and
    // then n signed eigenvectors of dim bytes follow the mean.
    const uint8_t *rec = h + e.tmpl - 2;
    const uint16_t header = ReadU16(rec);
    const int k = (header >> kRecordKindShift) & kRecordKindMask;
    const int n = h[kMainOffEigenCounts + k];
    const int dim = st.dim;
    const uint8_t *mean = rec + 2;
    const uint8_t *lambdas = mean + dim;
    const int8_t *vec = reinterpret_cast<const int8_t *>(lambdas + 2 * n);
    int32_t diff[kMaxDim];
    for (int j = 0; j < dim; ++j)
        diff[j] = static_cast<int32_t>(y[j]) - mean[j];
    // P sums each eigenvector projection squared, and Q sums the same squares divided by their
    // eigenvalues (0 read as 1).
    int64_t P = 0, Q = 0;
    for (int i = 0; i < n; ++i) {
        int32_t p = 0;
        const int8_t *v = vec + static_cast<size_t>(i) * dim;
        for (int j = 0; j < dim; ++j)
            p += diff[j] * v[j];
        const int64_t p2 = static_cast<int64_t>(p) * p;
        P += p2;
        Q += p2 / std::max<int64_t>(ReadU16(lambdas + 2 * i), 1);
    }
    const int64_t delta = ReadU16(h + kMainOffDelta + 2 * k);  // non-zero: checked at start
    // fine is the full squared distance, so (8 fine - P / 2048) / delta weighs what the
    // eigenvectors miss. Q / 2048 and the record constant are added, then the total is scaled by
    // 10000 / kMqdfNorm[n] and clamped. For example, fine 1000, P >> 11 = 4000, delta 4, Q >> 11 =
    // 300, constant 200 and n = 1 give 1500 * 10000 / 9800 = 1530.
    const int64_t score = ((8 * static_cast<int64_t>(fine) - (P >> 11)) / delta + (Q >> 11) +
                           (header & kRecordConstMask)) *
                          10000 / kMqdfNorm[n];
    return static_cast<int32_t>(std::clamp<int64_t>(score, 0, INT32_MAX));
}

}  // namespace

bool ClassifyTemplates(EngineState &st, const int16_t *pairs, CandidateList *out) {
    out->count = 0;
    if (st.main.header == nullptr)
        return true;
    ScratchPool &pool = st.pool;
    // Room for R1 and R2, and for their projections at y and y + kMaxDim.
    ScratchArray<int16_t> raw(pool, 2 * kRawFeatureCount);
    ScratchArray<uint8_t> y(pool, 2 * kMaxDim);
    ScratchArray<HeapEntry> coarse(pool, kCoarseKeep);
    ScratchArray<HeapEntry> fine(pool, kFineKeep);
    if (!raw || !y || !coarse || !fine)
        return false;

    const uint8_t mode = st.main.header[kMainOffSecondFeatureMode];
    const uint32_t range = st.params.range;
    bool second = false;
    uint32_t secondMask = 0;
    int secondLast = 0;
    // The reversed writing is searched only for mode 0 or 1, and only when the range meets that
    // mode's mask: 0x1F up to group 4, 0x31F up to group 7.
    if (mode == 0 && (range & 0x1F)) {
        second = true;
        secondMask = range & 0x1F;
        secondLast = 4;
    } else if (mode == 1 && (range & 0x31F)) {
        second = true;
        secondMask = range & 0x31F;
        secondLast = 7;
    }
    if (!ComputeRawFeatures(pairs, pool, raw.get(),
                            second ? raw.get() + kRawFeatureCount : nullptr))
        return false;
    Project(st, raw.get(), y.get());
    if (second)
        Project(st, raw.get() + kRawFeatureCount, y.get() + kMaxDim);

    // Unfilled kFar slots already form a valid heap.
    for (int i = 0; i < kCoarseKeep; ++i)
        coarse[i] = {kNoClass, 0, kFar, 0, 0};
    Search search{st, coarse.get(), y.get(), 0};
    search.Groups(range, kGroupCount - 1, false);
    // Both searches fill one heap, and the second skips the special group. which records the
    // vector used, so a class may enter once through R1 and once through R2.
    if (second) {
        search.y = y.get() + kMaxDim;
        search.which = 1;
        search.Groups(secondMask, secondLast, true);
    }

    for (int i = 0; i < kFineKeep; ++i)
        fine[i] = {kNoClass, 0, kFar, 0, 0};
    for (int i = 0; i < kCoarseKeep; ++i) {
        const HeapEntry &e = coarse[i];
        if (e.cls == kNoClass)
            continue;
        const uint8_t *yv = y.get() + e.which * kMaxDim;
        // The coarse distance plus dimensions [kCoarseDims, dim) gives the full squared distance;
        // it fits 16 bits by the same bound as in Offer.
        const int32_t d = e.dist + PartDistance(yv, st.main.header + e.tmpl, kCoarseDims, st.dim);
        if (d < fine[0].dist) {
            fine[0] = e;
            fine[0].dist = static_cast<uint16_t>(d);
            SiftDown(fine.get(), kFineKeep, 0);
        }
    }

    // Euclidean ranking as soon as a searched group has no eigenvectors.
    bool euclidean = false;
    for (int g = 0; g < kGroupCount; ++g) {
        const uint8_t type = st.main.header[kMainOffGroupTypes + g];
        if ((kGroupMasks[g] & range) && (type == kGroupIndexed || type == kGroupMulti))
            euclidean = true;
    }
    CandidateList ranked;
    for (int i = 0; i < kFineKeep; ++i) {
        const HeapEntry &e = fine[i];
        if (e.cls == kNoClass || e.dist == kFar)
            continue;
        const int32_t score =
            euclidean ? e.dist : MqdfScore(st, e, y.get() + e.which * kMaxDim, e.dist);
        ranked.Insert(e.cls, score);
    }

    // Sub-language: characters of groups 6 and 7 must be in the selected entry.
    uint32_t subFirst = 0, subEnd = 0;
    // The classes checked run from specialBase + specialCount over the counts of groups 6 and 7.
    if (st.params.sublangEntry) {
        subFirst = st.specialBase + st.specialCount;
        subEnd = subFirst + ReadU16(st.main.header + kMainOffGroupCounts + 2 * 6) +
                 ReadU16(st.main.header + kMainOffGroupCounts + 2 * 7);
    }
    for (int i = 0; i < ranked.count; ++i) {
        const Candidate &c = ranked.item[i];
        if (st.params.sublangEntry && c.cls >= subFirst && c.cls < subEnd) {
            // Such a class survives only when its T1 code is listed in the entry; a class past the
            // code table is looked up as 0xFFFF.
            const uint16_t code = c.cls < st.codeCount ? TableCode(st.tables[1], c.cls) : 0xFFFF;
            const uint16_t n = ReadU16(st.params.sublangEntry);
            bool found = false;
            for (uint16_t k = 0; k < n && !found; ++k)
                found = ReadU16(st.params.sublangEntry + 2 + 2 * k) == code;
            if (!found)
                continue;
        }
        // Only a class's first occurrence in ranked is copied, so a class met through several
        // templates, or through both R1 and R2, appears once.
        bool seen = false;
        for (int k = 0; k < out->count && !seen; ++k)
            seen = out->item[k].cls == c.cls;
        if (!seen)
            out->item[out->count++] = c;
    }
    return true;
}

}  // namespace chareng
