/*
 * Reports whether any of the first `pairs` (x, y) pairs is an ink point. It stops at the first one
 * and returns false for null data.
 */
#include "StrokeData.h"

namespace qvcommon {

bool HasInkPoint(const int16_t *values, size_t pairs) {
    if (!values)
        return false;
    for (size_t i = 0; i < pairs; ++i) {
        if (IsInkPoint(values[2 * i], values[2 * i + 1]))
            return true;
    }
    return false;
}

}  // namespace qvcommon
