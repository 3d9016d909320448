// StrokeMatchPass: the character engine's second pass. The classes that the template classifier
// found are scored again by the stroke matcher, against their prototypes in the sub-model.
#pragma once

#include <cstdint>

#include "CandidateList.h"
#include "EngineState.h"

namespace chareng {

// The classes of `a` that have prototypes, with their best prototype distance, into `out`.
// `pairs` are folded. Returns false when scratch runs out.
bool MatchStrokes(EngineState &st, const int16_t *pairs, const CandidateList &a,
                  CandidateList *out);

}  // namespace chareng
