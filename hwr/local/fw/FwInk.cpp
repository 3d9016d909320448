#include "FwInk.h"

#include <algorithm>
#include <cstdlib>

#include "vra_hwr.h"

namespace fweng {

namespace {

struct Stroke {
    int32_t first, count;
};

uint64_t HashPoints(const int16_t (*p)[2], int32_t count, int32_t stroke) {
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(stroke);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint16_t>(p[i][0]) | uint32_t{static_cast<uint16_t>(p[i][1])} << 16;
        h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

Box BoxOf(const int16_t (*p)[2], int32_t count) {
    Box b{p[0][0], p[0][1], p[0][0], p[0][1]};
    for (int32_t i = 1; i < count; ++i) {
        b.x0 = std::min<int32_t>(b.x0, p[i][0]);
        b.x1 = std::max<int32_t>(b.x1, p[i][0]);
        b.y0 = std::min<int32_t>(b.y0, p[i][1]);
        b.y1 = std::max<int32_t>(b.y1, p[i][1]);
    }
    return b;
}

Box Union(const Box &a, const Box &b) {
    return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
               std::max(a.y1, b.y1)};
}

bool AddPiece(FwInk *ink, int32_t first, int32_t count, int32_t stroke) {
    if (ink->pieceCount >= kMaxPieces)
        return false;
    Piece &p = ink->pieces[ink->pieceCount++];
    p.first = first;
    p.count = count;
    p.stroke = stroke;
    p.box = BoxOf(ink->points + first, count);
    p.hash = HashPoints(ink->points + first, count, stroke);
    return true;
}

int64_t Distance(const int16_t *a, const int16_t *b) {
    const int64_t dx = a[0] - b[0], dy = a[1] - b[1];
    return static_cast<int64_t>(__builtin_sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// Cuts one stroke of joined writing at the bottoms where the pen turns from going down to going
// up while it moves on to the right: where one letter's downstroke meets the next one's
// upstroke. Pieces shorter than `minLength` of pen travel are not cut off.
bool CutJoined(FwInk *ink, const Stroke &s, int32_t strokeIndex, int32_t minLength) {
    const int16_t(*p)[2] = ink->points + s.first;
    constexpr int kReach = 2;
    int32_t start = 0;
    int64_t travelled = 0;  // since the last cut
    int64_t total = 0;
    for (int32_t i = 1; i < s.count; ++i)
        total += Distance(p[i - 1], p[i]);
    int64_t done = 0;
    for (int32_t i = 1; i + 1 < s.count; ++i) {
        const int64_t step = Distance(p[i - 1], p[i]);
        travelled += step;
        done += step;
        if (i < kReach || i + kReach >= s.count)
            continue;
        const bool bottom = p[i][1] >= p[i - 1][1] && p[i][1] > p[i + 1][1] &&
                            p[i][1] > p[i - kReach][1] && p[i][1] >= p[i + kReach][1];
        const bool onward = p[i + kReach][0] > p[i - kReach][0];
        if (bottom && onward && travelled >= minLength && total - done >= minLength) {
            if (!AddPiece(ink, s.first + start, i - start + 1, strokeIndex))
                return false;
            start = i;
            travelled = 0;
        }
    }
    return AddPiece(ink, s.first + start, s.count - start, strokeIndex);
}

// The size of a character of a line of Chinese: the ink splits into runs whose x-ranges
// overlap (characters, or the halves of characters with a left and a right part); the size is
// the height that three quarters of the runs stay within, at least the widest run's half.
int32_t LineCharacterSize(const FwInk &ink) {
    int32_t order[kMaxPieces];
    for (int32_t i = 0; i < ink.pieceCount; ++i)
        order[i] = i;
    std::sort(order, order + ink.pieceCount, [&ink](int32_t a, int32_t b) {
        return ink.pieces[a].box.x0 < ink.pieces[b].box.x0;
    });
    int32_t heights[kMaxPieces];
    int32_t runs = 0, widest = 0;
    Box run = ink.pieces[order[0]].box;
    for (int32_t k = 1; k <= ink.pieceCount; ++k) {
        if (k < ink.pieceCount && ink.pieces[order[k]].box.x0 <= run.x1) {
            run = Union(run, ink.pieces[order[k]].box);
            continue;
        }
        heights[runs++] = run.Height();
        widest = std::max(widest, run.Width());
        if (k < ink.pieceCount)
            run = ink.pieces[order[k]].box;
    }
    std::sort(heights, heights + runs);
    const int32_t size = heights[std::min(runs - 1, (runs * 3) / 4)];
    return std::max({size, widest / 2, int32_t{1}});
}

// Line mode: a small piece written late, well behind the pen's furthest point (a dot over an i,
// the bar of a t), is read with the ink it was written over: it moves to follow the piece its
// x-range overlaps most (or the nearest one).
void MoveLatePieces(FwInk *ink) {
    const int32_t n = ink->pieceCount;
    int32_t front = ink->pieces[0].box.x1;
    for (int32_t i = 1; i < n; ++i) {
        Piece late = ink->pieces[i];
        const bool small = std::max(late.box.Width(), late.box.Height()) * 100 <= ink->size * 40;
        if (!small || late.box.x1 * 2 >= front * 2 - ink->size) {
            front = std::max(front, late.box.x1);
            continue;
        }
        int32_t best = -1;
        int64_t bestScore = INT64_MIN;
        const int32_t centre = (late.box.x0 + late.box.x1) / 2;
        for (int32_t k = 0; k < i; ++k) {
            const Box &b = ink->pieces[k].box;
            const int64_t overlap = std::min(b.x1, late.box.x1) - std::max(b.x0, late.box.x0);
            const int64_t score =
                overlap > 0 ? overlap : -std::abs(centre - (b.x0 + b.x1) / 2) - ink->size;
            if (score > bestScore) {
                bestScore = score;
                best = k;
            }
        }
        if (best < 0 || best + 1 == i)
            continue;
        for (int32_t k = i; k > best + 1; --k)
            ink->pieces[k] = ink->pieces[k - 1];
        ink->pieces[best + 1] = late;
    }
}

}  // namespace

Box PiecesBox(const FwInk &ink, int32_t begin, int32_t end) {
    Box b = ink.pieces[begin].box;
    for (int32_t i = begin + 1; i < end; ++i)
        b = Union(b, ink.pieces[i].box);
    return b;
}

InkCode ReadInk(const int16_t *points, int32_t count, CutRule cut, Order order, FwInk *ink) {
    ink->pointCount = 0;
    ink->strokeCount = 0;
    ink->pieceCount = 0;
    Stroke strokes[kMaxStrokes];
    int32_t strokeStart = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t x = points[2 * i], y = points[2 * i + 1];
        const bool ends = hwr_point_ends_stroke(x, y) || hwr_point_ends_writing(x, y);
        if (!ends && (x < 0 || y < 0))
            return kInkBadPoint;
        if (!ends) {
            if (ink->pointCount >= kMaxPoints)
                return kInkTooLarge;
            ink->points[ink->pointCount][0] = x;
            ink->points[ink->pointCount][1] = y;
            ++ink->pointCount;
        }
        const bool last = i + 1 == count || hwr_point_ends_writing(x, y);
        if ((ends || last) && ink->pointCount > strokeStart) {
            if (ink->strokeCount >= kMaxStrokes)
                return kInkTooLarge;
            strokes[ink->strokeCount++] = Stroke{strokeStart, ink->pointCount - strokeStart};
            strokeStart = ink->pointCount;
        }
        if (hwr_point_ends_writing(x, y))
            break;
    }
    if (ink->strokeCount == 0)
        return kInkEmpty;
    ink->box = BoxOf(ink->points, ink->pointCount);
    const int32_t height = ink->box.Height();
    for (int32_t s = 0; s < ink->strokeCount; ++s) {
        const bool ok = cut == kCutJoinedWriting
                            ? CutJoined(ink, strokes[s], s, std::max(4, height / 6))
                            : AddPiece(ink, strokes[s].first, strokes[s].count, s);
        if (!ok)
            return kInkTooLarge;
    }
    if (order == kOrderWritten)
        ink->size = std::max(ink->box.Width(), ink->box.Height());
    else if (cut == kCutJoinedWriting)
        ink->size = std::max(height, 1);
    else
        ink->size = LineCharacterSize(*ink);
    if (order == kOrderLine)
        MoveLatePieces(ink);
    return kInkOk;
}

}  // namespace fweng
