// A batch on a pool of threads: the same mean gradient whatever the number of threads, refused
// writings counted and left out.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BatchRunner.h"
#include "RandomWeights.h"
#include "WeightLayout.h"

using namespace v7train;

namespace {

// Writing `index`: one or two segments of random frames of several lengths, labelled "ab";
// every fifth is refused as the ink pipeline would refuse it.
bool MakeRandom(uint64_t index, Example &ex) {
    if (index % 5 == 4)
        return false;
    std::mt19937 rng{uint32_t(index)};
    std::uniform_real_distribution<float> u(-1, 1);
    ex.segments.assign(1 + index % 2, {});
    for (size_t s = 0; s < ex.segments.size(); ++s) {
        ex.segments[s].resize(size_t(24 + 9 * s + 5 * (index % 4)) * kFrameInputs);
        for (float &x : ex.segments[s])
            x = u(rng);
    }
    ex.labels = {27, 28};
    ex.text = "ab";
    return true;
}

}  // namespace

TEST(BatchRunner, MeanGradientIsTheSameOnOneThreadAndOnSeveral) {
    const std::vector<float> params = RandomV7Weights(1, 0.2f);
    BatchRunner one(params.size(), 1), three(params.size(), 3);
    const BatchTotals a = one.Run(params, 10, 6, 1, MakeRandom);
    const BatchTotals b = three.Run(params, 10, 6, 3, MakeRandom);
    EXPECT_EQ(a.used, 5);  // sample 14 refused
    EXPECT_EQ(a.skipped, 1);
    EXPECT_EQ(b.used, a.used);
    EXPECT_EQ(b.skipped, a.skipped);
    EXPECT_NEAR(b.loss, a.loss, 1e-6 * a.loss);
    EXPECT_EQ(b.frames, a.frames);
    double worst = 0, largest = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        worst = std::max(worst, double(std::fabs(one.MeanGradient()[i] - three.MeanGradient()[i])));
        largest = std::max(largest, double(std::fabs(one.MeanGradient()[i])));
    }
    EXPECT_GT(largest, 0);
    EXPECT_LT(worst, 1e-5 * largest);
    // The next batch starts from zero: the same samples give the same gradient again.
    const std::vector<float> first = three.MeanGradient();
    three.Run(params, 10, 6, 2, MakeRandom);
    for (size_t i = 0; i < params.size(); i += 997)
        EXPECT_NEAR(three.MeanGradient()[i], first[i], 1e-5 * largest);
}
