// What a training run keeps and how it moves: the parameters a new run starts from, the
// checkpoint on disk (the layout every earlier run wrote), and Adam's step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Checkpoint.h"
#include "KitTestSupport.h"
#include "Optimiser.h"
#include "WeightLayout.h"

using namespace v7train;

namespace {

uint64_t Fnv1a(const std::vector<float> &v) {
    uint64_t h = 1469598103934665603ull;
    for (float f : v) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 0; i < 4; ++i) {
            h ^= (u >> (8 * i)) & 255;
            h *= 1099511628211ull;
        }
    }
    return h;
}

TrainingState RandomState(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    TrainingState s;
    for (auto *vec : {&s.params, &s.m, &s.v}) {
        vec->resize(WeightLayout::V7().Total());
        for (float &f : *vec)
            f = u(rng);
    }
    for (int k = 0; k < kFrameInputs; ++k) {
        s.norm.mean[k] = u(rng);
        s.norm.scale[k] = 1 + u(rng) / 2;
    }
    s.nextSample = 123456789012ull;
    s.step = 15432;
    s.bestCer = 0.1234;
    s.seconds = 98765.5;
    return s;
}

void ExpectSame(const TrainingState &a, const TrainingState &b) {
    EXPECT_EQ(a.params, b.params);
    EXPECT_EQ(a.m, b.m);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(0, std::memcmp(&a.norm, &b.norm, sizeof a.norm));
    EXPECT_EQ(a.nextSample, b.nextSample);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.bestCer, b.bestCer);
    EXPECT_EQ(a.seconds, b.seconds);
}

}  // namespace

TEST(TrainingState, InitialParametersAreThoseEveryRunStartedFrom) {
    // The values the trainer has drawn for these seeds since its first run: a run started again
    // from its seed starts where it did.
    EXPECT_EQ(Fnv1a(WeightLayout::V7().InitialParameters(1)), 0xdd911cb619ea5990ull);
    EXPECT_EQ(Fnv1a(WeightLayout::V7().InitialParameters(42)), 0xcc2950a1250c104cull);
    // Fan-ins from the layout: an LSTM's input and recurrence, both directions of the layers
    // that add them, two frames of each for the subsample layers.
    const WeightLayout &L = WeightLayout::V7();
    EXPECT_EQ(L.Get("input_to_hidden_0_1").fanIn, 15u);
    EXPECT_EQ(L.Get("subsample_1_to_hidden_2_0").fanIn, 60u);
    EXPECT_EQ(L.Get("hidden_1_0_to_hidden_1_0_delay_1").fanIn, 60u);
    EXPECT_EQ(L.Get("hidden_0_1_block_to_subsample_0").fanIn, 80u);
    EXPECT_EQ(L.Get("hidden_2_0_to_output").fanIn, 360u);
    EXPECT_EQ(L.Get("bias_to_hidden_2_1").kind, WeightArray::kLstmBias);
    EXPECT_EQ(L.Get("bias_to_output").kind, WeightArray::kBias);
    const std::vector<float> p = L.InitialParameters(1);
    const WeightArray &forget = L.Get("bias_to_hidden_0_0");
    EXPECT_EQ(p[forget.offset + 1], 1.0f);
    EXPECT_EQ(p[forget.offset + 5], 1.0f);
}

TEST(TrainingState, CheckpointWrittenThenResumedGivesTheSameState) {
    kit_test::TempDir dir;
    const TrainingState saved = RandomState(3);
    std::string error;
    ASSERT_TRUE(SaveCheckpoint(dir.File("checkpoint.bin"), saved, &error)) << error;
    const size_t n = WeightLayout::V7().Total();
    EXPECT_EQ(kit_test::ReadFile(dir.File("checkpoint.bin")).size(), 4 + 8 + 120 + 32 + 12 * n);
    TrainingState loaded;
    ASSERT_EQ(LoadCheckpoint(dir.File("checkpoint.bin"), &loaded, &error), CheckpointLoad::kLoaded)
        << error;
    ExpectSame(saved, loaded);
    // Saved again over itself: the same bytes.
    const std::string first = kit_test::ReadFile(dir.File("checkpoint.bin"));
    ASSERT_TRUE(SaveCheckpoint(dir.File("checkpoint.bin"), loaded, &error)) << error;
    EXPECT_EQ(kit_test::ReadFile(dir.File("checkpoint.bin")), first);
}

