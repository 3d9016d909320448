/*
 * Reduces a writing to straight segments in a 64-unit frame and measures how far their end points
 * lie from packed prototypes. CutSegments fits the strokes into the frame, simplifies each by
 * Douglas-Peucker with a tolerance raised until the segments fit in kMaxSegments, and merges
 * neighbours. BuildSequences rounds the end points into two sequences. PrototypeDistance unpacks
 * prototype points with PrototypePoint, the inverse of PackPrototype, and warps them against a
 * sequence using a cost table built once.
 */
#include "StrokeMatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CharDictionary.h"
#include "CharFeatures.h"

namespace chareng {

namespace {

constexpr float kPi = 3.14159265358979f;
// Douglas-Peucker tolerance in 64-frame units; raised when a writing needs too many segments.
constexpr float kFirstTolerance = 1.6f;

// The cost of a point offset (dx, dy) is round(1000 sqrt(dx² + dy² + 1)): an exact match costs
// 1000 and (3, 4) costs 5099, so no cell is free.
struct CostTable {
    uint32_t cost[kSegmentFrame][kSegmentFrame];
    CostTable() {
        for (int dx = 0; dx < kSegmentFrame; ++dx)
            for (int dy = 0; dy < kSegmentFrame; ++dy)
                cost[dx][dy] = static_cast<uint32_t>(
                    std::lround(1000.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy + 1))));
    }
};

const CostTable &Costs() {
    static const CostTable table;
    return table;
}

void SetSegment(Segment *s, float x0, float y0, float x1, float y1) {
    s->x0 = x0;
    s->y0 = y0;
    s->x1 = x1;
    s->y1 = y1;
    s->length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    s->direction = SegmentDirection(x1 - x0, y1 - y0);
}

int DirectionDifference(int a, int b) {
    int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// Marks the points that a Douglas-Peucker simplification of [lo, hi] keeps.
void Simplify(const float *x, const float *y, int lo, int hi, float tol, uint8_t *keep,
              int *stack) {
    // The stack holds pending [a, b] pairs; keep is only ever set here, so the caller must clear
    // it.
    int top = 0;
    stack[top++] = lo;
    stack[top++] = hi;
    keep[lo] = keep[hi] = 1;
    while (top > 0) {
        const int b = stack[--top], a = stack[--top];
        if (b - a < 2)
            continue;
        const float dx = x[b] - x[a], dy = y[b] - y[a];
        const float len = std::sqrt(dx * dx + dy * dy);
        float best = -1;
        int at = -1;
        for (int i = a + 1; i < b; ++i) {
            // Perpendicular distance from the chord a-b, or the distance from a when a and b
            // coincide and the chord has no direction.
            const float d =
                len > 1e-6f
                    ? std::fabs((x[i] - x[a]) * dy - (y[i] - y[a]) * dx) / len
                    : std::sqrt((x[i] - x[a]) * (x[i] - x[a]) + (y[i] - y[a]) * (y[i] - y[a]));
            if (d > best) {
                best = d;
                at = i;
            }
        }
        if (best > tol) {
            keep[at] = 1;
            stack[top++] = a;
            stack[top++] = at;
            stack[top++] = at;
            stack[top++] = b;
        }
    }
}

}  // namespace

// The angle is floored to whole degrees, wrapped into 0..359 and returned as 360 minus it, so
// results run 1..360 and both +x and a zero vector give 360.
int SegmentDirection(float dx, float dy) {
    int a = 0;
    if (dx != 0.f || dy != 0.f) {
        a = static_cast<int>(std::floor(std::atan2(dy, dx) * 180.f / kPi));
        a = ((a % 360) + 360) % 360;
    }
    return 360 - a;
}

int MergeSegments(Segment *segs, int count) {
    bool merged = true;
    while (merged && count > 1) {
        merged = false;
        int out = 0;
        for (int i = 0; i < count; ++i) {
            if (i + 1 < count) {
                // Segments carry no stroke number, so the last segment of one stroke and the first
                // of the next are neighbours here too.
                const Segment &a = segs[i], &b = segs[i + 1];
                const bool apart = DirectionDifference(a.direction, b.direction) >= 74;
                const bool comparable = a.length <= 14 * b.length && b.length <= 14 * a.length;
                // A pair stays apart only when both tests pass: directions 10 and 60 merge, and so
                // do 10 and 100 with lengths 2 and 40 (40 > 28). A zero-length segment never
                // passes both, so it always merges with the neighbour it is paired with. Each
                // merge consumes both segments, so a segment merges at most once per round.
                if (!(apart && comparable)) {
                    Segment m;
                    SetSegment(&m, a.x0, a.y0, b.x1, b.y1);
                    segs[out++] = m;
                    ++i;
                    merged = true;
                    continue;
                }
            }
            segs[out++] = segs[i];
        }
        count = out;
    }
    return count;
}

