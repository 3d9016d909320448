// Segmentation: which runs of pieces may be a character, and what their geometry costs.
//
// Line mode: the pieces stand in reading order; a cut between two pieces is possible where the
// ink before it and the ink after it overlap horizontally by at most a share of the character
// size (touching characters and uneven gaps pass; the strokes inside a character overlap far
// more). A run is a candidate character when it starts and ends at possible cuts and is not
// wider than the widest character; its cost grows as its width leaves the typical width, with
// every gap inside it and with the overlap at its end.
//
// Overlap mode: the characters are written one over another, so position says little; a new
// character is seen where a stroke lands on ink of the character written so far. A run of
// strokes is a candidate while no stroke of it lies for more than a set share on the run's
// earlier ink; its cost grows with those shares and when it covers little of the box.
#include <algorithm>
#include <cmath>

#include "FwSteps.h"

namespace fweng {

namespace {

constexpr int kGrid = 16;

// The cells of a 16 x 16 grid over the writing's box that a piece's pen passes through.
void MarkCells(const FwInk &ink, const Piece &p, uint64_t mask[4]) {
    mask[0] = mask[1] = mask[2] = mask[3] = 0;
    const int64_t side = std::max(ink.size, 1);
    auto cell = [&](int32_t x, int32_t y) {
        const int64_t cx = std::clamp<int64_t>((x - ink.box.x0) * kGrid / side, 0, kGrid - 1);
        const int64_t cy = std::clamp<int64_t>((y - ink.box.y0) * kGrid / side, 0, kGrid - 1);
        const int64_t bit = cy * kGrid + cx;
        mask[bit / 64] |= uint64_t{1} << (bit % 64);
    };
    const int16_t(*pt)[2] = ink.points + p.first;
    cell(pt[0][0], pt[0][1]);
    for (int32_t i = 1; i < p.count; ++i) {
        // Enough steps that no cell on the way is skipped.
        const int32_t dx = pt[i][0] - pt[i - 1][0], dy = pt[i][1] - pt[i - 1][1];
        const int64_t steps = 1 + (std::max(std::abs(dx), std::abs(dy)) * kGrid * 2) / side;
        for (int64_t k = 1; k <= steps; ++k)
            cell(static_cast<int32_t>(pt[i - 1][0] + dx * k / steps),
                 static_cast<int32_t>(pt[i - 1][1] + dy * k / steps));
    }
}

int Count(const uint64_t m[4]) {
    return __builtin_popcountll(m[0]) + __builtin_popcountll(m[1]) + __builtin_popcountll(m[2]) +
           __builtin_popcountll(m[3]);
}

// Share (1/1000) of piece mask `m` on the ink `on`.
int32_t Collision(const uint64_t m[4], const uint64_t on[4]) {
    const uint64_t both[4] = {m[0] & on[0], m[1] & on[1], m[2] & on[2], m[3] & on[3]};
    return static_cast<int32_t>(Count(both) * 1000 / std::max(Count(m), 1));
}

int32_t FirstStroke(const FwInk &ink, int32_t begin, int32_t end) {
    int32_t first = ink.pieces[begin].stroke;
    for (int32_t i = begin + 1; i < end; ++i)
        first = std::min(first, ink.pieces[i].stroke);
    return first;
}

bool Add(qFW_Session &s, int32_t begin, int32_t end, int32_t geometry) {
    int32_t &n = s.segmentCount[end];
    if (n >= kMaxStarts)
        return false;
    s.segments[end][n++] =
        Segment{begin, geometry, AnswerFor(s, begin, end), FirstStroke(s.ink, begin, end)};
    return true;
}

int32_t WidthCost(const int32_t *w, int64_t width, int64_t size) {
    const double ratio = static_cast<double>(std::max<int64_t>(width, 1)) * 1000 / size;
    const double z = std::log(ratio / w[kWeightWidthMean]) * 1000 / w[kWeightWidthSpread];
    return static_cast<int32_t>(std::lround(w[kWeightWidthCost] * z * z / 2));
}

void LineSegments(qFW_Session &s, int32_t maxPieces) {
    const FwInk &ink = s.ink;
    const int32_t n = ink.pieceCount;
    const int64_t size = std::max(ink.size, 1);
    const int32_t *w = s.lib.weights;
    // Horizontal overlap at each boundary, of the ink a character's reach before and after it.
    for (int32_t k = 1; k < n; ++k) {
        int32_t front = INT32_MIN, back = INT32_MAX;
        for (int32_t i = std::max(0, k - maxPieces); i < k; ++i)
            front = std::max(front, ink.pieces[i].box.x1);
        for (int32_t i = k; i < std::min(n, k + maxPieces); ++i)
            back = std::min(back, ink.pieces[i].box.x0);
        s.boundaryOverlap[k] = front - back;
    }
    s.boundaryOverlap[0] = s.boundaryOverlap[n] = INT32_MIN;
    auto cutAllowed = [&](int32_t k) {
        return k == 0 || k == n || int64_t{s.boundaryOverlap[k]} * 1000 <= w[kWeightCutOverlap] * size;
    };
    for (int32_t end = 1; end <= n; ++end) {
        if (!cutAllowed(end))
            continue;
        const int32_t endCost =
            end < n && s.boundaryOverlap[end] > 0
                ? static_cast<int32_t>(int64_t{s.boundaryOverlap[end]} * w[kWeightCutOverlapCost] / size)
                : 0;
        Box box = ink.pieces[end - 1].box;
        int64_t innerGaps = 0;
        for (int32_t begin = end - 1; begin >= std::max(0, end - maxPieces); --begin) {
            if (begin < end - 1) {
                const Box &b = ink.pieces[begin].box;
                box = Box{std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1),
                          std::max(box.y1, b.y1)};
                if (s.boundaryOverlap[begin + 1] < 0)
                    innerGaps -= s.boundaryOverlap[begin + 1];
                if (int64_t{box.Width()} * 1000 > int64_t{w[kWeightMaxWidth]} * size)
                    break;
            }
            if (!cutAllowed(begin))
                continue;
            const int64_t geometry = WidthCost(w, box.Width(), size) + endCost +
                                     innerGaps * w[kWeightInnerGapCost] / size;
            if (!Add(s, begin, end, static_cast<int32_t>(std::min<int64_t>(geometry, 1 << 24))))
                break;
        }
    }
}

void OverlapSegments(qFW_Session &s, int32_t maxPieces) {
    const FwInk &ink = s.ink;
    const int32_t n = ink.pieceCount;
    const int32_t *w = s.lib.weights;
    for (int32_t i = 0; i < n; ++i)
        MarkCells(ink, ink.pieces[i], s.collisionMask[i]);
    const int64_t size = std::max(ink.size, 1);
    for (int32_t begin = n - 1; begin >= 0; --begin) {
        uint64_t on[4];
        std::copy(s.collisionMask[begin], s.collisionMask[begin] + 4, on);
        int64_t collisions = 0;
        Box box = ink.pieces[begin].box;
        for (int32_t end = begin + 1; end <= std::min(n, begin + maxPieces); ++end) {
            if (end > begin + 1) {
                const int32_t k = end - 1;
                const int32_t c = Collision(s.collisionMask[k], on);
                if (c > w[kWeightCollision])
                    break;
                collisions += c;
                for (int q = 0; q < 4; ++q)
                    on[q] |= s.collisionMask[k][q];
                const Box &b = ink.pieces[k].box;
                box = Box{std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1),
                          std::max(box.y1, b.y1)};
            }
            const int64_t side = std::max(box.Width(), box.Height()) * int64_t{1000} / size;
            const int64_t small = side < 500 ? (500 - side) * w[kWeightSmallCost] / 500 : 0;
            const int64_t geometry = collisions * w[kWeightCollisionCost] / 1000 + small;
            Add(s, begin, end, static_cast<int32_t>(std::min<int64_t>(geometry, 1 << 24)));
        }
    }
}

}  // namespace

