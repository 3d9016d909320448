// The multi-character engine: free writing of several characters (or an English word) in one
// go, on one line or written one over another in a box, to ranked strings. It cuts the writing
// into candidate characters, scores each with the character engine (CharEngine) on the set's
// letter.dic, and finds the best readings with the writing's geometry and a language model
// (character bigrams from fwlib.dic; for English words the word list of wwlib.dic).
//
// C-style and allocation-free, like the other engine cores: qFW_GetExtBufSize says how much
// memory a session needs, the caller hands that memory in (cleared or not) through the init
// record, and the session keeps all its state there, the character engine's work memory
// included. Dictionary images are read only and may be shared by any number of sessions; they
// must outlive the session. One session is used by one thread at a time. Nothing throws; every
// operation returns a code (below). Results reach the result function during qFW_Recognize,
// best first, at most 10 entries a call; the entries' arrays live in the session buffer and are
// valid during the call only.
//
// Usage:
//     qFW_InitRecord r = {fwlib, letter, wwlib, 0, 32, OnResult, self};
//     r.fwlibSize = ...; r.letterSize = ...; r.wwlibSize = ...;
//     qFW_GetExtBufSize(&r, &r.bufferSize);
//     r.buffer = malloc(r.bufferSize);
//     qFW_SessionStart(&r, &handle);
//     qFW_SetParam(handle, qFW_PARAM_CANDNUM, 5);
//     qFW_Recognize(handle, strokes, points, 0, 0, 0, 0, &completed, 0);
//     qFW_SessionEnd(handle);  free(r.buffer);
//
// Result entries: `text` holds the candidate's characters (UTF-16), `values` as many 16-bit
// values: values[i] is the index (0-based, in the writing's stroke order) of the first stroke
// that holds ink of character i, so that consecutive characters' values show how the engine cut
// the writing (an English letter that shares a joined stroke with the letter before it has
// that stroke's index too).
//
// The rule-completed flag of qFW_Recognize: the number of leading characters that every
// candidate of the result agrees on (0 when they differ from the first character on, or when
// there is no result). A real-time caller may commit that many characters; later strokes are
// still read with them, so the count can shrink again.
#pragma once

#include <cstddef>
#include <cstdint>

struct qFW_Session;
using qFW_Handle = qFW_Session *;

// Codes of the qFW_ operations.
enum qFW_Code {
    qFW_OK = 0,
    qFW_ERR_ARGUMENT = 3,          // bad argument, refused parameter value or a bad init record
    qFW_ERR_NOT_STARTED = 4,       // the session is not started (or has ended)
    qFW_ERR_FWLIB = 5,             // fwlib.dic is not a valid engine resource
    qFW_ERR_LETTER = 6,            // the character engine refuses letter.dic
    qFW_ERR_WWLIB = 7,             // wwlib.dic is not a valid word resource
    qFW_ERR_BUFFER = 8,            // the session buffer is smaller than qFW_GetExtBufSize said
    qFW_ERR_TOO_LARGE = 9,         // the writing has more strokes or pieces than a session holds
    qFW_ERR_INK = 10,              // a point with a negative coordinate that is no marker
};

// Parameter ids of qFW_SetParam (names as the recogniser logs them).
enum qFW_Param {
    qFW_PARAM_OPENSLANT = 0,  // 0, 1: slant handling in the character engine (two turned passes)
    qFW_PARAM_CANDNUM = 1,    // 1..10 candidates
    qFW_PARAM_UNUSED2 = 2,    // any value, no effect
    qFW_PARAM_RECORANG = 3,   // recognition-range mask; refused in English mode
    qFW_PARAM_DISPCODE = 4,   // 0 none, 1 to simplified, 2 to traditional; refused in English mode
    qFW_PARAM_FULLHALF = 5,   // 0 full width, 1 half width; refused in English mode
    qFW_PARAM_SINGLE = 6,     // 1: the whole writing is one character
    qFW_PARAM_LANGUAGE = 7,   // 0 general, 1 English words (needs a word list in wwlib.dic)
    qFW_PARAM_WORDMODE = 8,   // 0 mixed, 1 capital, 2 lowercase, 3 initial capital; English only
    qFW_PARAM_REALTIME = 9,   // 0, 1: the writing grows from call to call
    qFW_PARAM_SPLITMODE = 10, // 2 line, 3 overlap (each only when the build offers it)
    qFW_PARAM_CODELIST = 11,  // pointer to 16-bit codes ended by 0 (allowed outputs); null refused
};

