// Adam over the flat parameter vector: one step from a batch's mean gradient, its global norm
// clipped first.
#pragma once

#include <vector>

#include "TrainingState.h"

namespace v7train {

struct AdamSettings {
    double beta1 = 0.9;
    double beta2 = 0.999;
    double epsilon = 1e-8;
    double clipNorm = 5.0;  // a gradient longer than this is scaled down to it
};

// Counts a step in state.step, updates state.m and state.v from `grad` and moves state.params by
// `rate` with the bias-corrected moments.
void AdamStep(TrainingState &state, const std::vector<float> &grad, double rate,
              const AdamSettings &settings = {});

}  // namespace v7train
