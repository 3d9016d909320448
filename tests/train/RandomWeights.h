// Random weights for the whole V7 network, the same for a seed on every machine.
#pragma once

#include <random>
#include <vector>

#include "WeightLayout.h"

namespace v7train {

// Every weight of the V7 layout drawn uniformly from [-spread, spread], in layout order, by a
// generator seeded with `seed`.
inline std::vector<float> RandomV7Weights(unsigned seed, float spread) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-spread, spread);
    std::vector<float> weights(WeightLayout::V7().Total());
    for (float &w : weights)
        w = u(rng);
    return weights;
}

}  // namespace v7train
