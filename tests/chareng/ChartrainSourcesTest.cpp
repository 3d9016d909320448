// The trainer's sources of writing: gestures drawn every way people draw them and real
// writers' digits read from their scans (the coarse digitiser's staircase is inksynth's).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "CharSources.h"
#include "KitTestSupport.h"

using namespace chartrain;

namespace {

bool Near(Pt a, Pt b) {
    return std::hypot(a.x - b.x, a.y - b.y) < 1e-3f;
}

}  // namespace

TEST(GestureVariantsTest, ClosedShapesStartAtEveryCornerGoingEitherWay) {
    struct Shape {
        int code;
        size_t corners;
    };
    for (const Shape shape : {Shape{38, 3}, Shape{39, 4}}) {
        // (start corner, second corner) of every one-stroke closed variant.
        std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> ways;
        bool severalStrokes = false;
        for (const Drawing &d : GestureVariants(shape.code)) {
            severalStrokes |= d.size() > 1;
            if (d.size() == 1 && Near(d[0].front(), d[0].back()) &&
                d[0].size() == shape.corners + 1)
                ways.insert({{d[0][0].x, d[0][0].y}, {d[0][1].x, d[0][1].y}});
        }
        EXPECT_EQ(ways.size(), 2 * shape.corners) << "gesture " << shape.code;
        EXPECT_TRUE(severalStrokes) << "gesture " << shape.code;
    }
    // The defined drawing comes first; the circles keep their direction, begun anywhere.
    for (int code = 1; code <= kGestureCount; ++code) {
        const Drawing first = GestureVariants(code).front(), defined = GestureDrawing(code);
        ASSERT_EQ(first.size(), defined.size()) << code;
        for (size_t k = 0; k < first.size(); ++k) {
            ASSERT_EQ(first[k].size(), defined[k].size()) << code;
            for (size_t i = 0; i < first[k].size(); ++i)
                EXPECT_TRUE(Near(first[k][i], defined[k][i])) << code;
        }
    }
    for (const Drawing &d : GestureVariants(21)) {
        ASSERT_EQ(d.size(), 1u);
        const Pt c{50, 50};
        const Pt a = d[0][0], b = d[0][1];
        const float cross = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
        EXPECT_GT(cross, 0) << "clockwise on the screen (y down)";
    }
    EXPECT_TRUE(GestureKeepsDirection(1));
    EXPECT_TRUE(GestureKeepsDirection(22));
    EXPECT_FALSE(GestureKeepsDirection(39));
}

TEST(MnistDigitsTest, ScansBecomeCentreLinesAndTheLastImagesAreHeldOut) {
    kit_test::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/src/digits");
    // Three 28 x 28 scans of a "1": a bar two pixels wide, each a little further right.
    std::ofstream json(dir.Path() + "/src/digits/1.json");
    json << "{ \"data\": [";
    for (int n = 0; n < 3; ++n)
        for (int i = 0; i < 28 * 28; ++i) {
            const int x = i % 28, y = i / 28;
            const bool ink = y >= 4 && y < 24 && (x == 10 + n || x == 11 + n);
            json << (n + i ? "," : "") << (ink ? "0.99" : "0");
        }
    json << "] }";
    json.close();
    const std::vector<Drawing> all = MnistDigits(dir.Path(), 1, 0, 0);
    ASSERT_EQ(all.size(), 3u);
    for (const Drawing &d : all) {
        ASSERT_EQ(d.size(), 1u) << "one stroke: the bar's centre line";
        const Stroke &s = d[0];
        EXPECT_GT(std::fabs(s.back().y - s.front().y), 60) << "most of the bar, 4 times enlarged";
        EXPECT_LT(std::fabs(s.back().x - s.front().x), 6);
    }
    EXPECT_LT(all[0][0][0].x, all[2][0][0].x);
    EXPECT_EQ(MnistDigits(dir.Path(), 1, 0, -1).size(), 2u);  // all but the last
    ASSERT_EQ(MnistDigits(dir.Path(), 1, 2, 5).size(), 1u);   // from the third on
    EXPECT_NEAR(MnistDigits(dir.Path(), 1, 2, 5)[0][0][0].x, all[2][0][0].x, 1e-3);
    EXPECT_TRUE(MnistDigits(dir.Path(), 7, 0, 0).empty()) << "no scans of that digit";
    EXPECT_TRUE(MnistDigits(dir.Path() + "/none", 1, 0, 0).empty());
}
