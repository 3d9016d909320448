// The ink pipeline's fast neighbour search, column centres and stroke ordering against their
// direct definitions (ReferenceInk): the same floats, bit for bit, and the same stroke order, on
// random clouds, long straight lines, repeated points, points on the reach and line borders, and
// coordinates from negative to near the float limit; then whole writings through the pipeline,
// whose frames must also be the ones it counted before building any.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ColumnCentres.h"
#include "FastDistance.h"
#include "InkPipeline.h"
#include "KitTestSupport.h"
#include "NeighbourSearch.h"
#include "ReferenceInk.h"

using namespace v7;

namespace {

using Stroke = std::vector<InkPoint>;

// Points and stroke records of a list of strokes, as the pipeline keeps them.
struct InkData {
    std::vector<InkPoint> points;
    std::vector<StrokeRecord> strokes;

    explicit InkData(const std::vector<Stroke> &list) {
        for (const Stroke &s : list) {
            StrokeRecord r{};
            r.first = static_cast<int32_t>(points.size());
            r.count = static_cast<int32_t>(s.size());
            r.box = {s[0].x, s[0].y, s[0].x, s[0].y};
            for (InkPoint p : s) {
                points.push_back(p);
                r.box = {std::min(r.box.minX, p.x), std::min(r.box.minY, p.y),
                         std::max(r.box.maxX, p.x), std::max(r.box.maxY, p.y)};
            }
            strokes.push_back(r);
        }
    }
    InkBox Box() const {
        InkBox b = strokes[0].box;
        for (const StrokeRecord &r : strokes)
            b = {std::min(b.minX, r.box.minX), std::min(b.minY, r.box.minY),
                 std::max(b.maxX, r.box.maxX), std::max(b.maxY, r.box.maxY)};
        return b;
    }
};

// Query frames: the pipeline's walk along every step (one frame per unit, positions in float),
// a frame on every point, and probes around the ink at whole, half and nearly whole positions
// with point references that exclude real neighbours or none.
std::vector<FeatureFrame> QueryFrames(const InkData &ink, unsigned seed) {
    std::vector<FeatureFrame> frames;
    auto add = [&](float x, float y, int32_t prev, int32_t cur) {
        FeatureFrame f{};
        f.x = x;
        f.y = y;
        f.previousPoint = prev;
        f.currentPoint = cur;
        frames.push_back(f);
    };
    for (const StrokeRecord &s : ink.strokes) {
        const InkPoint *p = ink.points.data() + s.first;
        add(static_cast<float>(p[0].x), static_cast<float>(p[0].y), s.first, s.first);
        for (int k = 1; k < s.count && frames.size() < 60000; ++k) {
            const float len =
                Distance(static_cast<float>(p[k - 1].x), static_cast<float>(p[k - 1].y),
                         static_cast<float>(p[k].x), static_cast<float>(p[k].y));
            const int n = std::max(1, static_cast<int>(len + 0.5f));
            const float sx = static_cast<float>(p[k].x - p[k - 1].x) / static_cast<float>(n);
            const float sy = static_cast<float>(p[k].y - p[k - 1].y) / static_cast<float>(n);
            for (int j = 1; j <= n; ++j)
                add(static_cast<float>(p[k - 1].x) + static_cast<float>(j) * sx,
                    static_cast<float>(p[k - 1].y) + static_cast<float>(j) * sy, s.first + k - 1,
                    s.first + k);
        }
    }
    // Around each dot, on its row and its column, with the dot as the previous point, as the
    // current one, or neither.
    for (const StrokeRecord &s : ink.strokes) {
        if (s.count != 1 || frames.size() > 80000)
            continue;
        const InkPoint p = ink.points[s.first];
        for (int32_t d : {-33, -32, -1, 0, 1, 32, 33})
            for (auto [prev, cur] : {std::pair{s.first, -1}, {-1, s.first}, {-1, -1}}) {
                add(static_cast<float>(p.x + d), static_cast<float>(p.y), prev, cur);
                add(static_cast<float>(p.x), static_cast<float>(p.y + d), prev, cur);
            }
    }
    const InkBox b = ink.Box();
    std::mt19937 rnd(seed);
    const int32_t points = static_cast<int32_t>(ink.points.size());
    auto coordinate = [&](int32_t lo, int32_t hi) {
        const int32_t v = std::uniform_int_distribution<int32_t>(lo - 40, hi + 40)(rnd);
        switch (rnd() % 4) {
            case 0:
                return static_cast<float>(v);
            case 1:
                return static_cast<float>(v) + 0.5f;
            case 2:
                return std::nextafter(static_cast<float>(v), -1e30f);
            default:
                return static_cast<float>(v) + std::uniform_real_distribution<float>(0, 1)(rnd);
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const int32_t ref = static_cast<int32_t>(rnd() % (points + 1)) - 1;  // -1: none
        add(coordinate(b.minX, b.maxX), coordinate(b.minY, b.maxY), rnd() % 2 ? ref : ref - 1, ref);
    }
    return frames;
}

Stroke RandomStroke(std::mt19937 &rnd, int n, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    Stroke s;
    for (int i = 0; i < n; ++i)
        s.push_back({std::uniform_int_distribution<int32_t>(x0, x1)(rnd),
                     std::uniform_int_distribution<int32_t>(y0, y1)(rnd)});
    return s;
}

struct InkCase {
    std::string what;
    std::vector<Stroke> strokes;
};

// The table of inks the fast versions are held against the definitions on.
std::vector<InkCase> InkCases() {
    std::mt19937 rnd(20240611);
    std::vector<InkCase> cases;
    cases.push_back({"random cloud, one stroke", {RandomStroke(rnd, 600, 0, 63, 0, 63)}});
    {
        InkCase c{"random cloud of strokes and dots", {}};
        for (int i = 0; i < 150; ++i)
            c.strokes.push_back(RandomStroke(rnd, 1 + static_cast<int>(rnd() % 6), 0, 200, 0, 63));
        cases.push_back(c);
    }
    cases.push_back({"long straight lines",
                     {{{0, 10}, {10000, 10}},
                      {{0, 11}, {10000, 11}},
                      {{5000, 0}, {5000, 63}},
                      {{0, 0}, {10239, 63}},
                      {{10239, 0}, {0, 63}},
                      {{20, 30}, {9000, 30}, {40, 30}},
                      {{7, 7}}}});
    {
        InkCase c{"repeated points", {}};
        Stroke zigzag;
        for (int i = 0; i < 200; ++i)
            zigzag.push_back(i % 2 ? InkPoint{10, 40} : InkPoint{30, 20});
        c.strokes.push_back(zigzag);
        for (int i = 0; i < 50; ++i)
            c.strokes.push_back({{20, 30}});  // fifty dots on one spot
        for (int i = 0; i < 20; ++i)
            c.strokes.push_back({{10, 40}, {30, 20}});  // the same step again and again
        c.strokes.push_back({{20, 30}, {20, 31}, {20, 30}, {20, 31}});
        cases.push_back(c);
    }
    {
        // Ink exactly 32 and 33 away from whole positions, on the rows and columns of each other's
        // ends, steps ending on a line and starting on the next.
        InkCase c{"points on the reach and line borders", {}};
        for (int32_t d : {0, 1, 31, 32, 33, 34}) {
            c.strokes.push_back({{100 + d, 50}});
            c.strokes.push_back({{100, 50 - d}});
            c.strokes.push_back({{100 - d, 20}, {100 - d, 21}});
            c.strokes.push_back({{140, 10 + d}, {141, 11 + d}});
        }
        c.strokes.push_back({{100, 50}, {132, 50}, {132, 18}, {100, 18}, {100, 50}});
        c.strokes.push_back({{60, 0}, {61, 63}, {62, 0}, {63, 63}});
        cases.push_back(c);
    }
    cases.push_back({"one dot", {{{5, 5}}}});
    cases.push_back({"negative coordinates",
                     {RandomStroke(rnd, 200, -300, 200, -64, -1),
                      RandomStroke(rnd, 150, -50, 50, -40, 40),
                      {{-10, -10}},
                      {{-10, -5}},
                      {{-42, -10}, {22, -10}}}});
    cases.push_back({"coordinates near the float limit",
                     {RandomStroke(rnd, 30, 16760000, 16770000, -16777000, -16776900),
                      {{16760000, -16776950}, {16770000, -16776950}},
                      {{16765000, -16776990}}}});
    cases.push_back({"the widest segment, full height",
                     {RandomStroke(rnd, 30, 0, 10239, 0, 63), {{0, 0}}, {{10239, 63}}}});
    return cases;
}

bool SameFloats(const FeatureFrame &a, const FeatureFrame &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Describe(const FeatureFrame &f) {
    char s[200];
    std::snprintf(s, sizeof s,
                  "frame (%.9g, %.9g) prev %d cur %d: l %.9g r %.9g b %.9g a %.9g "
                  "centre %.9g",
                  f.x, f.y, f.previousPoint, f.currentPoint, f.left, f.right, f.below, f.above,
                  f.columnCentre);
    return s;
}

// Compares two frame lists field for field; reports the first few that differ.
void ExpectSameFrames(const std::vector<FeatureFrame> &got, const std::vector<FeatureFrame> &want,
                      const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int reported = 0;
    for (size_t i = 0; i < got.size() && reported < 5; ++i)
        if (!SameFloats(got[i], want[i])) {
            ADD_FAILURE() << what << ", frame " << i << ":\n  got  " << Describe(got[i])
                          << "\n  want " << Describe(want[i]);
            ++reported;
        }
}

template <class T>
struct Workspace {
    std::unique_ptr<uint64_t[]> memory{new uint64_t[(T::WorkspaceSize() + 7) / 8]};
    T object{memory.get()};
};

// For each ink, the same query frames through `fast` (0 when it succeeds) and through the
// definition `reference` must come out the same; `then` looks at the fast frames after.
template <class Fast, class Reference, class Then>
void ExpectTheDefinitionsFramesOnEveryInk(unsigned seed, Fast fast, Reference reference,
                                          Then then) {
    for (const InkCase &c : InkCases()) {
        const InkData ink(c.strokes);
        std::vector<FeatureFrame> got = QueryFrames(ink, seed++);
        std::vector<FeatureFrame> want = got;
        ASSERT_EQ(fast(ink, got.data(), static_cast<int>(got.size())), 0) << c.what;
        reference(ink, want.data(), static_cast<int>(want.size()));
        ExpectSameFrames(got, want, c.what);
        then(c, ink, got);
    }
}

TEST(NeighbourSearch, SameDistancesAsTheDefinitionOnEveryInk) {
    Workspace<NeighbourSearch> search;
    ExpectTheDefinitionsFramesOnEveryInk(
        1,
        [&](const InkData &ink, FeatureFrame *frames, int count) {
            return search.object.Compute(ink.points.data(), ink.strokes.data(),
                                         static_cast<int>(ink.strokes.size()), frames, count);
        },
        [](const InkData &ink, FeatureFrame *frames, int count) {
            ReferenceNeighbourDistances(ink.points.data(), ink.strokes.data(),
                                        static_cast<int>(ink.strokes.size()), frames, count);
        },
        [](const InkCase &c, const InkData &ink, const std::vector<FeatureFrame> &fast) {
            // Not vacuous: some frames found ink in each direction.
            int found[4] = {};
            for (const FeatureFrame &f : fast) {
                found[0] += f.left != kNoNeighbour;
                found[1] += f.right != kNoNeighbour;
                found[2] += f.below != kNoNeighbour;
                found[3] += f.above != kNoNeighbour;
            }
            if (ink.points.size() > 1) {
                for (int d = 0; d < 4; ++d)
                    EXPECT_GT(found[d], 0) << c.what << ", direction " << d;
            }
        });
}

TEST(NeighbourSearch, RefusesInkSpanningMoreLinesThanItHolds) {
    Workspace<NeighbourSearch> search;
    const InkData tall({{{0, 0}, {5, NeighbourSearch::kMaxLines}}});
    std::vector<FeatureFrame> frames = QueryFrames(tall, 3);
    EXPECT_EQ(search.object.Compute(tall.points.data(), tall.strokes.data(), 1, frames.data(),
                                    static_cast<int>(frames.size())),
              kInkBadArgument);
    const InkData widest({{{0, 0}, {NeighbourSearch::kMaxLines - 1, 63}}});
    EXPECT_EQ(search.object.Compute(widest.points.data(), widest.strokes.data(), 1, frames.data(),
                                    static_cast<int>(frames.size())),
              0);
}

TEST(ColumnCentres, SameCentresAsTheDefinitionOnEveryInk) {
    Workspace<ColumnCentres> centres;
    ExpectTheDefinitionsFramesOnEveryInk(
        100,
        [&](const InkData &ink, FeatureFrame *frames, int count) {
            return centres.object.Compute(ink.points.data(), ink.strokes.data(),
                                          static_cast<int>(ink.strokes.size()), ink.Box(), frames,
                                          count);
        },
        [](const InkData &ink, FeatureFrame *frames, int count) {
            ReferenceColumnCentres(ink.points.data(), ink.strokes.data(),
                                   static_cast<int>(ink.strokes.size()), ink.Box(), frames, count);
        },
        [](const InkCase &, const InkData &, const std::vector<FeatureFrame> &) {});
}

// Whole writings through the pipeline: each segment's frames, with its distances and centres
// recomputed by the definitions on the pipeline's own points, are the pipeline's frames; and
// the strokes stand in the order the selection sorts give.
class PipelineAgainstDefinitions : public testing::Test {
  protected:
    std::unique_ptr<uint64_t[]> memory{new uint64_t[(InkPipeline::WorkspaceSize() + 7) / 8]};
    InkPipeline ink{memory.get()};

    static std::vector<int32_t> Pairs(const std::vector<Stroke> &strokes) {
        std::vector<int32_t> p;
        for (const Stroke &s : strokes) {
            for (InkPoint q : s)
                p.insert(p.end(), {q.x, q.y});
            kit_test::EndStroke(&p);
        }
        kit_test::EndWriting(&p);
        return p;
    }

    void Check(const std::string &what, const std::vector<int32_t> &pairs, bool single) {
        ASSERT_EQ(ink.Prepare(pairs.data(), static_cast<int>(pairs.size() / 2), single), 0) << what;
        // The stroke table in input order (points are copied in order), then as the selection
        // sort on the segment index leaves it.
        std::vector<StrokeRecord> table(ink.strokes(), ink.strokes() + ink.strokeCount());
        ReferenceSelectionSort(table.data(), static_cast<int>(table.size()),
                               [](const StrokeRecord &r) { return r.first; });
        if (ink.segmentCount() > 1)
            ReferenceSelectionSort(table.data(), static_cast<int>(table.size()),
                                   [](const StrokeRecord &r) { return r.segment; });
        for (int i = 0; i < ink.strokeCount(); ++i)
            ASSERT_EQ(ink.strokes()[i].first, table[i].first) << what << ", stroke " << i;
        const int64_t counted = ink.writingFrames();
        int64_t built = 0;
        for (int s = 0; s < ink.segmentCount(); ++s) {
            const InkSegment seg = ink.segment(s);
            std::vector<StrokeRecord> order(ink.strokes() + seg.firstStroke,
                                            ink.strokes() + seg.firstStroke + seg.strokeCount);
            ReferenceSelectionSort(order.data(), seg.strokeCount,
                                   [](const StrokeRecord &r) { return r.centreX; });
            ASSERT_EQ(ink.BuildFrames(s), 0) << what << ", segment " << s;
            const StrokeRecord *st = ink.strokes() + seg.firstStroke;
            for (int i = 0; i < seg.strokeCount; ++i)
                ASSERT_EQ(st[i].first, order[i].first) << what << ", segment " << s;
            InkBox box = st[0].box;
            for (int i = 1; i < seg.strokeCount; ++i)
                box = {std::min(box.minX, st[i].box.minX), std::min(box.minY, st[i].box.minY),
                       std::max(box.maxX, st[i].box.maxX), std::max(box.maxY, st[i].box.maxY)};
            std::vector<FeatureFrame> got(ink.frames(), ink.frames() + ink.frameCount());
            std::vector<FeatureFrame> want = got;
            ReferenceNeighbourDistances(ink.points(), st, seg.strokeCount, want.data(),
                                        static_cast<int>(want.size()));
            ReferenceColumnCentres(ink.points(), st, seg.strokeCount, box, want.data(),
                                   static_cast<int>(want.size()));
            ExpectSameFrames(got, want, what + ", segment " + std::to_string(s));
            built += ink.frameCount();
        }
        // Counted by Prepare before any segment was built or even normalised.
        EXPECT_EQ(counted, built) << what;
    }
};

TEST_F(PipelineAgainstDefinitions, RandomWritingsOverTheWholeStrokeRange) {
    std::mt19937 rnd(99);
    // A random stroke over the whole 16-bit range, one unit of travel per frame.
    Check("random stroke, full range", Pairs({RandomStroke(rnd, 400, 0, 32767, 0, 32767)}), false);
    Check("corners of the range",
          Pairs({{{0, 0}, {32767, 32767}}, {{32767, 0}}, {{0, 32767}, {0, 0}}}), false);
    // A wide line: dots and short strokes, with gaps that cut it into segments.
    std::vector<Stroke> line;
    for (int i = 0; i < 400; ++i) {
        const int32_t x = static_cast<int32_t>(rnd() % 20000) + (i % 3 == 0 ? 25000 : 0);
        line.push_back(RandomStroke(rnd, 1 + static_cast<int>(rnd() % 5), x, x + 300, 1000, 1600));
    }
    Check("wide line of strokes and dots", Pairs(line), false);
    Check("the same as one segment", Pairs(line), true);
    Check("flat writing",
          Pairs({{{0, 500}, {9000, 500}}, {{100, 500}}, {{4000, 500}, {10000, 500}}}), false);
    std::vector<Stroke> dots;
    for (int i = 0; i < 1500; ++i)
        dots.push_back(RandomStroke(rnd, 1, 0, 32767, 0, 2000));
    Check("fifteen hundred dots", Pairs(dots), false);
}

}  // namespace
