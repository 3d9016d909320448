// The V7 engine: free-writing recognition from strokes to ranked strings, with a C-style
// interface. An engine is built once per resource set in memory the caller supplies and is
// read-only afterwards; each user holds an engine session, in its own buffer, that one thread
// at a time recognises with. Results arrive through a result function during the call.
//
// Resources are passed with their sizes (they are checked against them). Parameter values are
// passed by pointer: a 32-bit integer unless the table in iWFS_Session_SetParam says otherwise.
// Codes: 0 success, 1 bad argument, 2 not allowed by the engine configuration, 6 invalid
// resource, 9 nothing recognised, 10 internal structure failure, 20 writing too large (more
// feature frames than kWfsWritingFrames), 100 malformed ink.
#pragma once

#include <cstddef>
#include <cstdint>

struct iWFS_Engine;
struct iWFS_Session;

enum iWFS_Code {
    kWfsOk = 0,
    kWfsBadArgument = 1,
    kWfsNotAllowed = 2,
    kWfsInvalidResource = 6,
    kWfsNothingRecognised = 9,
    kWfsInternal = 10,
    kWfsTooLarge = 20,
    kWfsMalformedInk = 100,
};

// The most feature frames (units of pen travel, the writing scaled to 64 rows and each segment
// again on its own) a writing may give, all its segments together. The frames are counted
// before any is built; a writing over the budget is refused with kWfsTooLarge before the
// network runs. About 1.5 times what the densest real writing that fits in a call gives
// (48,829; hwr/local/README.md says how it was measured). The network takes about 14 µs a
// frame on one core and half that on two, so the budget bounds a recognition to about a
// second; the session buffer is sized for it, and recognition allocates nothing more.
inline constexpr int kWfsWritingFrames = 75000;

// Receives each result, best first: (context, 16-bit text, length in characters, confidence).
using iWFS_ResultFunction = void (*)(void *context, const uint16_t *text, int length,
                                     float confidence);

// A resource image for parameters 11 to 14: a SectionedResource whose section 0 is a word list;
// a null data pointer clears the list.
struct iWFS_ResourceRef {
    const void *data;
    size_t size;
};

// Parameter ids of iWFS_Session_SetParam.
enum iWFS_Param {
    kWfsParam0 = 0,              // index 0..248, stored
    kWfsParam1 = 1,              // index 0..183, stored
    kWfsCharSet = 2,             // 36 flag bytes: 0 number, 1 lower, 2 upper, 3 alphabet, 4 alnum,
                                 // 5 symbol, 6 punctuation, 7 symbol and punctuation
    kWfsParam3 = 3,              // 0..2, stored
    kWfsCandidates = 4,          // 1..32
    kWfsSplitMode = 5,           // 0..5; 0 = a single character
    kWfsWidth = 6,               // 1 wide forms, 0 narrow forms
    kWfsMinChars = 7,            // 1..1024
    kWfsMaxChars = 8,            // 1..1024
    kWfsChar9 = 9,               // 16-bit character, not 0, stored
    kWfsChar10 = 10,             // 16-bit character, not 0, stored
    kWfsAllowedWords = 11,       // iWFS_ResourceRef
    kWfsExcludedWords = 12,      // iWFS_ResourceRef
    kWfsRequiredList = 13,       // iWFS_ResourceRef
    kWfsForbiddenList = 14,      // iWFS_ResourceRef
    kWfsResultFunction = 15,     // iWFS_ResultFunction
    kWfsResultContext = 16,      // void *
    kWfsWordSpan = 17,           // 1..255
    kWfsWordCostWeight = 18,     // >= 1
    kWfsWordLookAhead = 19,      // byte
    kWfsWordLookAheadCost = 20,  // 0..255
    kWfsWordModelWeight = 21,    // >= 1
    kWfsOutputFunction = 22,     // iWFS_OutputFunction (null: none)
    kWfsOutputContext = 23,      // void *
    kWfsLexiconPass = 24,        // 1 (default): a one-segment writing is also searched for the
                                 // word of the list its frames support best; 0: not
};

// The network's output for one segment of a writing, as a caller that scores its own readings
// of the writing sees it (parameter 22): handed over during iWFS_Session_Recognize, segment after
// segment in reading order, right after the network has run on the segment and before the
// segment's paths are searched. The arrays are valid during the call only.
struct iWFS_SegmentOutput {
    int segment;                 // 0-based, in reading order
    int frames;                  // output frames
    int classes;                 // per frame: labels "*", "A".."Z", "a".."z", then the blank
    const float *probabilities;  // frames x classes
    // Per output frame: the stroke (0-based in writing order, strokes without points not
    // counted) of the pen position the frame starts at.
    const int32_t *strokes;
};
using iWFS_OutputFunction = void (*)(void *context, const iWFS_SegmentOutput *output);

// Size of the engine object: sizeof(iWFS_Engine), plus room for unscrambled copies of the
// sections of keyed resources (the shared images are never written).
int iWFS_Engine_GetStackSize(const void *mainResource, size_t mainSize,
                             const void *additionalResource, size_t additionalSize, size_t *size);
int iWFS_Engine_Init(const void *mainResource, size_t mainSize, const void *additionalResource,
                     size_t additionalSize, void *memory, size_t size, iWFS_Engine **engine);
int iWFS_Engine_Uninit(iWFS_Engine *engine);

int iWFS_Session_GetBufSize(const iWFS_Engine *engine, size_t *size);
int iWFS_Session_Init(const iWFS_Engine *engine, void *memory, size_t size, iWFS_Session **session);
int iWFS_Session_SetParam(iWFS_Session *session, int id, const void *value);
// points: count (x, y) pairs of 32-bit values with the kit's markers, count in [4, 102400].
int iWFS_Session_Recognize(iWFS_Session *session, const int32_t *points, int count);
// Feature frames of the last writing handed to iWFS_Session_Recognize, counted before anything
// was built (0 when its ink was refused before they could be counted): what a refusal with
// kWfsTooLarge weighed.
int iWFS_Session_GetWritingFrames(const iWFS_Session *session, int64_t *frames);
int iWFS_Session_Uninit(iWFS_Session *session);
