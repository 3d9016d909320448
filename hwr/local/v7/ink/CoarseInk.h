// Writing from a low-resolution digitiser: its strokes come as staircases of short horizontal
// and vertical steps, and the ink pipeline, which scales every writing to 64 rows, would hand
// the network those steps as a pen turning a right angle at every point. Such writing is
// recognised by its moves and smoothed before the pipeline reads it.
#pragma once

#include <cstdint>

namespace v7 {

// How much finer than the input the smoothed writing's coordinates are.
inline constexpr int32_t kCoarseInkScale = 8;

// True when `pairs` (count pairs with the kit's markers, as InkPipeline::Prepare takes them) is
// a digitiser's staircase: at least 24 moves, nine in ten of them along one axis only, and
// coordinates small enough to be scaled by kCoarseInkScale. Then `out` (room for count pairs)
// gets the same strokes, every point but a stroke's ends moved a quarter of the way towards
// the mean of its two neighbours (weights 1, 2, 1), scaled by kCoarseInkScale; the markers are
// copied. False leaves `out` untouched: other writing is read as it comes.
bool SmoothCoarseInk(const int32_t *pairs, int count, int32_t *out);

}  // namespace v7