int CutSegments(const int16_t *pairs, ScratchPool &pool, Segment *out) {
    ScratchArray<float> xs(pool, kMaxPoints), ys(pool, kMaxPoints);
    ScratchArray<int> ends(pool, kMaxPoints);
    ScratchArray<uint8_t> keep(pool, kMaxPoints);
    ScratchArray<int> stack(pool, 4 * kMaxPoints);
    if (!xs || !ys || !ends || !keep || !stack)
        return 0;
    int strokes = 0;
    const int n = ReadFoldedStrokes(pairs, false, xs.get(), ys.get(), ends.get(), &strokes);
    if (n == 0)
        return 0;
    FitIntoFrame(xs.get(), ys.get(), n, kSegmentFrame);

    float tol = kFirstTolerance;
    int count = 0;
    // At most 12 tries, the tolerance growing by half each time (1.6, 2.4, 3.6, ...); if the last
    // try still counts too many, the loop below stops at kMaxSegments.
    for (int attempt = 0; attempt < 12; ++attempt) {
        // Cleared on each try because Simplify only sets marks.
        std::memset(keep.get(), 0, kMaxPoints);
        count = 0;
        int start = 0;
        for (int s = 0; s < strokes; ++s) {
            const int end = ends[s];
            if (end - start == 1) {
                keep[start] = 1;
                ++count;
            } else {
                Simplify(xs.get(), ys.get(), start, end - 1, tol, keep.get(), stack.get());
                for (int i = start; i < end; ++i)
                    count += keep[i];
                --count;  // n kept points of a stroke make n - 1 segments
            }
            start = end;
        }
        if (count <= kMaxSegments)
            break;
        tol *= 1.5f;
    }
    int segs = 0;
    int start = 0;
    for (int s = 0; s < strokes && segs < kMaxSegments; ++s) {
        const int end = ends[s];
        if (end - start == 1) {
            SetSegment(&out[segs++], xs[start], ys[start], xs[start], ys[start]);
        } else {
            int prev = start;
            // Each kept point closes a segment from the previous kept point of its stroke;
            // Simplify always keeps a stroke's first and last point.
            for (int i = start + 1; i < end && segs < kMaxSegments; ++i) {
                if (!keep[i])
                    continue;
                SetSegment(&out[segs++], xs[prev], ys[prev], xs[i], ys[i]);
                prev = i;
            }
        }
        start = end;
    }
    return MergeSegments(out, segs);
}

// Coordinates are rounded and clamped to 0..63. s gets both ends of every segment, so a point
// shared by two neighbouring segments appears twice. h takes only directions under 80 or over 190:
// a rightward segment (360) goes in, a leftward one (about 180) does not.
void BuildSequences(const Segment *segs, int count, SegmentSequences *out) {
    auto clampCoord = [](float v) {
        const int q = static_cast<int>(std::lround(v));
        return static_cast<uint8_t>(std::clamp(q, 0, kSegmentFrame - 1));
    };
    out->sCount = out->hCount = 0;
    for (int i = 0; i < count; ++i) {
        const Segment &g = segs[i];
        const uint8_t p[4] = {clampCoord(g.x0), clampCoord(g.y0), clampCoord(g.x1),
                              clampCoord(g.y1)};
        out->s[out->sCount][0] = p[0];
        out->s[out->sCount][1] = p[1];
        out->s[out->sCount + 1][0] = p[2];
        out->s[out->sCount + 1][1] = p[3];
        out->sCount += 2;
        if (g.direction < 80 || g.direction > 190) {
            out->h[out->hCount][0] = p[0];
            out->h[out->hCount][1] = p[1];
            out->h[out->hCount + 1][0] = p[2];
            out->h[out->hCount + 1][1] = p[3];
            out->hCount += 2;
        }
    }
}

// Value k starts at bit 6k of the bytes after the count; offsets cycle 0, 6, 4, 2, and at 6 and 4
// the value runs into the next byte. Point 1's x is value 2, at bit 12: the high four bits of the
// second byte and the low two of the third.
void PrototypePoint(const uint8_t *proto, int i, int *x, int *y) {
    const uint8_t *bits = proto + 1;
    auto value = [bits](int k) {
        const int bit = 6 * k;
        const int byte = bit >> 3, shift = bit & 7;
        unsigned v = bits[byte] >> shift;
        if (shift > 2)
            v |= static_cast<unsigned>(bits[byte + 1]) << (8 - shift);
        return static_cast<int>(v & 0x3F);
    };
    *x = value(2 * i);
    *y = value(2 * i + 1);
}

