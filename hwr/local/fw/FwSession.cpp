// The qFW_ operations: session start in the caller's buffer, parameters, recognition and end.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "CharEngine.h"
#include "FwSteps.h"

using namespace fweng;

namespace {

constexpr uint32_t kSessionMagic = 0x5746514Du;  // "MQFW"
constexpr uint32_t kEndedMagic = 0x444E4546u;
constexpr size_t kAlign = alignof(qFW_Session) > 16 ? alignof(qFW_Session) : 16;
constexpr size_t kBufferSize =
    offsetof(qFW_Session, charEngineMemory) + kCharEngineWorkSize + kAlign;

// The engine's own range in general mode: digits, letters, punctuation, symbols and every
// group of the script's characters (the character engine's 0x7F00).
constexpr uint32_t kDefaultRange = 0x1F | 0x7F00;
// English mode: digits and both cases.
constexpr uint32_t kEnglishRange = 0x7;

// The whole-number parameters that take any value of a range: the mode they belong to (another
// mode refuses them) and whether the character engine reads them.
enum class ParamMode { kAny, kChinese, kEnglish };
struct RangedParam {
    int32_t id;
    int32_t lo, hi;
    int32_t FwParams::*field;
    ParamMode mode;
    bool engineReads;
};
constexpr RangedParam kRangedParams[] = {
    {qFW_PARAM_OPENSLANT, 0, 1, &FwParams::openSlant, ParamMode::kAny, true},
    {qFW_PARAM_CANDNUM, 1, 10, &FwParams::candidates, ParamMode::kAny, false},
    {qFW_PARAM_DISPCODE, 0, 2, &FwParams::display, ParamMode::kChinese, true},
    {qFW_PARAM_FULLHALF, 0, 1, &FwParams::width, ParamMode::kChinese, true},
    {qFW_PARAM_SINGLE, 0, 1, &FwParams::single, ParamMode::kAny, false},
    {qFW_PARAM_WORDMODE, 0, 3, &FwParams::wordMode, ParamMode::kEnglish, false},
    {qFW_PARAM_REALTIME, 0, 1, &FwParams::realtime, ParamMode::kAny, false},
};

const RangedParam *RangedParamOf(int32_t id) {
    for (const RangedParam &r : kRangedParams)
        if (r.id == id)
            return &r;
    return nullptr;
}

qFW_Session *Started(qFW_Handle h) {
    return h != nullptr && h->magic == kSessionMagic ? h : nullptr;
}

void ApplyEngineParams(qFW_Session &s) {
    const bool english = s.params.language == 1;
    auto set = [&s](int id, int32_t v) { CharEngineSetParam(s.charEngine, id, &v); };
    set(kCharParamCandidates, kCandidatesPerSegment);
    set(kCharParamRange, static_cast<int32_t>(english ? kEnglishRange : s.params.range));
    set(kCharParamDisplay, english ? 0 : s.params.display);
    set(kCharParamWidth, english ? 1 : s.params.width);
    set(kCharParamRotations, s.params.openSlant ? 2 : 0);
    // Scores on one scale for every segment: calibration would make them relative to each
    // segment's own candidates.
    set(kCharParamNoCalibrate, 1);
    CharEngineSetParam(s.charEngine, kCharParamAllowed, s.params.codeList);
}

// The parameters the character engine reads, as one key of its kept answers: the same values
// give the same key again, so a caller that sets a parameter to another value and back (as the
// recogniser does with the range on every call) keeps the answers. A code list counts by the
// times it was set: its contents may change behind the same pointer.
uint32_t EngineParamsKey(const qFW_Session &s) {
    const FwParams &p = s.params;
    const uint32_t values[] = {static_cast<uint32_t>(p.language),  p.range,
                               static_cast<uint32_t>(p.display),   static_cast<uint32_t>(p.width),
                               static_cast<uint32_t>(p.openSlant), s.codeListVersion};
    uint32_t h = 2166136261u;
    for (uint32_t v : values)
        h = (h ^ v) * 16777619u;
    return h;
}

int32_t SharedPrefix(const qFW_Session &s, int32_t count) {
    if (count == 0)
        return 0;
    int32_t shared = s.readings[0].length;
    for (int32_t i = 1; i < count; ++i) {
        const Reading &r = s.readings[i];
        int32_t k = 0;
        while (k < shared && k < r.length && r.text[k] == s.readings[0].text[k])
            ++k;
        shared = k;
    }
    return shared;
}

}  // namespace

