// Sums of probabilities kept as natural logarithms, for the searches that add up paths (CTC
// in the trainer and in the word scorers of the recognisers). `kLogZero` is the logarithm of 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace hwrbase {

inline constexpr double kLogZero = -std::numeric_limits<double>::infinity();

// log(exp(a) + exp(b)) without leaving the range of a double.
inline double LogAdd(double a, double b) {
    if (a == kLogZero)
        return b;
    if (b == kLogZero)
        return a;
    if (a < b)
        std::swap(a, b);
    return a + std::log1p(std::exp(b - a));
}

}  // namespace hwrbase
