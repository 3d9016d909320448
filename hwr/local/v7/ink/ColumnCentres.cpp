/*
 * Builds, for each column of a segment's box, a length-weighted sum of ink heights and a sum of
 * weights in 64-bit integers. It divides the two into a centre per column, then gives each feature
 * frame the centre of its rounded column and its height measured from that centre. The constructor
 * carves the three arrays from one caller workspace, and Compute clears only the columns the box
 * spans.
 */
#include "ColumnCentres.h"

#include <algorithm>

#include "FastDistance.h"
#include "InkScale.h"

namespace v7 {

namespace {

// Sized for the widest box and rounded up to 8 bytes, so each array carved after another keeps the
// workspace's 8-byte alignment.
constexpr size_t kSumBytes = Align8(sizeof(uint64_t) * kMaxInkWidth);
constexpr size_t kCentreBytes = Align8(sizeof(uint32_t) * kMaxInkWidth);

float Fl(int32_t v) {
    return static_cast<float>(v);
}

}  // namespace

size_t ColumnCentres::WorkspaceSize() {
    return 2 * kSumBytes + kCentreBytes;
}

ColumnCentres::ColumnCentres(void *workspace) {
    auto *at = static_cast<unsigned char *>(workspace);
    sum_ = reinterpret_cast<uint64_t *>(at);
    weight_ = reinterpret_cast<uint64_t *>(at + kSumBytes);
    centre_ = reinterpret_cast<uint32_t *>(at + 2 * kSumBytes);
}

int ColumnCentres::Compute(const InkPoint *points, const StrokeRecord *strokes, int strokeCount,
                           const InkBox &box, FeatureFrame *frames, int frameCount) {
    // The width is worked out in 64 bits so that maxX - minX cannot overflow before the check. An
    // inverted, empty box gives a width below 1 and is refused.
    const int64_t width = static_cast<int64_t>(box.maxX) - box.minX + 1;
    if (width < 1 || width > kMaxInkWidth)
        return kInkBadArgument;
    const int32_t columns = static_cast<int32_t>(width);
    std::fill(sum_, sum_ + columns, 0);
    std::fill(weight_, weight_ + columns, 0);
    for (int i = 0; i < strokeCount; ++i) {
        const InkPoint *p = points + strokes[i].first;
        if (strokes[i].count == 1) {
            const int32_t from = std::max(p[0].x - kNeighbourReach, box.minX),
                          to = std::min(p[0].x + kNeighbourReach, box.maxX);
            for (int32_t col = from; col <= to; ++col) {
                sum_[col - box.minX] += static_cast<uint64_t>(p[0].y);
                weight_[col - box.minX] += 1;
            }
            continue;
        }
        for (int k = 0; k + 1 < strokes[i].count; ++k) {
            const int32_t x0 = std::min(p[k].x, p[k + 1].x), x1 = std::max(p[k].x, p[k + 1].x);
            const uint64_t w =
                LengthWeight(Distance(Fl(p[k].x), Fl(p[k].y), Fl(p[k + 1].x), Fl(p[k + 1].y)));
            // The extent is at least 1, even for a vertical step, so u never divides by zero.
            // Example: a step over x 10..13 with w 300 has extent 4; a strip holding the whole
            // step sees overlap 3 and gets u 300, while the strip of column -21 (hi 11) sees
            // overlap 1 and gets u 150.
            const uint64_t extent = static_cast<uint64_t>(x1 - x0 + 1);
            const uint64_t ySum = static_cast<uint64_t>(p[k].y + p[k + 1].y);
            const int32_t from = std::max(x0 - kNeighbourReach, box.minX),
                          to = std::min(x1 + kNeighbourReach, box.maxX);
            for (int32_t col = from; col <= to; ++col) {
                const int32_t lo = col - kNeighbourReach, hi = col + kNeighbourReach;
                // The loop's column range keeps hi >= x0 and lo <= x1, so this overlap is never
                // negative.
                const uint64_t overlap = static_cast<uint64_t>(std::min(x1, hi) - std::max(x0, lo));
                const uint64_t u = w * (overlap + 1) / extent;
                sum_[col - box.minX] += ySum * u / 2;
                weight_[col - box.minX] += u;
            }
        }
    }
    for (int32_t c = 0; c < columns; ++c)
        centre_[c] = weight_[c] ? static_cast<uint32_t>(sum_[c] / weight_[c])
                                : static_cast<uint32_t>((box.minY + box.maxY) / 2);
    for (int fi = 0; fi < frameCount; ++fi) {
        FeatureFrame &f = frames[fi];
        int32_t col = static_cast<int32_t>(f.x >= 0.0f ? f.x + 0.5f : f.x - 0.5f) - box.minX;
        col = std::clamp(col, 0, columns - 1);
        f.columnCentre = static_cast<float>(centre_[col]);
        f.yFromCentre = f.y - f.columnCentre;
    }
    return 0;
}

}  // namespace v7