int PackPrototype(const uint8_t (*points)[2], int n, uint8_t *out) {
    const int bytes = static_cast<int>(PrototypeBytes(n));
    // Cleared first because values are ORed in; only the low 6 bits of each coordinate are stored.
    std::memset(out, 0, bytes);
    out[0] = static_cast<uint8_t>(n);
    uint8_t *bits = out + 1;
    for (int k = 0; k < 2 * n; ++k) {
        const unsigned v = points[k / 2][k % 2] & 0x3F;
        const int bit = 6 * k, byte = bit >> 3, shift = bit & 7;
        bits[byte] |= static_cast<uint8_t>(v << shift);
        if (shift > 2)
            bits[byte + 1] |= static_cast<uint8_t>(v >> (8 - shift));
    }
    return bytes;
}

int32_t PrototypeDistance(const uint8_t (*seq)[2], int ns, const uint8_t *proto, bool swapXY) {
    const int np = proto[0];
    if (np == 0 || ns == 0)
        return -1;
    const CostTable &costs = Costs();
    // ratio is ns / np in 1/256 units; row i only visits columns c - 6..c + 3 around c = ((i + 1)
    // ratio + 16) / 256. With ns 20 and np 10, ratio is 512, row 0 covers 0..5 and row 9 covers
    // 14..19.
    const int ratio = (256 * ns) / np;
    // Best path into each cell of the previous and the current prototype row, by column.
    uint32_t prevSum[kMaxSequence], prevSteps[kMaxSequence];
    uint32_t curSum[kMaxSequence], curSteps[kMaxSequence];
    int prevLo = 0, prevHi = -1;
    for (int i = 0; i < np; ++i) {
        int px, py;
        PrototypePoint(proto, i, &px, &py);
        const int c = ((i + 1) * ratio + 16) / 256;
        const int lo = std::max(c - 6, 0), hi = std::min(c + 3, ns - 1);
        for (int j = lo; j <= hi; ++j) {
            // swapXY compares the sequence mirrored about the diagonal.
            const int sx = swapXY ? seq[j][1] : seq[j][0];
            const int sy = swapXY ? seq[j][0] : seq[j][1];
            const uint32_t cost = costs.cost[std::abs(sx - px)][std::abs(sy - py)];
            uint32_t bestSum = 0, bestSteps = 0;
            // Each cell keeps only the predecessor with the lowest average, so the result follows
            // those local choices; a cell with steps 0 is unreachable and never chosen.
            auto consider = [&](uint32_t sum, uint32_t steps) {
                if (steps == 0)
                    return;
                // Smaller average cost wins: sum / steps < bestSum / bestSteps.
                if (bestSteps == 0 || static_cast<uint64_t>(sum) * bestSteps <
                                          static_cast<uint64_t>(bestSum) * steps) {
                    bestSum = sum;
                    bestSteps = steps;
                }
            };
            // Paths start at (0, 0) with one step; other row-0 cells are reached only from their
            // left.
            if (i == 0 && j == 0) {
                bestSum = 0;
                bestSteps = 0;
                curSum[j] = cost;
                curSteps[j] = 1;
                continue;
            }
            if (i > 0 && j >= prevLo && j <= prevHi)
                consider(prevSum[j], prevSteps[j]);
            if (i > 0 && j > 0 && j - 1 >= prevLo && j - 1 <= prevHi)
                consider(prevSum[j - 1], prevSteps[j - 1]);
            if (j > lo)
                consider(curSum[j - 1], curSteps[j - 1]);
            curSum[j] = bestSteps ? bestSum + cost : 0;
            curSteps[j] = bestSteps ? bestSteps + 1 : 0;
        }
        for (int j = lo; j <= hi; ++j) {
            prevSum[j] = curSum[j];
            prevSteps[j] = curSteps[j];
        }
        prevLo = lo;
        prevHi = hi;
        // Once c - 6 passes the last column, the band is empty and no path can reach the end.
        if (lo > hi)
            return -1;
    }
    // The path must end at the last point of both; an exact match everywhere gives the least
    // possible average, 1000.
    if (ns - 1 < prevLo || ns - 1 > prevHi || prevSteps[ns - 1] == 0)
        return -1;
    return static_cast<int32_t>(prevSum[ns - 1] / prevSteps[ns - 1]);
}

}  // namespace chareng
