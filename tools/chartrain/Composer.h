// Composer: held-out writing of several characters for the multi-character engine's validation
// sets: character samples (each by its own writer) set side by side on a line (uneven gaps,
// touching neighbours, sizes that change, a baseline that wanders) or written one over another
// in a box (sizes and places that shift a little from character to character).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inksynth/Random.h"

namespace chartrain {

enum class Layout { kLine, kOverlap };

// Stroke data of the samples `chars` (the kit's stroke data each, as MakeSample gives them)
// laid out as one writing, ending with (-1, 0)(-1, -1).
std::vector<int16_t> ComposeWriting(const std::vector<std::vector<int16_t>> &chars, Layout layout,
                                    inksynth::Random &rng);

// Runs of 2..5 characters, taken at random places of `text` among the characters `known`
// accepts; empty when the text has no such run.
std::u32string PickRun(const std::u32string &text, size_t minLength, size_t maxLength,
                       const std::vector<bool> &knownByOffset, inksynth::Random &rng);

}  // namespace chartrain
