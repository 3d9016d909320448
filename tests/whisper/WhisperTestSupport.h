// Helpers of the whisper tests: noise to hear (sessions are streamed with SpeechSession.h of the
// program's test helpers).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qvtest {

// Steady white noise at `db` dBFS (RMS).
inline std::vector<int16_t> Noise(int ms, double db, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 32768.0 * std::pow(10.0, db / 20.0));
    std::vector<int16_t> out(static_cast<size_t>(16 * ms));
    for (auto &s : out)
        s = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, n(rng))));
    return out;
}

inline void Append(std::vector<int16_t> *to, const std::vector<int16_t> &what) {
    to->insert(to->end(), what.begin(), what.end());
}

}  // namespace qvtest