int qFW_GetExtBufSize(const qFW_InitRecord *record, uint32_t *size) {
    if (record == nullptr || size == nullptr || record->fwlib == nullptr)
        return qFW_ERR_ARGUMENT;
    *size = static_cast<uint32_t>(kBufferSize);
    return qFW_OK;
}

int qFW_SessionStart(const qFW_InitRecord *record, qFW_Handle *handle) {
    if (record == nullptr || handle == nullptr || record->buffer == nullptr ||
        record->maxResults < 1 || record->maxResults > qFW_MAX_RESULTS)
        return qFW_ERR_ARGUMENT;
    if (record->bufferSize < kBufferSize)
        return qFW_ERR_BUFFER;
    std::memset(record->buffer, 0, record->bufferSize);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(record->buffer) + kAlign - 1) & ~(kAlign - 1);
    auto *s = new (reinterpret_cast<void *>(at)) qFW_Session();
    if (ParseFwLibrary(record->fwlib, record->fwlibSize, &s->lib) != kFwLibOk)
        return qFW_ERR_FWLIB;
    if (record->letter == nullptr ||
        CharEngineCheckDictionary(record->letter, record->letterSize) != 0)
        return qFW_ERR_LETTER;
    if (ParseWordLibrary(record->wwlib, record->wwlibSize, &s->words) != kWwLibOk)
        return qFW_ERR_WWLIB;
    s->charEngine = CharEngineStart(record->letter, reinterpret_cast<const void *>(record->prior),
                                    s->charEngineMemory);
    if (s->charEngine == nullptr)
        return qFW_ERR_LETTER;
    s->hasWords = s->words.wordCount > 0;
    s->bufferSize = record->bufferSize;
    s->params = FwParams();
    s->params.range = kDefaultRange;
    s->defaultRange = kDefaultRange;
    s->maxResults = record->maxResults;
    s->result = record->result;
    s->context = record->context;
    s->configEpoch = EngineParamsKey(*s);
    ApplyEngineParams(*s);
    s->magic = kSessionMagic;
    *handle = s;
    return qFW_OK;
}

int qFW_SetParam(qFW_Handle handle, int32_t id, intptr_t value) {
    if (handle == nullptr)
        return qFW_ERR_ARGUMENT;
    qFW_Session *s = Started(handle);
    if (s == nullptr)
        return qFW_ERR_NOT_STARTED;
    FwParams &p = s->params;
    const bool english = p.language == 1;
    auto within = [value](intptr_t lo, intptr_t hi) { return value >= lo && value <= hi; };
    const int32_t v = static_cast<int32_t>(value);
    if (const RangedParam *r = RangedParamOf(id)) {
        const bool otherMode = (r->mode == ParamMode::kChinese && english) ||
                               (r->mode == ParamMode::kEnglish && !english);
        if (otherMode || !within(r->lo, r->hi))
            return qFW_ERR_ARGUMENT;
        p.*r->field = v;
        if (!r->engineReads)
            return qFW_OK;
    } else {
        switch (id) {
            case qFW_PARAM_UNUSED2:
                return qFW_OK;
            case qFW_PARAM_RECORANG:
                if (english)
                    return qFW_ERR_ARGUMENT;
                p.range = static_cast<uint32_t>(value);
                break;
            case qFW_PARAM_LANGUAGE:
                if (!within(0, 1) || (v == 1 && !s->hasWords))
                    return qFW_ERR_ARGUMENT;
                p.language = v;
                if (v == 0)
                    p.range = s->defaultRange;
                break;
            case qFW_PARAM_SPLITMODE:
                if ((v != qFW_SPLIT_LINE && v != qFW_SPLIT_OVERLAP) || value != v ||
                    (qFW_SPLIT_MODES & (1u << v)) == 0)
                    return qFW_ERR_ARGUMENT;
                p.split = v;
                return qFW_OK;
            case qFW_PARAM_CODELIST:
                if (value == 0)
                    return qFW_ERR_ARGUMENT;
                p.codeList = reinterpret_cast<const uint16_t *>(value);
                ++s->codeListVersion;
                break;
            default:
                return qFW_ERR_ARGUMENT;
        }
    }
    // A parameter the character engine reads: kept answers count for the values they were given
    // under (the recogniser sets every parameter on every call, and a real-time writing must not
    // lose its kept answers to that).
    s->configEpoch = EngineParamsKey(*s);
    ApplyEngineParams(*s);
    return qFW_OK;
}

