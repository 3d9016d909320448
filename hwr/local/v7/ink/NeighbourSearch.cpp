/*
 * Builds sorted lists of where the ink meets each row or column, one axis at a time, and answers
 * each frame's nearest-ink query on its own line by binary search. Compute builds the row lists
 * and looks up left and right. It then rebuilds the same buffers as column lists for above and
 * below, so each lookup must finish before the next build. Step crossings and single-point strokes
 * live in separate lists because different rules match and exclude them.
 */
#include "NeighbourSearch.h"

#include <algorithm>

namespace v7 {

namespace {

// Each block is rounded up to 8 bytes so the next one stays aligned for 64-bit entries.
constexpr size_t kStepBytes = Align8(sizeof(uint64_t) * NeighbourSearch::kMaxCrossings);
constexpr size_t kSingleBytes = Align8(sizeof(uint64_t) * kMaxStrokes);
constexpr size_t kStartBytes = Align8(sizeof(int32_t) * (NeighbourSearch::kMaxLines + 1));

// An entry: the position along the line in the high half (sign bit flipped, so that unsigned
// order is signed order), the id in the low half.
uint64_t Entry(int32_t at, int32_t id) {
    // Sorting entries as plain integers orders a line by position, then by id. For example,
    // positions -1 and 2 become 0x7FFFFFFF and 0x80000002 in the high half, so -1 still sorts
    // first.
    return static_cast<uint64_t>(static_cast<uint32_t>(at) ^ 0x80000000u) << 32 |
           static_cast<uint32_t>(id);
}
int32_t At(uint64_t e) {
    return static_cast<int32_t>(static_cast<uint32_t>(e >> 32) ^ 0x80000000u);
}
int32_t Id(uint64_t e) {
    return static_cast<int32_t>(static_cast<uint32_t>(e));
}
float Fl(int32_t v) {
    return static_cast<float>(v);
}

// Rows are walked along x, columns along y.
template <bool kRows>
int32_t Across(InkPoint p) {
    return kRows ? p.y : p.x;
}
template <bool kRows>
int32_t Along(InkPoint p) {
    return kRows ? p.x : p.y;
}

// The nearest entries of one line at or before pos and at or after it that are not excluded,
// folded into before and after when within reach, with the arithmetic of the direct definition.
template <class Excluded>
void Nearest(const uint64_t *b, const uint64_t *e, float pos, Excluded excluded, float *before,
             float *after) {
    const float reach = static_cast<float>(kNeighbourReach);
    // The float of a position never decreases along the sorted line.
    const uint64_t *p = std::partition_point(b, e, [pos](uint64_t k) { return Fl(At(k)) <= pos; });
    // Walking back from the first entry past pos, the first entry that is not excluded is the
    // nearest one at or before pos. If it is out of reach, so is every earlier entry, hence the
    // break either way.
    for (const uint64_t *i = p; i != b;) {
        --i;
        if (excluded(Id(*i)))
            continue;
        const float c = Fl(At(*i));
        // The comparison is in float, as in the direct definition, so a crossing exactly 32 away
        // still counts.
        if (pos - reach <= c)
            *before = std::min(*before, pos - c);
        break;
    }
    // q is the first entry at or after pos. Searching only [b, p) suffices because everything from
    // p on is past pos. An entry exactly at pos can feed both sides, giving 0 to before and to
    // after.
    const uint64_t *q = std::partition_point(b, p, [pos](uint64_t k) { return Fl(At(k)) < pos; });
    for (const uint64_t *i = q; i != e; ++i) {
        if (excluded(Id(*i)))
            continue;
        const float c = Fl(At(*i));
        if (c <= pos + reach)
            *after = std::min(*after, c - pos);
        break;
    }
}

}  // namespace

size_t NeighbourSearch::WorkspaceSize() {
    // There are three offset blocks: step starts, single starts and the cursor, which needs count
    // + 1 slots for the difference array.
    return kStepBytes + kSingleBytes + 3 * kStartBytes;
}

NeighbourSearch::NeighbourSearch(void *workspace) {
    auto *at = static_cast<unsigned char *>(workspace);
    steps_.entries = reinterpret_cast<uint64_t *>(at);
    at += kStepBytes;
    singles_.entries = reinterpret_cast<uint64_t *>(at);
    at += kSingleBytes;
    steps_.start = reinterpret_cast<int32_t *>(at);
    at += kStartBytes;
    singles_.start = reinterpret_cast<int32_t *>(at);
    at += kStartBytes;
    cursor_ = reinterpret_cast<int32_t *>(at);
}

template <bool kRows>
int NeighbourSearch::BuildLines(const InkPoint *points, const StrokeRecord *strokes,
                                int strokeCount) {
    // lo > hi marks that no point has been seen yet. With no points, count ends at 0 and no lookup
    // finds a line.
    int32_t lo = 0, hi = -1;
    for (int i = 0; i < strokeCount; ++i)
        for (int k = 0; k < strokes[i].count; ++k) {
            const int32_t v = Across<kRows>(points[strokes[i].first + k]);
            if (lo > hi) {
                lo = hi = v;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    // This is computed in 64 bits so a wide coordinate spread cannot overflow before the limit
    // check.
    const int64_t lines = static_cast<int64_t>(hi) - lo + 1;
    if (lines > kMaxLines)
        return kInkBadArgument;
    const int32_t count = static_cast<int32_t>(lines);
    steps_.first = singles_.first = lo;
    steps_.count = singles_.count = count;

    // Steps: entries per line by differences, then offsets, then the crossings themselves.
    std::fill(cursor_, cursor_ + count + 1, 0);
    for (int i = 0; i < strokeCount; ++i) {
        const InkPoint *p = points + strokes[i].first;
        for (int k = 0; k + 1 < strokes[i].count; ++k) {
            const int32_t a = Across<kRows>(p[k]), b = Across<kRows>(p[k + 1]);
            // A step that stays on one line crosses no line and is skipped, as in the direct
            // definition.
            if (a == b)
                continue;
            ++cursor_[std::min(a, b) - lo];
            --cursor_[std::max(a, b) - lo + 1];
        }
    }
    int64_t total = 0;
    // The running sum turns differences into per-line counts and the counts into start offsets.
    // The total is checked at every line so it never passes kMaxCrossings unnoticed.
    for (int32_t v = 0, run = 0; v < count; ++v) {
        run += cursor_[v];
        steps_.start[v] = static_cast<int32_t>(total);
        total += run;
        if (total > kMaxCrossings)
            return kInkBadArgument;
    }
    steps_.start[count] = static_cast<int32_t>(total);
    // cursor_ now holds each line's next free slot.
    std::copy(steps_.start, steps_.start + count, cursor_);
    for (int i = 0; i < strokeCount; ++i) {
        const int32_t first = strokes[i].first;
        for (int32_t k = first; k + 1 < first + strokes[i].count; ++k) {
            const InkPoint a = points[k], b = points[k + 1];
            const int32_t a0 = Across<kRows>(a), b0 = Across<kRows>(b);
            if (a0 == b0)
                continue;
            const int32_t a1 = Along<kRows>(a), b1 = Along<kRows>(b);
            // Integer division truncates toward zero, like the definition's integer X. A step from
            // (0, 0) to (4, 2) crosses rows 0, 1 and 2 at X = 0, 2 and 4. The id is the step's
            // first point.
            for (int32_t v = std::min(a0, b0); v <= std::max(a0, b0); ++v)
                steps_.entries[cursor_[v - lo]++] = Entry((b1 - a1) * (v - a0) / (b0 - a0) + a1, k);
        }
    }
    // Sorting each line once lets every frame find its neighbours by binary search.
    for (int32_t v = 0; v < count; ++v)
        std::sort(steps_.entries + steps_.start[v], steps_.entries + steps_.start[v + 1]);

    // Single-point strokes: one entry each, on the line of its point.
    std::fill(cursor_, cursor_ + count, 0);
    // Single points go through the same count, offset, fill and sort passes, with the point index
    // as id. Only count cursor slots need clearing here.
    for (int i = 0; i < strokeCount; ++i)
        if (strokes[i].count == 1)
            ++cursor_[Across<kRows>(points[strokes[i].first]) - lo];
    int32_t n = 0;
    for (int32_t v = 0; v < count; ++v) {
        singles_.start[v] = n;
        n += cursor_[v];
    }
    singles_.start[count] = n;
    std::copy(singles_.start, singles_.start + count, cursor_);
    for (int i = 0; i < strokeCount; ++i)
        if (strokes[i].count == 1) {
            const InkPoint p = points[strokes[i].first];
            singles_.entries[cursor_[Across<kRows>(p) - lo]++] =
                Entry(Along<kRows>(p), strokes[i].first);
        }
    for (int32_t v = 0; v < count; ++v)
        std::sort(singles_.entries + singles_.start[v], singles_.entries + singles_.start[v + 1]);
    return 0;
}

template <bool kRows>
void NeighbourSearch::Lookup(FeatureFrame *frames, int frameCount) const {
    const float firstLine = Fl(steps_.first), endLine = Fl(steps_.first + steps_.count);
    for (int fi = 0; fi < frameCount; ++fi) {
        FeatureFrame &f = frames[fi];
        // For rows, pos is x along the line and across is y naming it; for columns the two swap.
        const float pos = kRows ? f.x : f.y, across = kRows ? f.y : f.x;
        float before = kNoNeighbour, after = kNoNeighbour;
        // trunc(across) names the line; far outside the lines there is nothing (and no cast).
        if (across > firstLine - 2.0f && across < endLine + 1.0f) {
            // The float test only keeps the cast in range. This check on the truncated value
            // decides whether the frame lies on a line at all.
            const int32_t v = static_cast<int32_t>(across) - steps_.first;
            if (v >= 0 && v < steps_.count) {
                const int32_t cur = f.currentPoint, prev = f.previousPoint;
                // Steps whose first point (k) or last point (k + 1) is the current point are
                // passed over.
                Nearest(
                    steps_.entries + steps_.start[v], steps_.entries + steps_.start[v + 1], pos,
                    [cur](int32_t k) { return k == cur || k + 1 == cur; }, &before, &after);
                // A single point counts only where the frame lies exactly on its line.
                if (Fl(v + steps_.first) == across)
                    Nearest(
                        singles_.entries + singles_.start[v],
                        singles_.entries + singles_.start[v + 1], pos,
                        [cur, prev](int32_t k) { return k == prev || k == cur; }, &before, &after);
            }
        }
        // Rows give horizontal distances, left before and right after. For columns, smaller y is
        // above and larger y below.
        if (kRows) {
            f.left = before;
            f.right = after;
        } else {
            f.above = before;
            f.below = after;
        }
    }
}

int NeighbourSearch::Compute(const InkPoint *points, const StrokeRecord *strokes, int strokeCount,
                             FeatureFrame *frames, int frameCount) {
    // Rows are fully looked up before the columns overwrite the shared buffers. A column failure
    // leaves left and right already set.
    if (int code = BuildLines<true>(points, strokes, strokeCount))
        return code;
    Lookup<true>(frames, frameCount);
    if (int code = BuildLines<false>(points, strokes, strokeCount))
        return code;
    Lookup<false>(frames, frameCount);
    return 0;
}

}  // namespace v7