inline constexpr int32_t qFW_SPLIT_LINE = 2;
inline constexpr int32_t qFW_SPLIT_OVERLAP = 3;
// The split modes this build offers, one bit per mode value.
inline constexpr uint32_t qFW_SPLIT_MODES = (1u << qFW_SPLIT_LINE) | (1u << qFW_SPLIT_OVERLAP);

inline constexpr int32_t qFW_MAX_RESULTS = 32;  // field 5 of the init record: 1..32
inline constexpr int32_t qFW_ENTRIES_PER_CALL = 10;

// One candidate as the result function receives it. Windows packs it in 12 bytes (two 32-bit
// pointers and the length); the field order is kept.
struct qFW_ResultEntry {
    const uint16_t *text;
    const uint16_t *values;
    int32_t length;  // in 16-bit units, the same for both arrays
};

// (context, entries, count, 1): the fourth argument is always 1.
using qFW_ResultFunction = void (*)(void *context, const qFW_ResultEntry *entries, int32_t count,
                                    int32_t always1);

// The init record: the nine fields of the interface in their order, then the three image sizes,
// which Windows did not pass: the engine checks every image whole against its size at session
// start and never reads outside it.
struct qFW_InitRecord {
    const void *fwlib;   // 1: fwlib.dic
    const void *letter;  // 2: letter.dic (the character engine's dictionary)
    const void *wwlib;   // 3: wwlib.dic
    intptr_t prior;      // 4: 0, handed on to CharEngineStart
    int32_t maxResults;  // 5: 1..32
    qFW_ResultFunction result;  // 6
    void *context;              // 7
    void *buffer;               // 8: the session buffer
    uint32_t bufferSize;        // 9: written by qFW_GetExtBufSize
    uint32_t fwlibSize;
    uint32_t letterSize;
    uint32_t wwlibSize;
};

// The session buffer size; 3 for a null record or out pointer or a null field 1.
int qFW_GetExtBufSize(const qFW_InitRecord *record, uint32_t *size);
// Starts a session in record->buffer: clears it, checks the three images (5, 6, 7), starts the
// character engine. 3 for a bad record (field 5 outside 1..32, no buffer, null out pointer),
// 8 for a buffer smaller than qFW_GetExtBufSize's.
int qFW_SessionStart(const qFW_InitRecord *record, qFW_Handle *handle);
int qFW_SetParam(qFW_Handle handle, int32_t id, intptr_t value);
// Recognises `points` (x, y) 16-bit pairs with the kit's markers; a writing without its end
// marker is read to `points`. The four zeros and the last argument are unused. 3 for a null
// handle, null flag, no data or fewer than 1 point; 4 before the start or after the end; 9 for
// a writing larger than a session holds; 10 for a point no writing has. Results, if any, go to
// the result function before it returns (none is a success too).
int qFW_Recognize(qFW_Handle handle, const int16_t *points, int32_t count, intptr_t, intptr_t,
                  intptr_t, intptr_t, int32_t *ruleCompleted, intptr_t);
// The cost (lower is better; the engine's own units, about 1/1000 of a natural logarithm) of
// result entry `index` (0-based, over all calls of the result function) of the last
// qFW_Recognize, for a caller that merges the engine's readings with others'. 3 for a null
// handle or out pointer or an index without an entry; 4 before the start or after the end.
int qFW_GetResultCost(qFW_Handle handle, int32_t index, int32_t *cost);
// Ends the character engine and marks the session ended; 3 for a null handle.
int qFW_SessionEnd(qFW_Handle handle);
