// The records behind the V7 engine interface: the engine (resource sections) and the engine
// session (settings, ink buffers, network, both searchers, the N-best list).
#pragma once

#include <cstdint>

#include "InkPipeline.h"
#include "LatticeSearch.h"
#include "NBestList.h"
#include "Network.h"
#include "SecondThread.h"
#include "WordList.h"
#include "WordModel.h"
#include "iWFS.h"

// Offsets in main section 0, the engine configuration.
namespace v7config {
inline constexpr int kParam0Flags = 0;  // 249 bytes
inline constexpr int kParam0Count = 249;
inline constexpr int kParam1Flags = 249;  // 184 bytes
inline constexpr int kParam1Count = 184;
inline constexpr int kCharSetFlags = 433;  // 36 bytes, also the initial flags
inline constexpr int kCharSetCount = 36;
inline constexpr int kParam3Flags = 469;     // 3 bytes
inline constexpr int kSplitModeFlags = 472;  // 6 bytes
inline constexpr int kDefaultParam3 = 524;
inline constexpr int kDefaultCandidates = 528;
inline constexpr int kDefaultSplitMode = 532;
inline constexpr int kDefaultWidth = 536;
inline constexpr int kCharBeam = 540;
inline constexpr int kCharSpan = 544;  // 1 byte
inline constexpr int kCharCostWeight = 548;
inline constexpr int kSize = 552;
// Additional section 0, the word-pass configuration.
inline constexpr int kWordBeam = 0;
inline constexpr int kWordSpan = 4;  // 1 byte
inline constexpr int kWordCostWeight = 8;
inline constexpr int kWordOrder = 12;          // 1 byte
inline constexpr int kWordLookAhead = 13;      // 1 byte
inline constexpr int kWordLookAheadCost = 14;  // 1 byte
inline constexpr int kWordModelWeight = 16;
inline constexpr int kWordSize = 20;
}  // namespace v7config

inline constexpr int kMaxCandidates = 32;
inline constexpr int kMaxResultChars = 1024;
// Output frames up to which a segment is also searched for its likeliest dictionary word
// (LexiconSearch.h): a word is a few hundred. A writing is searched when its segments number at
// most kLexiconMaxSegments and their output frames kLexiconLineFrames (a line of words).
inline constexpr int kLexiconMaxFrames = 1024;
inline constexpr int kLexiconMaxSegments = 32;
inline constexpr int kLexiconLineFrames = 4096;
// Elements of a character path: at most one per output frame, and a segment of n frames gives
// ceil(ceil(n/2)/2) <= (n + 3) / 4 of them, so every writing within the frame budget fits. A
// path that reached this length would take nothing more (its text ends there).
inline constexpr uint32_t kCharPathLength = (kWfsWritingFrames + 3 * v7::kMaxSegments) / 4;
inline constexpr uint32_t kSearchCapacity = 32;  // candidates per span

// A word pass by its input, kept for the rest of one recognition: the paths of a character
// beam mostly differ only in where their blanks fall, so they collapse to fewer distinct
// strings (a fifth to all of them), and a string's word pass gives the same result every
// time. The session holds one per path of the character beam.
struct WordPassMemo {
    int inputLength;  // collapsed characters
    uint16_t chars[kMaxResultChars];
    uint16_t costs[kMaxResultChars];
    bool found;  // the word pass gave a path
    uint32_t score;
    int textLength;
    uint16_t text[v7::NBestList::kMaxText];
};

struct iWFS_Engine {
    const unsigned char *mainImage;
    const unsigned char *additionalImage;
    const unsigned char *main0;
    const unsigned char *main1;
    uint32_t main0Size;
    uint32_t main1Size;
    const unsigned char *additional0;
    const unsigned char *additional1;
    uint32_t additional0Size;
    uint32_t additional1Size;
    v7::WordModel wordModel;  // valid when additional1 is set
};

struct iWFS_Session {
    const iWFS_Engine *engine;
    size_t size;
    int32_t param0, param1, param3;
    uint8_t charSet[v7config::kCharSetCount];
    int32_t candidates;
    int32_t splitMode;
    int32_t width;
    int32_t minChars, maxChars;
    uint16_t char9, char10;
    v7::WordList lists[4];  // allowed, excluded, required, forbidden
    bool listSet[4];
    iWFS_ResultFunction resultFunction;
    void *resultContext;
    // Parameter 22: the network's output of each segment (V7SegmentOutput.h), with the writing's
    // non-empty strokes by their first point (sorted: a point's stroke is its rank) and one
    // segment's output frames' strokes.
    iWFS_OutputFunction outputFunction;
    void *outputContext;
    int32_t strokeFirsts[v7::kMaxStrokes];
    int strokeFirstCount;
    int32_t outputStrokes[kCharPathLength];
    uint8_t allowed[256];
    v7::LatticeSearchConfig charConfig;
    v7::LatticeSearchConfig wordConfig;
    v7::InkPipeline *ink;
    int32_t *coarseInk;  // kMaxInkPoints pairs: a coarse digitiser's writing, smoothed
    v7::Network *network;
    v7::LatticeSearch *charSearch;
    // Two word searchers with the same configuration but their input, so that the word passes
    // of a recognition run on both threads; each reads the string of the WordPassMemo its
    // source context points to.
    v7::LatticeSearch *wordSearch;
    v7::LatticeSearch *wordSearch2;
    const WordPassMemo *wordInput[2];
    v7::NBestList nbest;
    // Frame source state of the character pass: output frames of the lines before the current,
    // and the candidates of the last frame asked for (every path of a step asks for the same
    // frame); candidateSpan -1 = none since the network last ran.
    int earlierFrames;
    int candidateSpan;
    int candidateCapacity;
    int candidateCount;
    uint16_t candidateChars[kSearchCapacity];
    uint16_t candidateCosts[kSearchCapacity];
    int64_t writingFrames;  // of the last writing, counted before any was built
    uint16_t pathChars[kCharPathLength + 1];
    uint16_t pathCosts[kCharPathLength + 1];
    uint16_t collapsed[kMaxResultChars];
    uint16_t collapsedCosts[kMaxResultChars];
    WordPassMemo *wordPasses;  // character beam entries, in the session buffer
    int wordPassCount;         // kept in this recognition
    int32_t *pathWordPass;     // per path of the character beam: its word pass, -1 none
    bool wideText;             // the word passes' texts in wide forms
    bool lexiconPass;          // parameter 24
    double *lexiconWork;       // LexiconWorkDoubles(kLexiconMaxFrames), in the session buffer
    // The network's output of every segment of this writing, one after the other (in the
    // session buffer, kLexiconLineFrames frames), and where each segment's frames begin; a
    // writing with more is not searched.
    float *lexiconProb;
    int lexiconStarts[kLexiconMaxSegments + 1];
    int lexiconSegments;  // -1: more than the room
    // The likeliest allowed letter of any output frame of this recognition, and its
    // probability: the answer when the network sees nothing but blanks in the ink.
    uint16_t likeliestLetter;
    float likeliestLetterProbability;
    // The session's second thread: the network's backward layers and half of the word passes.
    // The network is freed before the session record is destroyed, so the thread outlives
    // every run that uses it.
    v7::SecondThread helper;
    uint32_t scores[kMaxCandidates];
    float confidences[kMaxCandidates];
    alignas(v7::InkPipeline) unsigned char ink_storage[sizeof(v7::InkPipeline)];
};
