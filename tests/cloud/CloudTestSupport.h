// Small helpers shared by the cloud tests: writings, result texts, a gzip body.
#pragma once

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vra_hwr.h"

namespace cloud_test {

using Writing = std::vector<int16_t>;

// Strokes through the given corner points, points every 8 pixels along each edge.
inline Writing Write(const std::vector<std::vector<std::pair<int, int>>> &strokes) {
    Writing w;
    for (const auto &s : strokes) {
        for (size_t i = 0; i < s.size(); ++i) {
            if (i == 0) {
                w.insert(w.end(), {int16_t(s[0].first), int16_t(s[0].second)});
                continue;
            }
            const auto [x0, y0] = s[i - 1];
            const auto [x1, y1] = s[i];
            // Each edge is cut into n = max(1, length / 8) steps with integer interpolation, so
            // the edge's end corner is always its last point. For LetterL the 280-pixel edge gives
            // 35 steps and the 180-pixel edge gives 22, 58 points in all.
            const int n = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 8));
            for (int k = 1; k <= n; ++k)
                w.insert(w.end(),
                         {int16_t(x0 + (x1 - x0) * k / n), int16_t(y0 + (y1 - y0) * k / n)});
        }
        // (-1, 0) ends a stroke and the final (-1, -1) ends the whole writing.
        w.insert(w.end(), {-1, 0});
    }
    w.insert(w.end(), {-1, -1});
    return w;
}

inline Writing LetterL() {
    // 58 points plus the two end marks make 120 values, so Bytes gives 240.
    return Write({{{20, 20}, {20, 300}, {200, 300}}});
}

inline uint32_t Bytes(const Writing &w) {
    return static_cast<uint32_t>(w.size() * 2);
}

inline std::string AsBody(const Writing &w) {
    // The values' bytes as they lie in memory, so in the host's byte order.
    return std::string(reinterpret_cast<const char *>(w.data()), w.size() * 2);
}

// "text" or "text|v,v,v" per candidate.
inline std::vector<std::string> Describe(const HwrRecogResult &r) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < r.count; ++i) {
        // A null text shows as "(null)", so it still compares as a distinct string.
        std::string s = r.items[i].text ? r.items[i].text : "(null)";
        if (r.items[i].value_count) {
            s += "|";
            for (uint32_t k = 0; k < r.items[i].value_count; ++k)
                s += (k ? "," : "") + std::to_string(r.items[i].values[k]);
        }
        out.push_back(s);
    }
    return out;
}

inline std::string Gzip(const std::string &plain) {
    z_stream z{};
    // 15 + 16 window bits ask zlib for a gzip header and trailer instead of the zlib wrapper.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // At least deflateBound bytes, so one deflate call with Z_FINISH has room for the whole
    // stream; the result is then trimmed to total_out.
    std::string out(deflateBound(&z, plain.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline double SecondsSince(std::chrono::steady_clock::time_point t) {
    // Measured on the steady clock, so a change of wall-clock time during a test does not skew it.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace cloud_test
