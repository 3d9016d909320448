// The kit's stroke data: pairs of 16-bit values (x, y). Two reserved pairs give it structure:
// (-1, 0) ends a stroke (pen up) and (-1, -1) ends the writing. Every other pair is a point of ink
// with x >= 0 and y >= 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvcommon {

inline bool IsPenUp(int x, int y) {
    return x == -1 && y == 0;
}
inline bool IsWritingEnd(int x, int y) {
    return x == -1 && y == -1;
}
inline bool IsInkPoint(int x, int y) {
    return x >= 0 && y >= 0;
}

// True when one of the first `pairs` pairs of `values` is a point of ink. A writing without one
// (pen-ups and an end only) holds nothing to recognise.
bool HasInkPoint(const int16_t *values, size_t pairs);

}  // namespace qvcommon
