// The word passes of a recognition: one per distinct collapsed string of the character beam,
// shared out over the session's two word searchers, the reading again with unknown words when
// every pass ran into a dead end, and the likeliest-letter answer when still nothing came out.
#pragma once

#include "V7EngineRecord.h"

namespace v7 {

// The slot of the collapsed string in s->collapsed (m characters): the slot of an earlier path
// of this recognition with the same string and costs, or a new one, to be run.
int WordPassSlot(iWFS_Session *s, int m);
// Every kept word pass, half of them on the second thread when there are several.
void RunAllWordPasses(iWFS_Session *s);
// Reads the strings again with unknown words allowed when no pass found a path; false when the
// searcher refuses the configuration.
bool RetryWithUnknownWords(iWFS_Session *s);
// Keeps the network's output of the segment it has just read, for AddLexiconReading.
void KeepSegmentOutput(iWFS_Session *s);
// Adds the reading with each segment's likeliest dictionary word over every alignment of its
// frames (LexiconSearch.h): for a writing of one segment, that word, first when it costs less
// than the first result read the same way and second when within a margin; for a line read as
// one word a segment, the first result with every word that a dictionary word beats replaced.
// False when the list refuses it.
bool AddLexiconReading(iWFS_Session *s);
// Keeps the likeliest allowed letter of the network's last run in the session.
void NoteLikeliestLetter(iWFS_Session *s);
// Adds the likeliest letter as the answer of a writing no path read; false when the list
// refuses it.
bool AddLikeliestLetter(iWFS_Session *s);

}  // namespace v7
