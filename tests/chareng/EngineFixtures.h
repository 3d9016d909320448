// Small hand-made dictionaries and writings for the character-engine tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CharDictionary.h"
#include "CharDictionaryWriter.h"
#include "CharEngine.h"
#include "CharFeatures.h"
#include "KitTestSupport.h"
#include "ScratchPool.h"
#include "hwrbase/LittleEndian.h"

namespace chareng_test {

using Pairs = std::vector<int16_t>;
// One stroke through the points, as stroke data ending the writing.
using kit_test::Polyline;

// A writing of one straight stroke, n + 1 points from (x0, y0) to (x1, y1).
inline Pairs Line(int x0, int y0, int x1, int y1, int n = 20) {
    // Points come from integer interpolation, x0 + (x1 - x0) * i / n, so both ends are hit exactly
    // and inner points truncate toward zero; Line(10, 100, 210, 100) with n = 20 steps x by 10
    // from 10 to 210.
    std::vector<kit_test::Point> stroke;
    for (int i = 0; i <= n; ++i)
        stroke.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n});
    return kit_test::Writing({stroke});
}

// A closed stroke of n + 1 points: i = 0 and i = n both give angle 0, so it starts and ends at (cx
// + r, cy); Circle(110, 110, 100) passes (110, 210) at i = 10 with the default n = 40.
inline Pairs Circle(int cx, int cy, int r, int n = 40) {
    std::vector<kit_test::Point> stroke;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        stroke.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))),
                          cy + static_cast<int>(std::lround(r * std::sin(a)))});
    }
    return kit_test::Writing({stroke});
}

// Shapes that are far apart for the engine: line right, line down, circle, "L", "V", ...
inline std::vector<Pairs> Shapes() {
    // The order is fixed because callers index the list and SpecFor gives class i the shape at
    // position i.
    return {
        Line(10, 100, 210, 100),
        Line(100, 10, 100, 210),
        Circle(110, 110, 100),
        Polyline({{20, 20}, {20, 200}, {200, 200}}),
        Polyline({{20, 20}, {110, 200}, {200, 20}}),
        Polyline({{20, 200}, {110, 20}, {200, 200}}),
        Polyline({{20, 20}, {200, 20}, {20, 200}, {200, 200}}),
        Polyline({{200, 20}, {20, 20}, {20, 200}}),
        Polyline({{20, 110}, {200, 110}, {110, 20}}),
        Polyline({{20, 20}, {200, 200}}),
        Polyline({{200, 20}, {20, 200}}),
        Polyline({{20, 200}, {20, 20}, {200, 200}, {200, 20}}),
    };
}

inline std::vector<int16_t> Raw(const Pairs &pairs) {
    // The static buffer is shared by every call, so calls to Raw must not overlap; each call
    // builds a fresh pool over it.
    alignas(16) static uint8_t scratch[chareng::kScratchBytes];
    chareng::ScratchPool pool{scratch, static_cast<uint32_t>(chareng::kScratchBytes), 0};
    std::vector<int16_t> raw(chareng::kRawFeatureCount);
    // ComputeRawFeatures takes a non-const pointer, so it works on a copy and the caller's writing
    // is left untouched.
    Pairs p = pairs;
    chareng::ComputeRawFeatures(p.data(), pool, raw.data(), nullptr);
    return raw;
}

