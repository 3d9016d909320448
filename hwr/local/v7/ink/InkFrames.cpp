// Feature frames of one segment: per-segment normalisation, one frame per unit of pen travel,
// then the distances to neighbouring ink (NeighbourSearch) and the centres of the ink around the
// columns (ColumnCentres).
#include <algorithm>
#include <cmath>
#include <limits>

#include "FastDistance.h"
#include "InkPipeline.h"
#include "InkScale.h"
#include "SelectionOrder.h"

namespace v7 {

namespace {

float Fl(int32_t v) {
    return static_cast<float>(v);
}

}  // namespace

// Starts from the first stroke's box, so the segment must hold at least one stroke; the union is
// of the boxes as they stand.
InkBox InkPipeline::SegmentBox(const InkSegment &s) const {
    const StrokeRecord *st = strokes_ + s.firstStroke;
    InkBox b = st[0].box;
    for (int i = 1; i < s.strokeCount; ++i) {
        b.minX = std::min(b.minX, st[i].box.minX);
        b.minY = std::min(b.minY, st[i].box.minY);
        b.maxX = std::max(b.maxX, st[i].box.maxX);
        b.maxY = std::max(b.maxY, st[i].box.maxY);
    }
    return b;
}

// Scales the segment's points in place by a normaliser built from the segment's own box, replacing
// the whole writing's scaling. It then rebuilds each stroke's box, and their union, from the moved
// points. *box gets that union, which BuildFrames checks against kMaxInkWidth and ColumnCentres
// reads.
void InkPipeline::NormaliseSegment(const InkSegment &s, InkBox *box) {
    StrokeRecord *st = strokes_ + s.firstStroke;
    const BoxNormaliser normalise(SegmentBox(s));
    InkBox out{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (int i = 0; i < s.strokeCount; ++i) {
        InkBox &sb = st[i].box;
        sb = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
              std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        for (int k = 0; k < st[i].count; ++k) {
            InkPoint &p = points_[st[i].first + k];
            p = normalise(p);
            sb.minX = std::min(sb.minX, p.x);
            sb.minY = std::min(sb.minY, p.y);
            sb.maxX = std::max(sb.maxX, p.x);
            sb.maxY = std::max(sb.maxY, p.y);
        }
        out.minX = std::min(out.minX, sb.minX);
        out.minY = std::min(out.minY, sb.minY);
        out.maxX = std::max(out.maxX, sb.maxX);
        out.maxY = std::max(out.maxY, sb.maxY);
    }
    // Stroke centres stay as the whole writing gave them; they only order the strokes.
    *box = out;
}

// The frames AppendStrokeFrames would give each stroke of the segment, on the points as
// NormaliseSegment will move them; nothing is changed. A step that would fail the segment adds
// nothing.
int64_t InkPipeline::CountFrames(const InkSegment &s) const {
    // This is the same normaliser NormaliseSegment will build, so the count matches the frames
    // later made from the moved points.
    const BoxNormaliser normalise(SegmentBox(s));
    int64_t frames = 0;
    for (int i = 0; i < s.strokeCount; ++i) {
        const StrokeRecord &st = strokes_[s.firstStroke + i];
        const InkPoint *p = points_ + st.first;
        // A one-point stroke gives a pen-down and a pen-up frame. A longer stroke gives a pen-down
        // frame plus the rounded length of each step.
        frames += st.count == 1 ? 2 : 1;
        InkPoint a = normalise(p[0]);
        for (int k = 1; k < st.count; ++k) {
            const InkPoint b = normalise(p[k]);
            // A step of length 2.4 counts 2 frames and one of 2.6 counts 3. A step under 0.5
            // counts 0, which AppendStrokeFrames refuses, so a failing step adds nothing here.
            frames += static_cast<int>(StepLength(a, b) + 0.5f);
            a = b;
        }
    }
    return frames;
}

int InkPipeline::AppendStrokeFrames(const StrokeRecord &stroke) {
    // Leaves room for the pen-down frame and, for a single point, its pen-up frame; longer strokes
    // are checked step by step below.
    if (frameCount_ + 2 > kMaxSegmentFrames)
        return kInkBadArgument;
    const InkPoint *p = points_ + stroke.first;
    FeatureFrame down{};
    down.previousPoint = down.currentPoint = stroke.first;
    down.pen = kPenDown;
    down.x = Fl(p[0].x);
    down.y = Fl(p[0].y);
    down.cosine = 1.0f;
    down.turnCosine = 1.0f;
    frames_[frameCount_++] = down;
    if (stroke.count == 1) {
        down.pen = kPenUp;
        frames_[frameCount_++] = down;
        return 0;
    }
    float prevSine = 0.0f, prevCosine = 1.0f;
    for (int k = 1; k < stroke.count; ++k) {
        const InkPoint a = p[k - 1], b = p[k];
        const float len = StepLength(a, b);
        // A step gives as many frames as its rounded length. A step shorter than half a unit, or
        // more frames than the segment has room for, fails the whole segment.
        const int n = static_cast<int>(len + 0.5f);
        if (n == 0 || n > kMaxSegmentFrames - frameCount_)
            return kInkBadArgument;
        const float deltaX = Fl(b.x - a.x), deltaY = Fl(b.y - a.y);
        const float nf = static_cast<float>(n);
        // Example: a step from (0, 0) to (3, 4) has len 5 and n 5. Its frames fall at (0.6, 0.8),
        // (1.2, 1.6) up to (3, 4), each with dx 0.6, dy 0.8, step 1, sine 0.8 and cosine 0.6.
        const float stepX = deltaX / nf, stepY = deltaY / nf;
        const float sine = deltaY / len, cosine = deltaX / len;
        for (int j = 1; j <= n; ++j) {
            FeatureFrame &f = frames_[frameCount_++];
            f = FeatureFrame{};
            f.previousPoint = stroke.first + k - 1;
            f.currentPoint = stroke.first + k;
            f.pen = kPenMoving;
            f.x = Fl(a.x) + static_cast<float>(j) * stepX;
            f.y = Fl(a.y) + static_cast<float>(j) * stepY;
            f.dx = stepX;
            f.dy = stepY;
            f.step = len / nf;
            f.sine = sine;
            f.cosine = cosine;
            if (j == 1) {
                // Only a step's first frame carries the turn: the sine and cosine of the previous
                // direction's angle minus this one's, by the angle-difference formulas. Before the
                // first step the previous direction is angle 0.
                f.turnSine = cosine * prevSine - prevCosine * sine;
                f.turnCosine = sine * prevSine + cosine * prevCosine;
            } else {
                f.turnSine = 0.0f;
                f.turnCosine = 1.0f;
            }
        }
        prevSine = sine;
        prevCosine = cosine;
    }
    // The stroke's last frame is made pen-up, so each stroke ends with exactly one.
    frames_[frameCount_ - 1].pen = kPenUp;
    return 0;
}

int InkPipeline::BuildFrames(int index) {
    // Reset first, so that an index refused below leaves no frames from the previous segment
    // behind.
    frameCount_ = 0;
    if (index < 0 || index >= segmentCount_)
        return kInkBadArgument;
    const InkSegment &s = segments_[index];
    InkBox box;
    NormaliseSegment(s, &box);
    if (box.width() > kMaxInkWidth)
        return kInkBadArgument;
    // Strokes in order of their centres, as a selection sort leaves them.
    StrokeRecord *st = strokes_ + s.firstStroke;
    // Reorders the segment's own range of strokes_ in place; the neighbour search and the column
    // centres then read the strokes in this order.
    SelectionOrder(
        st, s.strokeCount, [](const StrokeRecord &r) { return r.centreX; }, sortTree_);
    for (int i = 0; i < s.strokeCount; ++i)
        if (int code = AppendStrokeFrames(st[i])) {
            // A failed stroke throws away every frame already appended for the segment.
            frameCount_ = 0;
            return code;
        }
    if (int code = neighbours_.Compute(points_, st, s.strokeCount, frames_, frameCount_)) {
        frameCount_ = 0;
        return code;
    }
    if (int code = centres_.Compute(points_, st, s.strokeCount, box, frames_, frameCount_)) {
        frameCount_ = 0;
        return code;
    }
    return 0;
}

}  // namespace v7
