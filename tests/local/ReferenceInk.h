// The ink pipeline's neighbour distances, column centres and stroke ordering written straight
// from their definitions: every frame against every step of the segment, every column against
// every step, a literal selection sort. Quadratic; the pipeline's own versions must give the
// same floats and the same order.
#pragma once

#include <utility>

#include "InkTypes.h"

// left, right, below, above of frames[0..frameCount) from strokes[0..strokeCount).
void ReferenceNeighbourDistances(const v7::InkPoint *points, const v7::StrokeRecord *strokes,
                                 int strokeCount, v7::FeatureFrame *frames, int frameCount);

// columnCentre and yFromCentre of the frames, for the columns of box.
void ReferenceColumnCentres(const v7::InkPoint *points, const v7::StrokeRecord *strokes,
                            int strokeCount, const v7::InkBox &box, v7::FeatureFrame *frames,
                            int frameCount);

// Selection sort with swaps: at each position the first strictly smallest remaining record.
template <class T, class Key>
void ReferenceSelectionSort(T *a, int n, Key key) {
    for (int i = 0; i < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (key(a[j]) < key(a[best]))
                best = j;
        if (best != i)
            std::swap(a[i], a[best]);
    }
}
