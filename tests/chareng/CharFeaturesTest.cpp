// Properties the raw features are designed to have.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixtures.h"

using namespace chareng_test;
using chareng::kGridFeatureCount;
using chareng::kRawFeatureCount;

namespace {

// Walks the strokes of a folded writing and emits each one's points from last to first, with a
// stroke end after each and a writing end after all.
Pairs Reversed(const Pairs &p) {
    // Every stroke's points in reverse order; strokes keep their order.
    Pairs out;
    HwrStrokeWalker walker;
    hwr_stroke_walker_init(&walker, p.data(), static_cast<uint32_t>(p.size() * 2));
    const int16_t *points;
    uint32_t count;
    while (hwr_stroke_walker_next(&walker, &points, &count)) {
        for (uint32_t k = count; k > 0; --k)
            out.insert(out.end(), {points[2 * k - 2], points[2 * k - 1]});
        kit_test::EndStroke(&out);
    }
    kit_test::EndWriting(&out);
    return out;
}

// Largest absolute difference between a and b over the feature indices [from, to).
int MaxDifference(const std::vector<int16_t> &a, const std::vector<int16_t> &b, int from, int to) {
    int d = 0;
    for (int i = from; i < to; ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

TEST(CharFeaturesTest, ReversingAOneStrokeWritingExchangesTheBlockHalves) {
    for (const Pairs &shape : {Shapes()[0], Shapes()[2], Shapes()[6]}) {
        const auto r1 = Raw(shape);
        std::vector<int16_t> swapped(kRawFeatureCount);
        // The grid features of the forward writing, rearranged as they would be for reversed pen
        // direction.
        chareng::ReverseGridFeatures(r1.data(), swapped.data());
        const auto back = Raw(Reversed(shape));
        // Within 2 rather than exact, to allow for rounding as the reversed strokes are resampled.
        EXPECT_LE(MaxDifference(swapped, back, 0, kGridFeatureCount), 2);
        EXPECT_EQ(MaxDifference(r1, back, kGridFeatureCount, kRawFeatureCount), 0)
            << "the rendering does not depend on pen direction";
    }
}

TEST(CharFeaturesTest, SizeAndPlaceOfTheWritingDoNotMatter) {
    const Pairs small = Polyline({{20, 20}, {110, 200}, {200, 20}});
    // The small writing scaled by 5 and shifted by (900, 1900): for example, (110, 200) becomes
    // (1450, 2900).
    const Pairs large = Polyline({{1000, 2000}, {1450, 2900}, {1900, 2000}});
    const auto a = Raw(small), b = Raw(large);
    EXPECT_LE(MaxDifference(a, b, 0, kRawFeatureCount), 40) << "out of 2048";
    // Different shapes must still give different features, so invariance is not just constant
    // output.
    EXPECT_NE(a, Raw(Shapes()[0]));
}

// Both readers of a folded writing (the features and the stroke matcher) take its strokes
// through one walk: empty strokes go, repeated points only where the features ask.
TEST(CharFeaturesTest, FoldedStrokesAreReadUpToTheWritingEnd) {
    struct Row {
        const char *what;
        Pairs pairs;
        bool dropRepeats;
        std::vector<float> x;
        std::vector<int> ends;
    } rows[] = {
        {"repeats dropped", {1, 1, 1, 1, 2, 2, -1, 0, -1, 0, 1, 1, 1, 1, -1, 0, -1, -1}, true,
         {1, 2, 1}, {2, 3}},
        {"repeats kept", {1, 1, 1, 1, 2, 2, -1, 0, -1, 0, 1, 1, 1, 1, -1, 0, -1, -1}, false,
         {1, 1, 2, 1, 1}, {3, 5}},
        {"nothing after the end", {5, 6, -1, 0, -1, -1, 7, 8, -1, 0}, false, {5}, {1}},
        {"pen-ups only", {-1, 0, -1, 0, -1, -1}, false, {}, {}},
    };
    for (const Row &r : rows) {
        std::vector<float> x(chareng::kMaxPoints), y(chareng::kMaxPoints);
        std::vector<int> ends(chareng::kMaxPoints);
        // Starts at -1 so that a count never written would show.
        int strokes = -1;
        const int n = chareng::ReadFoldedStrokes(r.pairs.data(), r.dropRepeats, x.data(),
                                                 y.data(), ends.data(), &strokes);
        x.resize(static_cast<size_t>(n));
        ends.resize(static_cast<size_t>(strokes));
        EXPECT_EQ(x, r.x) << r.what;
        EXPECT_EQ(ends, r.ends) << r.what;
    }
}

TEST(CharFeaturesTest, EmptyWritingHasOnlyTheConstantFeature) {
    const auto raw = Raw({-1, 0, -1, -1});
    // A pen-up-only writing leaves every feature except the last at 0.
    for (int i = 0; i + 1 < kRawFeatureCount; ++i)
        ASSERT_EQ(raw[i], 0) << i;
    EXPECT_EQ(raw[kRawFeatureCount - 1], chareng::kConstantFeature);
    // A single dot also keeps the last feature at kConstantFeature.
    const auto dot = Raw({50, 50, -1, 0, -1, -1});
    EXPECT_EQ(dot[kRawFeatureCount - 1], chareng::kConstantFeature);
}

}  // namespace