int qFW_Recognize(qFW_Handle handle, const int16_t *points, int32_t count, intptr_t, intptr_t,
                  intptr_t, intptr_t, int32_t *ruleCompleted, intptr_t) {
    if (handle == nullptr || ruleCompleted == nullptr || points == nullptr || count < 1)
        return qFW_ERR_ARGUMENT;
    qFW_Session *s = Started(handle);
    if (s == nullptr)
        return qFW_ERR_NOT_STARTED;
    *ruleCompleted = 0;
    s->answered = 0;
    ++s->epoch;
    s->engineCalls = 0;
    // Without real-time writing every call is a writing of its own: nothing to reuse.
    if (!s->params.realtime || s->cacheUsed > kCacheSlots / 2)
        ClearAnswers(*s);
    const bool overlap = s->params.split == qFW_SPLIT_OVERLAP;
    const CutRule cut = s->lib.kind == kFwKindLatin ? kCutJoinedWriting : kCutStrokes;
    const Order order = overlap || s->params.single ? kOrderWritten : kOrderLine;
    switch (ReadInk(points, count, cut, order, &s->ink)) {
        case kInkOk:
            break;
        case kInkEmpty:
            return qFW_ERR_ARGUMENT;
        case kInkTooLarge:
            return qFW_ERR_TOO_LARGE;
        default:
            return qFW_ERR_INK;
    }
    BuildSegments(*s);
    SearchReadings(*s);
    const int32_t n = std::min(s->readingCount, s->params.candidates);
    *ruleCompleted = SharedPrefix(*s, n);
    s->answered = n;
    for (int32_t first = 0; first < n && s->result; first += qFW_ENTRIES_PER_CALL) {
        const int32_t chunk = std::min(n - first, qFW_ENTRIES_PER_CALL);
        for (int32_t i = 0; i < chunk; ++i) {
            const Reading &r = s->readings[first + i];
            s->entries[i] = qFW_ResultEntry{r.text, r.values, r.length};
        }
        s->result(s->context, s->entries, chunk, 1);
    }
    return qFW_OK;
}

int qFW_GetResultCost(qFW_Handle handle, int32_t index, int32_t *cost) {
    if (handle == nullptr || cost == nullptr)
        return qFW_ERR_ARGUMENT;
    const qFW_Session *s = Started(handle);
    if (s == nullptr)
        return qFW_ERR_NOT_STARTED;
    if (index < 0 || index >= s->answered)
        return qFW_ERR_ARGUMENT;
    *cost = s->readings[index].cost;
    return qFW_OK;
}

int qFW_SessionEnd(qFW_Handle handle) {
    if (handle == nullptr)
        return qFW_ERR_ARGUMENT;
    qFW_Session *s = Started(handle);
    if (s == nullptr)
        return qFW_ERR_NOT_STARTED;
    CharEngineEnd(s->charEngine);
    s->charEngine = nullptr;
    s->magic = kEndedMagic;
    return qFW_OK;
}
