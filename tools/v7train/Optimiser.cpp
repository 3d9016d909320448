/*
 * One Adam step over the whole parameter vector, scaling the gradient down first when its norm
 * exceeds the clip.
 */
#include "Optimiser.h"

#include <cmath>

namespace v7train {

void AdamStep(TrainingState &state, const std::vector<float> &grad, double rate,
              const AdamSettings &settings) {
    const size_t n = state.params.size();
    double norm2 = 0;
    for (size_t i = 0; i < n; ++i)
        norm2 += double(grad[i]) * grad[i];
    const double norm = std::sqrt(norm2);
    // A norm of 10 with clipNorm 5 scales every gradient value by 0.5.
    const double clip = norm > settings.clipNorm ? settings.clipNorm / norm : 1.0;
    // Counted before the bias corrections, so the first step uses step 1: b1 = 0.1.
    ++state.step;
    const double beta1 = settings.beta1, beta2 = settings.beta2;
    const double b1 = 1 - std::pow(beta1, double(state.step));
    const double b2 = 1 - std::pow(beta2, double(state.step));
    for (size_t i = 0; i < n; ++i) {
        const double g = grad[i] * clip;
        state.m[i] = float(beta1 * state.m[i] + (1 - beta1) * g);
        state.v[i] = float(beta2 * state.v[i] + (1 - beta2) * g * g);
        state.params[i] -=
            float(rate * (state.m[i] / b1) / (std::sqrt(state.v[i] / b2) + settings.epsilon));
    }
}

}  // namespace v7train
