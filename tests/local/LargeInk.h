// Legal writings that no person produces, as pairs widened the way the plug-in widens them: a
// stroke of random points over the whole 16-bit range, random dots, and a line of flat
// scribbles that the recogniser scales up one by one. Each fits in the 65,536 bytes of a call.
#pragma once

#include <cstdint>
#include <vector>

// Random points over the whole 16-bit range: one stroke of `points` points, or `points`
// strokes of one point each. 16,382 points in one stroke fill a call exactly.
inline std::vector<int32_t> RandomInk(int points, bool dots, uint32_t seed) {
    std::vector<int32_t> p;
    uint32_t s = seed;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<int32_t>(s >> 17);  // 0..32767
    };
    for (int i = 0; i < points; ++i) {
        const int32_t x = next();
        p.insert(p.end(), {x, next()});
        if (dots)
            p.insert(p.end(), {-1, 0});
    }
    if (!dots)
        p.insert(p.end(), {-1, 0});
    p.insert(p.end(), {-1, -1});
    return p;
}

// A vertical bar 3,000 high, then `pieces` scribbles side by side, each a zig-zag 480 wide and
// 140 high drawn back and forth between its ends, 1,100 apart, sharing out the points a call
// holds. The bar sets the writing's height, so each scribble is a flat segment a few rows high
// that its own normalisation blows up to 64 rows: 20 pieces give about 2.6 million frames,
// each piece far under the 1,024,000 frames a segment may have.
inline std::vector<int32_t> ScribbleLine(int pieces) {
    constexpr int kCallPairs = 65536 / 4;
    constexpr int32_t kWidth = 480, kHeight = 140, kGap = 1100, kTop = 1400;
    std::vector<int32_t> p = {0, 0, 0, 2999, -1, 0};
    // Pairs left: the end of writing and one stroke end per piece.
    const int each = (kCallPairs - 3 - 1 - pieces) / pieces;
    int32_t x0 = kGap;
    for (int i = 0; i < pieces; ++i) {
        for (int k = 0; k < each; ++k)
            p.insert(p.end(), {x0 + (k % 2 ? kWidth : 0), kTop + (k * 7) % (kHeight + 1)});
        p.insert(p.end(), {-1, 0});
        x0 += kWidth + kGap;
    }
    p.insert(p.end(), {-1, -1});
    return p;
}
