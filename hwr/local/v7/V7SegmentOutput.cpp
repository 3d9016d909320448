// The network's output of a segment for the session's output function, each output frame with
// the writing-order stroke of the pen position its first input frame is at.
#include "V7SegmentOutput.h"

#include <algorithm>

#include "Network.h"

namespace v7 {

namespace {

// The writing's non-empty strokes by their first point. The pipeline keeps the points in
// writing order but reorders its stroke records (by segment, then by centre), so a stroke's
// place in writing order is the rank of its first point.
int SortedStrokeFirsts(iWFS_Session *s) {
    const InkPipeline &ink = *s->ink;
    int n = 0;
    for (int i = 0; i < ink.strokeCount(); ++i)
        if (ink.strokes()[i].count > 0)
            s->strokeFirsts[n++] = ink.strokes()[i].first;
    std::sort(s->strokeFirsts, s->strokeFirsts + n);
    return n;
}

bool Holds(const StrokeRecord &r, int32_t point) {
    return point >= r.first && point < r.first + r.count;
}

}  // namespace

void ReportSegmentOutput(iWFS_Session *s, int line, int outFrames) {
    const InkPipeline &ink = *s->ink;
    if (line == 0)
        s->strokeFirstCount = SortedStrokeFirsts(s);
    const int strokeCount = s->strokeFirstCount;
    const InkSegment &segment = ink.segment(line);
    const StrokeRecord *records = ink.strokes() + segment.firstStroke;
    const FeatureFrame *frames = ink.frames();
    const int inFrames = ink.frameCount();
    // The segment's frames are built stroke after stroke in the order of its records, so one
    // walk over the records follows the frames; a frame outside the record it is at (none is
    // expected) is looked up among all of the segment's.
    int k = 0;
    int32_t stroke = 0;
    for (int t = 0; t < outFrames; ++t) {
        const int32_t point = frames[std::min(4 * t, inFrames - 1)].currentPoint;
        while (k < segment.strokeCount && !Holds(records[k], point))
            ++k;
        if (k == segment.strokeCount) {
            k = 0;
            while (k < segment.strokeCount && !Holds(records[k], point))
                ++k;
        }
        if (k < segment.strokeCount) {
            const int32_t first = records[k].first;
            stroke = static_cast<int32_t>(
                std::lower_bound(s->strokeFirsts, s->strokeFirsts + strokeCount, first) -
                s->strokeFirsts);
        } else {
            k = 0;
        }
        s->outputStrokes[t] = stroke;
    }
    int frameCount = 0;
    const float *probabilities = OutputProbabilities(s->network, &frameCount);
    iWFS_SegmentOutput output{line, std::min(outFrames, frameCount), kOutputSize, probabilities,
                              s->outputStrokes};
    s->outputFunction(s->outputContext, &output);
}

}  // namespace v7
