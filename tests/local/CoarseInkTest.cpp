// A coarse digitiser's staircases: recognised by their moves and smoothed before the ink
// pipeline reads them; other writing is left as it comes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoarseInk.h"
#include "KitTestSupport.h"

using namespace v7;

namespace {

using Pairs = std::vector<int32_t>;

// A circle of radius r around (c, c) as a tablet of unit resolution reports it: each move one
// unit along x or along y.
std::vector<kit_test::Point> StaircaseCircle(int c, int r) {
    std::vector<kit_test::Point> s;
    int x = c + r, y = c;
    s.push_back({x, y});
    for (int k = 1; k <= 64; ++k) {
        const double a = 2 * M_PI * k / 64;
        const int tx = static_cast<int>(std::lround(c + r * std::cos(a)));
        const int ty = static_cast<int>(std::lround(c + r * std::sin(a)));
        while (x != tx || y != ty) {
            if (x != tx)
                x += tx > x ? 1 : -1;
            else
                y += ty > y ? 1 : -1;
            s.push_back({x, y});
        }
    }
    return s;
}

// Share of a writing's moves (between different consecutive points of a stroke) along one axis.
double AxisShare(const Pairs &p) {
    int moves = 0, axis = 0;
    for (size_t i = 1; i < p.size() / 2; ++i) {
        const int32_t x0 = p[2 * i - 2], y0 = p[2 * i - 1], x = p[2 * i], y = p[2 * i + 1];
        if (x < 0 || x0 < 0 || (x == x0 && y == y0))
            continue;
        ++moves;
        axis += x == x0 || y == y0;
    }
    return moves ? double(axis) / moves : 0;
}

}  // namespace

TEST(CoarseInk, StaircasesAreSmoothedAlongTheStrokeAndScaled) {
    const Pairs in = kit_test::Writing<int32_t>({StaircaseCircle(20, 9), {{40, 40}}});
    ASSERT_EQ(AxisShare(in), 1.0);
    Pairs out(in.size(), 7);
    ASSERT_TRUE(SmoothCoarseInk(in.data(), static_cast<int>(in.size() / 2), out.data()));
    const size_t n = StaircaseCircle(20, 9).size();
    // The markers are copied; a stroke's ends and a dot are only scaled.
    for (size_t i = 0; i < in.size() / 2; ++i)
        if (in[2 * i] < 0) {
            EXPECT_EQ(out[2 * i], in[2 * i]) << i;
            EXPECT_EQ(out[2 * i + 1], in[2 * i + 1]) << i;
        }
    for (size_t i : {size_t(0), n - 1, n + 1})
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(out[2 * i + c], in[2 * i + c] * kCoarseInkScale) << i;
    // Every other point: (1, 2, 1) / 4 of its neighbours along the stroke.
    for (size_t i = 1; i + 1 < n; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(out[2 * i + c], (in[2 * i - 2 + c] + 2 * in[2 * i + c] + in[2 * i + 2 + c]) *
                                          kCoarseInkScale / 4)
                << i;
    // The smoothed circle no longer turns at every point, and it keeps closer to the circle.
    EXPECT_LT(AxisShare(out), 0.5);
    double before = 0, after = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        before =
            std::max(before, std::fabs(std::hypot(in[2 * i] - 20.0, in[2 * i + 1] - 20.0) - 9));
        const double x = double(out[2 * i]) / kCoarseInkScale,
                     y = double(out[2 * i + 1]) / kCoarseInkScale;
        after = std::max(after, std::fabs(std::hypot(x - 20, y - 20) - 9));
    }
    EXPECT_LT(after, before);
}

TEST(CoarseInk, OtherWritingIsReadAsItComes) {
    // A pen sampled finely along a curve moves along both axes at once.
    std::vector<kit_test::Point> curve;
    for (int k = 0; k <= 60; ++k)
        curve.push_back({static_cast<int>(std::lround(100 + 80 * std::cos(k / 20.0))),
                         static_cast<int>(std::lround(100 + 50 * std::sin(k / 15.0)))});
    const std::vector<kit_test::Point> stairs = StaircaseCircle(20, 9);
    std::vector<kit_test::Point> big;
    for (const kit_test::Point &p : stairs)
        big.push_back({p.first + 200000000, p.second});
    struct Row {
        const char *what;
        Pairs pairs;
    } rows[] = {
        {"a fine pen's curve", kit_test::Writing<int32_t>({curve})},
        {"too few moves to tell", kit_test::Writing<int32_t>({std::vector<kit_test::Point>(
                                      stairs.begin(), stairs.begin() + 20)})},
        {"coordinates too large to scale", kit_test::Writing<int32_t>({big})},
        {"no moves at all", kit_test::Writing<int32_t>({{{5, 5}}, {{6, 6}}})},
    };
    for (const Row &r : rows) {
        Pairs out(r.pairs.size(), 7);
        EXPECT_FALSE(
            SmoothCoarseInk(r.pairs.data(), static_cast<int>(r.pairs.size() / 2), out.data()))
            << r.what;
        EXPECT_EQ(out, Pairs(r.pairs.size(), 7)) << r.what;
    }
}
