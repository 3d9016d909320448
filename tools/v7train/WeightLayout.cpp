/*
 * Builds once the V7 network's table of named weight arrays, with offsets, sizes, kinds and
 * fan-ins, placed back to back in name order. From that table it converts a parameter vector to
 * and from the engine's section, where each array's weights follow an equal-sized block of zeros.
 * It also draws the starting parameters for a new run.
 */
#include "WeightLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "inksynth/Random.h"

namespace v7train {

const WeightLayout &WeightLayout::V7() {
    // The lambda runs on the first call and its result is kept for the rest of the process.
    static const WeightLayout layout = [] {
        WeightLayout l;
        const int sizes[3] = {20, 60, 180};
        const int inputs[3] = {15, 20, 60};  // input, subsample_0, subsample_1
        const char *sources[3] = {"input", "subsample_0", "subsample_1"};
        using K = WeightArray::Kind;
        std::vector<std::tuple<std::string, size_t, K, size_t>>
            arrays;  // name, count, kind, fan-in
        for (int level = 0; level < 3; ++level) {
            size_t n = size_t(sizes[level]), net = 4 * n, in = size_t(inputs[level]);
            for (int d = 0; d < 2; ++d) {
                std::string h = "hidden_" + std::to_string(level) + "_" + std::to_string(d);
                arrays.push_back(
                    {std::string(sources[level]) + "_to_" + h, net * in, K::kWeights, in});
                arrays.push_back({"bias_to_" + h, net, K::kLstmBias, 0});
                // Recurrent names follow the direction, delay 1 for d = 0 and −1 for d = 1,
                // matching the names V7Net looks up.
                arrays.push_back({h + "_to_" + h + (d == 0 ? "_delay_1" : "_delay_-1"), net * n,
                                  K::kWeights, n});
                arrays.push_back({h + "_peepholes", 3 * n, K::kPeepholes, 0});
                if (level < 2) {
                    // A subsample unit reads two frames of both directions.
                    arrays.push_back({h + "_block_to_subsample_" + std::to_string(level), n * 2 * n,
                                      K::kWeights, 2 * 2 * n});
                } else {
                    arrays.push_back({h + "_to_output", 54 * n, K::kWeights, 2 * n});
                }
            }
        }
        arrays.push_back({"bias_to_output", 54, K::kBias, 0});
        // Tuples compare by name first and the names are distinct, so the offsets follow name
        // order.
        std::sort(arrays.begin(), arrays.end());
        for (auto &[name, count, kind, fanIn] : arrays) {
            l.arrays_.push_back({name, l.total_, count, kind, fanIn});
            l.total_ += count;
        }
        return l;
    }();
    return layout;
}

const WeightArray &WeightLayout::Get(const std::string &name) const {
    // Linear search over the 31 arrays; an unknown name throws out_of_range.
    for (const WeightArray &a : arrays_)
        if (a.name == name)
            return a;
    throw std::out_of_range("no weight array " + name);
}

std::vector<float> WeightLayout::ToSection(const std::vector<float> &params) const {
    std::vector<float> out;
    out.reserve(SectionFloats());
    for (const WeightArray &a : arrays_) {
        // Each array contributes count zeros and then its weights, which makes the section 2 ×
        // Total() floats.
        out.insert(out.end(), a.count, 0.0f);
        out.insert(out.end(), params.begin() + long(a.offset),
                   params.begin() + long(a.offset + a.count));
    }
    return out;
}

bool WeightLayout::FromSection(const std::vector<float> &section,
                               std::vector<float> &params) const {
    if (section.size() != SectionFloats())
        return false;
    params.assign(total_, 0.0f);
    size_t pos = 0;
    for (const WeightArray &a : arrays_) {
        // Moves past the first block of each array before copying the second into the array's
        // offset.
        pos += a.count;  // deltas
        std::copy(section.begin() + long(pos), section.begin() + long(pos + a.count),
                  params.begin() + long(a.offset));
        pos += a.count;
    }
    return true;
}

std::vector<float> WeightLayout::InitialParameters(uint64_t seed) const {
    std::vector<float> p(total_, 0.0f);
    inksynth::Random rng(seed);
    for (const WeightArray &a : arrays_) {
        const double range =
            a.kind == WeightArray::kWeights ? std::sqrt(3.0 / double(a.fanIn)) : 0.1;
        for (size_t i = 0; i < a.count; ++i)
            p[a.offset + i] = float(rng.Uniform(-range, range));
        if (a.kind == WeightArray::kLstmBias) {
            // Gate values are interleaved four per unit, so index 4j+1 is unit j's forget gate; it
            // is overwritten to 1 after the uniform draw.
            for (size_t j = 0; j < a.count / 4; ++j)
                p[a.offset + 4 * j + 1] = 1.0f;  // the forget gate
        }
    }
    return p;
}

}  // namespace v7train
