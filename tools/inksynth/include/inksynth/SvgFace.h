// Stroke faces from single-line SVG fonts (a <font> of <glyph> elements whose path data is the
// pen's centre line, as engravers' and plotters' fonts are drawn): no thinning needed.
#pragma once

#include <optional>
#include <string>

#include "inksynth/StrokeFace.h"

namespace inksynth {

// Parses the text of an SVG font: each printable ASCII <glyph unicode="c" horiz-adv-x="w"
// d="..."> becomes a glyph whose subpaths are strokes (moveto starts one; lines, cubic and
// quadratic curves, closepath; absolute and relative); a glyph without its own advance takes
// the <font>'s. Font units, y turned down.
std::optional<StrokeFace> ParseSvgFace(const std::string &text, std::string *error);
std::optional<StrokeFace> LoadSvgFace(const std::string &path, std::string *error);

}  // namespace inksynth
