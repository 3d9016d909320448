/*
 * Insertion into the ascending candidate list: the scan stops after equal scores, so [1,3,5] with
 * a new 3 gives [1,3,3,5], and a score worse than every entry of a full list is discarded.
 */
#include "CandidateList.h"

#include <algorithm>

namespace chareng {

void CandidateList::Insert(uint32_t cls, int32_t score) {
    int at = count;
    while (at > 0 && item[at - 1].score > score)
        --at;
    if (at >= kCharMaxCandidates)
        return;
    const int last = std::min(count, kCharMaxCandidates - 1);
    for (int i = last; i > at; --i)
        item[i] = item[i - 1];
    item[at] = {cls, score};
    if (count < kCharMaxCandidates)
        ++count;
}

}  // namespace chareng