void BuildSegments(qFW_Session &s) {
    const int32_t n = s.ink.pieceCount;
    for (int32_t e = 0; e <= n; ++e)
        s.segmentCount[e] = 0;
    const int32_t maxPieces = std::min<int32_t>(s.lib.weights[kWeightMaxPieces], kMaxSpan);
    if (s.params.single) {
        Add(s, 0, n, 0);
        return;
    }
    if (s.params.split == qFW_SPLIT_OVERLAP)
        OverlapSegments(s, maxPieces);
    else
        LineSegments(s, maxPieces);
    // A writing that no chain of candidates covers (a cut that nothing allows, a crowd of
    // starts) is still read: then every piece may also be a character on its own.
    bool reached[kMaxPieces + 1] = {true};
    for (int32_t e = 1; e <= n; ++e) {
        reached[e] = false;
        for (int32_t k = 0; k < s.segmentCount[e] && !reached[e]; ++k)
            reached[e] = reached[s.segments[e][k].start];
    }
    if (reached[n])
        return;
    for (int32_t e = 1; e <= n; ++e) {
        bool listed = false;
        for (int32_t k = 0; k < s.segmentCount[e]; ++k)
            listed = listed || s.segments[e][k].start == e - 1;
        if (!listed) {
            if (s.segmentCount[e] == kMaxStarts)
                --s.segmentCount[e];  // the farthest start gives way
            Add(s, e - 1, e, 0);
        }
    }
}

}  // namespace fweng
