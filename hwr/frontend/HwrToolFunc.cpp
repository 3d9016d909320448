/*
 * Checks stroke data before a plug-in sees it. The data is pairs of 16-bit x,y values, 4 bytes a
 * point. IsStrokesValid checks a complete writing and IsStrokesValid_RealTime one piece of a
 * real-time writing; both check the body with PointsValid and then apply their own tail rules.
 * IsPenPointValid checks one pen-script point. Every refusal logs its reason under the function's
 * name before returning false.
 */
#include "HwrToolFunc.h"

#include "HwrLog.h"
#include "StrokeData.h"

namespace HwrToolFunc {
namespace {

// Each of the first count points must be a pen-up or an ink point as qvcommon classifies them. The
// check stops at the first point that is neither, and a count of 0 passes.
bool PointsValid(const int16_t *data, uint32_t count, const char *name) {
    for (uint32_t i = 0; i < count; ++i) {
        const int x = data[2 * i], y = data[2 * i + 1];
        if (qvcommon::IsPenUp(x, y) || qvcommon::IsInkPoint(x, y))
            continue;
        QV_LOG_FAIL(QV_TAG_FRONTEND, name, " Invalid point(%d,%d).", x, y);
        return false;
    }
    return true;
}

}  // namespace

bool IsStrokesValid(const int16_t *data, uint32_t lengthBytes) {
    static const char *kName = "HwrToolFunc::IsStrokesValid";
    // 8 bytes is the bare tail (-1,0)(-1,-1) with nothing before it, so the length must be
    // greater. For example, 12 bytes is three points: one body point plus the tail.
    if (!data || lengthBytes <= 8 || lengthBytes % 4 != 0) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Count in bytes = %u, Invalid. ", lengthBytes);
        return false;
    }
    // The last two of the n points are the tail, so the body has n-2 points. For example, 12 bytes
    // gives n=3 and a body of 1 point.
    const uint32_t n = lengthBytes / 4;
    if (!PointsValid(data, n - 2, kName))
        return false;
    const int x1 = data[2 * (n - 2)], y1 = data[2 * (n - 2) + 1];
    const int x2 = data[2 * (n - 1)], y2 = data[2 * (n - 1) + 1];
    if (x1 != -1 || y1 != 0 || x2 != -1 || y2 != -1) {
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
    // A one-point piece is refused, even (-1,0) alone (4 bytes). Requiring n >= 2 also keeps the
    // read of the second-last point below in range.
    if (n < 2) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Point num <= 1.");
        return false;
    }
    const int lx = data[2 * (n - 1)], ly = data[2 * (n - 1) + 1];
    // This is the last piece: (-1,-1) must follow a (-1,0), and the body is the n-2 points before
    // them.
    if (lx == -1 && ly == -1) {
        const int px = data[2 * (n - 2)], py = data[2 * (n - 2) + 1];
        if (px != -1 || py != 0) {
            QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Invalid tail[(%d,%d)(-1,-1)].", px, py);
            return false;
        }
        return PointsValid(data, n - 2, kName);
    }
    // This is an intermediate piece: the body is the n-1 points before the final (-1,0). Nothing
    // requires ink in it.
    if (lx == -1 && ly == 0)
        return PointsValid(data, n - 1, kName);
    QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Tail (%d,%d) invalid.", lx, ly);
    return false;
}

bool IsPenPointValid(int32_t x, int32_t y) {
    // Both coordinates >= 0, or exactly (-1,0). For example, (5,-1) and (-1,-1) are false, while
    // (-1,0) is true.
    return y >= 0 && (x >= 0 || (x == -1 && y == 0));
}

}  // namespace HwrToolFunc
