// Points of ink in the kit's stroke data. The data and its two markers (a stroke's end, the
// writing's end) are the public format of vra_hwr.h; every pair that is no marker must be a point
// of ink, with x >= 0 and y >= 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvcommon {

inline bool IsInkPoint(int x, int y) {
    return x >= 0 && y >= 0;
}

// True when one of the first `pairs` pairs of `values` is a point of ink. A writing without one
// (pen-ups and an end only) holds nothing to recognise.
bool HasInkPoint(const int16_t *values, size_t pairs);

}  // namespace qvcommon
