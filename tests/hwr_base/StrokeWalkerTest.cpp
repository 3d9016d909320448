/*
 * Tests the stroke walker, which reads a flat array of int16 x,y pairs in which the pair (-1, 0)
 * closes a stroke and (-1, -1) ends the writing. A helper drains the walker into a list of
 * strokes, so each case compares whole results. The cases also cover byte lengths that are not
 * whole points and a null buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vra_hwr.h"

namespace {

using Strokes = std::vector<std::vector<int16_t>>;

// Calls next until it returns 0 and copies count points of two int16 values each. bytes is passed
// on unchanged, so a test can claim a length shorter than the vector.
Strokes Walk(const std::vector<int16_t> &data, uint32_t bytes) {
    HwrStrokeWalker walker;
    hwr_stroke_walker_init(&walker, data.data(), bytes);
    Strokes out;
    const int16_t *points;
    uint32_t count;
    while (hwr_stroke_walker_next(&walker, &points, &count))
        out.emplace_back(points, points + 2 * count);
    return out;
}

// Gives the walker the vector's full length in bytes, two per int16.
Strokes Walk(const std::vector<int16_t> &data) {
    return Walk(data, static_cast<uint32_t>(data.size() * 2));
}

// No stroke carries its markers. A stroke with no points yields nothing, and reading stops at (-1,
// -1) even when data follows it. A last stroke with no closing markers is still given, and empty
// input gives no stroke.
TEST(StrokeWalker, GivesEachStrokeWithoutItsMarkers) {
    struct Case {
        const char *what;
        std::vector<int16_t> data;
        Strokes strokes;
    } cases[] = {
        {"two strokes", {1, 2, 3, 4, -1, 0, 5, 6, -1, 0, -1, -1}, {{1, 2, 3, 4}, {5, 6}}},
        {"pen-ups only", {-1, 0, -1, 0, -1, -1}, {}},
        {"empty stroke skipped", {1, 1, -1, 0, -1, 0, 2, 2, -1, 0, -1, -1}, {{1, 1}, {2, 2}}},
        {"points after the end unread", {1, 1, -1, 0, -1, -1, 9, 9, -1, 0}, {{1, 1}}},
        {"last stroke without markers", {1, 1, -1, 0, 2, 2}, {{1, 1}, {2, 2}}},
        {"no data", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Walk(c.data), c.strokes) << c.what;
}

// Points count only in whole four-byte units, so the walker never reads half a point. A null
// buffer yields nothing, whatever length is claimed.
TEST(StrokeWalker, ReadsOnlyWholePointsOfTheLength) {
    const std::vector<int16_t> data = {1, 1, 2, 2, -1, 0};
    EXPECT_EQ(Walk(data, 7), (Strokes{{1, 1}}));  // 7 bytes hold one whole point
    EXPECT_EQ(Walk(data, 0), Strokes{});
    HwrStrokeWalker walker;
    hwr_stroke_walker_init(&walker, nullptr, 100);
    const int16_t *points;
    uint32_t count;
    EXPECT_EQ(hwr_stroke_walker_next(&walker, &points, &count), 0);
}

// (-1, -1) ends the writing without counting as a stroke end, and it needs x to be -1 as well: (0,
// -1) ends nothing.
TEST(StrokeWalker, MarkerPredicates) {
    EXPECT_TRUE(hwr_point_ends_stroke(HWR_MARK_X, HWR_STROKE_END_Y));
    EXPECT_FALSE(hwr_point_ends_stroke(-1, -1));
    EXPECT_TRUE(hwr_point_ends_writing(-1, -1));
    EXPECT_FALSE(hwr_point_ends_writing(0, -1));
}

}  // namespace
