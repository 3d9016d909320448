// The writing as both classifiers of the character engine first see it: scaled into a square
// frame, aspect kept, centred.
#pragma once

#include <algorithm>

namespace chareng {

// Scales the n points (x[i], y[i]) so that the longer side of their box spans 0..frame - 1 and
// the shorter one is centred on that span; a box under one unit is scaled as one unit.
inline void FitIntoFrame(float *x, float *y, int n, int frame) {
    if (n == 0)
        return;
    float minX = x[0], maxX = minX, minY = y[0], maxY = minY;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    const float w = maxX - minX, h = maxY - minY;
    const float k = (frame - 1) / std::max(std::max(w, h), 1.f);
    const float ox = ((frame - 1) - w * k) / 2, oy = ((frame - 1) - h * k) / 2;
    for (int i = 0; i < n; ++i) {
        x[i] = (x[i] - minX) * k + ox;
        y[i] = (y[i] - minY) * k + oy;
    }
}

}  // namespace chareng
