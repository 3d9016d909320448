// TemplateClassifier: the character engine's main classifier. The writing's raw features are
// projected and compared with the class templates of the main model (coarse search, fine search,
// MQDF scores); the ranking keeps the selected sub-language's characters and each class once.
#pragma once

#include <cstdint>

#include "CandidateList.h"
#include "EngineState.h"

namespace chareng {

// The ranked classes of the writing `pairs` (folded) into `out`. Returns false when scratch runs
// out.
bool ClassifyTemplates(EngineState &st, const int16_t *pairs, CandidateList *out);

}  // namespace chareng
