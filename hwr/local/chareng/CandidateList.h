// CandidateList: the ranked classes that the character engine's stages hand on.
#pragma once

#include <cstdint>

#include "CharEngine.h"

namespace chareng {

struct Candidate {
    uint32_t cls;
    int32_t score;
};

// Sorted candidate list of at most kCharMaxCandidates entries, ascending score.
struct CandidateList {
    Candidate item[kCharMaxCandidates];
    int count = 0;
    // Inserts by score after any equal scores; a full list drops its last entry.
    void Insert(uint32_t cls, int32_t score);
};

}  // namespace chareng
