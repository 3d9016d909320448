// The steps of one recognition of the multi-character engine, each over the session state.
#pragma once

#include <cstdint>

#include "FwSession.h"

namespace fweng {

// Lists the segments (candidate characters) of the session's ink for its split mode, with
// their geometry costs, and asks the character engine about each (kept answers reused).
void BuildSegments(qFW_Session &s);

// The character engine's answer for pieces [begin, end) of the reading order: the slot that
// holds it (asked now, or kept from an earlier call for the same ink and parameters).
int32_t AnswerFor(qFW_Session &s, int32_t begin, int32_t end);

// Forgets every kept answer.
void ClearAnswers(qFW_Session &s);

// The cost of a character-engine score.
int32_t CharCost(const qFW_Session &s, int32_t score);

// The best readings of the segments into s.readings (best first, distinct texts): with the
// character bigrams of fwlib.dic, or for English words with the word list and, for strings
// outside it, the letter bigrams.
void SearchReadings(qFW_Session &s);

}  // namespace fweng
