#include "HwrToolFunc.h"

#include "HwrLog.h"
#include "StrokeData.h"
#include "vra_hwr.h"

namespace HwrToolFunc {
namespace {

bool PointsValid(const int16_t *data, uint32_t count, const char *name) {
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t x = data[2 * i], y = data[2 * i + 1];
        if (hwr_point_ends_stroke(x, y) || qvcommon::IsInkPoint(x, y))
            continue;
        QV_LOG_FAIL(QV_TAG_FRONTEND, name, " Invalid point(%d,%d).", x, y);
        return false;
    }
    return true;
}

}  // namespace

bool IsStrokesValid(const int16_t *data, uint32_t lengthBytes) {
    static const char *kName = "HwrToolFunc::IsStrokesValid";
    if (!data || lengthBytes <= 8 || lengthBytes % 4 != 0) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Count in bytes = %u, Invalid. ", lengthBytes);
        return false;
    }
    const uint32_t n = lengthBytes / 4;
    if (!PointsValid(data, n - 2, kName))
        return false;
    const int16_t x1 = data[2 * (n - 2)], y1 = data[2 * (n - 2) + 1];
    const int16_t x2 = data[2 * (n - 1)], y2 = data[2 * (n - 1) + 1];
    if (!hwr_point_ends_stroke(x1, y1) || !hwr_point_ends_writing(x2, y2)) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Invalid tail[(%d,%d)(%d,%d)], not (-1,0)(-1,-1).", x1,
                    y1, x2, y2);
        return false;
    }
    // Pen-ups alone are a writing with nothing in it, refused like the shortest empty one,
    // (-1,0)(-1,-1), which the length check above already turns away.
    if (!qvcommon::HasInkPoint(data, n - 2)) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " No point in the writing, only pen-ups.");
        return false;
    }
    return true;
}

bool IsStrokesValid_RealTime(const int16_t *data, uint32_t lengthBytes) {
    static const char *kName = "HwrToolFunc::IsStrokesValid_RealTime";
    if (!data || lengthBytes % 4 != 0) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Count in bytes = %u, Invalid. ", lengthBytes);
        return false;
    }
    const uint32_t n = lengthBytes / 4;
    if (n < 2) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Point num <= 1.");
        return false;
    }
    const int16_t lx = data[2 * (n - 1)], ly = data[2 * (n - 1) + 1];
    if (hwr_point_ends_writing(lx, ly)) {
        const int16_t px = data[2 * (n - 2)], py = data[2 * (n - 2) + 1];
        if (!hwr_point_ends_stroke(px, py)) {
            QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Invalid tail[(%d,%d)(-1,-1)].", px, py);
            return false;
        }
        return PointsValid(data, n - 2, kName);
    }
    if (hwr_point_ends_stroke(lx, ly))
        return PointsValid(data, n - 1, kName);
    QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Tail (%d,%d) invalid.", lx, ly);
    return false;
}

bool IsPenPointValid(int32_t x, int32_t y) {
    // 32-bit values: compared with the marker's numbers, not narrowed into a stroke point.
    return y >= 0 && (x >= 0 || (x == HWR_MARK_X && y == HWR_STROKE_END_Y));
}

}  // namespace HwrToolFunc