TEST(TrainingState, CheckpointsOfEarlierRunsStillLoadAndBrokenOnesAreRefused) {
    // Written the way the trainer always wrote it: the fields in memory order, little-endian.
    const TrainingState old = RandomState(5);
    const uint64_t n = old.params.size();
    std::string bytes;
    auto put = [&](const void *p, size_t size) {
        bytes.append(static_cast<const char *>(p), size);
    };
    put(&kCheckpointMagic, 4);
    put(&n, 8);
    put(&old.norm, sizeof old.norm);
    put(&old.nextSample, 8);
    put(&old.step, 8);
    put(&old.bestCer, 8);
    put(&old.seconds, 8);
    for (const auto *vec : {&old.params, &old.m, &old.v})
        put(vec->data(), n * 4);
    kit_test::TempDir dir;
    std::string error;
    TrainingState loaded;
    ASSERT_EQ(LoadCheckpoint(dir.Write("old.bin", bytes), &loaded, &error), CheckpointLoad::kLoaded)
        << error;
    ExpectSame(old, loaded);

    std::string otherNetwork = bytes;
    otherNetwork[4] ^= 1;
    const struct {
        const char *name;
        std::string bytes;
        const char *says;
    } broken[] = {
        {"cut.bin", bytes.substr(0, bytes.size() - 1), "is cut short"},
        {"empty.bin", "", "is not a checkpoint"},
        {"foreign.bin", "KT7X" + bytes.substr(4), "is not a checkpoint"},
        {"other.bin", otherNetwork, "parameters, not the 428734 of this network"},
    };
    for (const auto &b : broken) {
        TrainingState kept = RandomState(9);
        EXPECT_EQ(LoadCheckpoint(dir.Write(b.name, b.bytes), &kept, &error),
                  CheckpointLoad::kBroken)
            << b.name;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.name << ": " << error;
        ExpectSame(kept, RandomState(9));  // untouched
    }
    EXPECT_EQ(LoadCheckpoint(dir.File("absent.bin"), &loaded, &error), CheckpointLoad::kMissing);
}

TEST(TrainingState, WeightSectionsReadBackAsWritten) {
    kit_test::TempDir dir;
    const TrainingState s = RandomState(11);
    std::string error;
    ASSERT_TRUE(WriteWeightSection(dir.File("best.weights"), WeightLayout::V7().ToSection(s.params),
                                   &error))
        << error;
    EXPECT_EQ(kit_test::ReadFile(dir.File("best.weights")).size(), 3429872u);
    std::vector<float> back;
    ASSERT_TRUE(ReadEngineWeights(dir.File("best.weights"), back));
    EXPECT_EQ(back, s.params);
    EXPECT_FALSE(ReadEngineWeights(dir.Write("short.weights", "1234"), back));
}

TEST(TrainingState, AdamStepsByTheRateAndClipsLongGradients) {
    TrainingState s;
    s.params = {1, 1, 1, 1};
    s.m = s.v = {0, 0, 0, 0};
    // Norm 5: not clipped. The first step moves every parameter by the rate against the sign of
    // its gradient, whatever the gradient's size (the moments' bias corrected).
    AdamStep(s, {3, -4, 0, 0}, 0.01);
    EXPECT_EQ(s.step, 1u);
    EXPECT_NEAR(s.params[0], 0.99, 1e-6);
    EXPECT_NEAR(s.params[1], 1.01, 1e-6);
    EXPECT_EQ(s.params[2], 1.0f);
    EXPECT_FLOAT_EQ(s.m[0], 0.1f * 3);
    EXPECT_FLOAT_EQ(s.v[1], 0.001f * 16);
    // Norm 50: clipped to 5, so the moments see a tenth of it.
    TrainingState c;
    c.params = {0, 0};
    c.m = c.v = {0, 0};
    AdamStep(c, {30, 40}, 0.01);
    EXPECT_FLOAT_EQ(c.m[0], 0.1f * 3);
    EXPECT_FLOAT_EQ(c.m[1], 0.1f * 4);
    EXPECT_NEAR(c.params[1], -0.01, 1e-6);
}