// A fixed random projection, spread so that different shapes land far apart.
struct TestProjection {
    // Row-major: weights[i * dim + j] maps raw feature i to output dimension j, the layout the
    // accumulation below reads.
    std::vector<int16_t> weights;
    // The same weights, two bytes each via AppendU16 in the same order, serialised only after the
    // constant row is zeroed; this is what ProjectFeatures reads.
    std::vector<uint8_t> bytes;
    int dim;
    int32_t divisor;
    explicit TestProjection(int d, int32_t div = 0) : dim(d) {
        // A fixed seed gives every instance of one dim the same weights, so
        // TestProjection(32).divisor taken from a separate instance fits another
        // TestProjection(32).
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> u(-300, 300);
        weights.resize(static_cast<size_t>(chareng::kRawFeatureCount) * dim);
        for (auto &w : weights)
            w = static_cast<int16_t>(u(rng));
        // No offset: the constant feature's row is zero.
        for (int j = 0; j < dim; ++j)
            weights[(chareng::kRawFeatureCount - 1) * dim + j] = 0;
        for (int16_t w : weights)
            hwrbase::AppendU16(&bytes, static_cast<uint16_t>(w));
        divisor = div;
        // With no divisor given, it is chosen so that the mean absolute projected value over all
        // shapes and dimensions is about 60: a mean |acc| of 120000 gives divisor 2000.
        if (divisor == 0) {
            // About 60 units of spread per dimension for the test shapes.
            double sum = 0;
            int n = 0;
            for (const Pairs &s : Shapes()) {
                const auto raw = Raw(s);
                for (int j = 0; j < dim; ++j) {
                    // 64-bit, since each product can reach 32767 * 300 and the sum runs over every
                    // raw feature.
                    int64_t acc = 0;
                    for (int i = 0; i < chareng::kRawFeatureCount; ++i)
                        acc += static_cast<int64_t>(raw[i]) * weights[i * dim + j];
                    sum += std::abs(static_cast<double>(acc));
                    ++n;
                }
            }
            // At least 1, so an all-zero projection never yields a zero divisor; the cast drops
            // the fraction.
            divisor = static_cast<int32_t>(std::max(1.0, sum / n / 60));
        }
    }
    std::vector<uint8_t> Project(const Pairs &pairs) const {
        std::vector<uint8_t> y(dim);
        const auto raw = Raw(pairs);
        chareng::ProjectFeatures(raw.data(), bytes.data(), dim, divisor, y.data());
        return y;
    }
};

// A dictionary whose class i has the template of `shapes[i]` (type 0 records without
// eigenvectors), classes spread over groups by `groups[i]`.
inline chartrain::DictionarySpec SpecFor(const TestProjection &proj,
                                         const std::vector<Pairs> &shapes,
                                         const std::vector<int> &groups,
                                         const std::vector<uint16_t> &codes) {
    // groups needs an entry for every shape; codes is copied as given and may be empty. Each shape
    // becomes a class with one record whose mean is its projection, added to its group in shape
    // order.
    chartrain::DictionarySpec spec;
    spec.dim = proj.dim;
    spec.divisor = proj.divisor;
    spec.projection = proj.weights;
    spec.delta[0] = 8;
    spec.eigenCounts[0] = 0;
    spec.codes = codes;
    for (size_t i = 0; i < shapes.size(); ++i) {
        chartrain::MqdfRecord rec;
        rec.mean = proj.Project(shapes[i]);
        spec.groups[groups[i]].AddMqdfClass({rec});
    }
    return spec;
}

// h is made from pointers into image and work, so neither may be reallocated while h is used; both
// are ready before the constructor body calls CharEngineStart.
struct Engine {
    std::vector<uint8_t> image;
    std::vector<uint8_t> work = std::vector<uint8_t>(kCharEngineWorkSize);
    void *h = nullptr;
    explicit Engine(std::vector<uint8_t> img) : image(std::move(img)) {
        h = CharEngineStart(image.data(), nullptr, work.data());
    }
    void Set(int id, int32_t v) { CharEngineSetParam(h, id, &v); }
    struct Result {
        std::vector<uint16_t> codes;
        std::vector<int32_t> scores;
        std::vector<uint16_t> secondary;
    };
    // Taken by value so the engine gets a writable copy; each array holds up to kCharMaxCandidates
    // entries plus the closing 0 code checked below, and only the first n reach the result.
    Result Recog(Pairs p) {
        uint16_t codes[kCharMaxCandidates + 1];
        int32_t scores[kCharMaxCandidates + 1];
        uint16_t second[kCharMaxCandidates + 1];
        const int n = CharEngineRecog(h, p.data(), codes, scores, second);
        Result r;
        r.codes.assign(codes, codes + n);
        r.scores.assign(scores, scores + n);
        r.secondary.assign(second, second + n);
        EXPECT_EQ(codes[n], 0) << "the codes end with a 0 entry";
        return r;
    }
};

}  // namespace chareng_test
