// A clean drawing of a character: its strokes as the source gives them (inksynth's float points,
// screen orientation with y down, in whatever units the source uses), before any writer's hand.
// InkAugmenter writes a drawing as a random writer would.
#pragma once

#include <vector>

#include "inksynth/PenPaths.h"

namespace chartrain {

using Pt = inksynth::Point;
using Stroke = inksynth::Stroke;
using Drawing = std::vector<Stroke>;

}  // namespace chartrain
