// The state of one multi-character engine session, laid out in the caller's session buffer:
// the checked resources, the parameters, the writing, the candidate characters (segments of
// the writing) with their character-engine answers kept across calls, and the search.
#pragma once

#include <cstdint>

#include "FwInk.h"
#include "FwLibrary.h"
#include "WordLibrary.h"
#include "qFW.h"

namespace fweng {

inline constexpr int kCandidatesPerSegment = 10;  // character-engine candidates of a segment
inline constexpr int kMaxSpan = 64;               // most pieces a segment may have (fwlib limit)
inline constexpr int kMaxStarts = 24;             // most segments ending at one boundary
inline constexpr int kBeam = 48;                  // partial readings kept at a boundary
inline constexpr int kCacheSlots = 8192;          // character-engine answers kept
inline constexpr int kMaxResultChars = kMaxPieces;

// The character engine's answer for one segment, kept by the segment's content.
struct CacheSlot {
    uint64_t key;     // 0: free
    uint32_t epoch;   // the recognition that last used it
    int32_t count;
    uint16_t codes[kCandidatesPerSegment];
    int32_t scores[kCandidatesPerSegment];
};

struct Segment {
    int32_t start;     // first piece; the segment ends at the boundary it is listed under
    int32_t geometry;  // cost of its size, spacing and overlaps
    int32_t slot;      // its character-engine answer
    int32_t stroke;    // the first stroke holding its ink
};

struct Hyp {
    int32_t cost;     // what the path has cost
    int32_t rank;     // cost plus the best word still reachable (word search), else cost
    uint32_t hash;    // of the text so far, to merge paths that read the same
    int32_t from;     // boundary of the previous hypothesis (-1: none)
    int32_t fromIndex;
    int32_t node;     // word search: trie node
    uint16_t code;    // the character this step read
    uint16_t upperBetter;  // word search: the letter looked upper case
    int32_t stroke;   // first stroke of this character
};

struct Reading {
    int32_t cost;
    int32_t length;
    uint16_t text[kMaxResultChars];
    uint16_t values[kMaxResultChars];
};

struct FwParams {
    int32_t openSlant = 0;
    int32_t candidates = 10;
    uint32_t range = 0;
    int32_t display = 0;
    int32_t width = 1;
    int32_t single = 0;
    int32_t language = 0;
    int32_t wordMode = 0;
    int32_t realtime = 0;
    int32_t split = qFW_SPLIT_LINE;
    const uint16_t *codeList = nullptr;
};

}  // namespace fweng

struct qFW_Session {
    uint32_t magic;  // kSessionMagic while started
    uint32_t bufferSize;
    fweng::FwLibraryView lib;
    fweng::WordLibraryView words;
    bool hasWords;
    void *charEngine;
    uint32_t defaultRange;  // the character engine's range in general mode
    fweng::FwParams params;
    int32_t maxResults;
    qFW_ResultFunction result;
    void *context;
    uint32_t codeListVersion;  // code lists set so far
    uint32_t configEpoch;      // key of the values of the parameters the character engine reads
    uint32_t epoch;            // recognitions so far
    int32_t cacheUsed;
    fweng::FwInk ink;
    int32_t boundaryOverlap[fweng::kMaxPieces + 1];
    uint64_t collisionMask[fweng::kMaxPieces][4];
    fweng::Segment segments[fweng::kMaxPieces + 1][fweng::kMaxStarts];
    int32_t segmentCount[fweng::kMaxPieces + 1];
    fweng::Hyp beams[fweng::kMaxPieces + 1][fweng::kBeam];
    int32_t beamCount[fweng::kMaxPieces + 1];
    fweng::Reading readings[2 * qFW_MAX_RESULTS];  // a word search's and a letter search's
    int32_t readingCount;
    int32_t answered;  // readings handed to the result function by the last recognition
    qFW_ResultEntry entries[qFW_ENTRIES_PER_CALL];
    int16_t engineInput[2048];
    fweng::CacheSlot cache[fweng::kCacheSlots];
    int32_t engineCalls;  // of the last recognition (benchmarks, tests)
    alignas(16) unsigned char charEngineMemory[1];  // kCharEngineWorkSize bytes from here
};
