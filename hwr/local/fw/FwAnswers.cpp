// The character engine's answers for segments, kept by content: a segment is known by the
// pieces it holds (their points and strokes) and the parameters the character engine read, so
// a writing that grows by a stroke asks the engine only about the segments that hold the new
// stroke (or that the new stroke made possible), and a real-time reading ends with the answers
// a reading in one call gets.
#include <algorithm>

#include "CharEngine.h"
#include "FwSteps.h"
#include "vra_hwr.h"

namespace fweng {

namespace {

// Pairs the character engine reads: 1024 minus the two end pairs.
constexpr int32_t kEnginePairs = 1022;

uint64_t KeyOf(const qFW_Session &s, int32_t begin, int32_t end) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.configEpoch;
    for (int32_t i = begin; i < end; ++i)
        h = (h ^ s.ink.pieces[i].hash) * 0x100000001B3ull + static_cast<uint64_t>(i - begin);
    return h == 0 ? 1 : h;
}

// The segment as the character engine takes it: its pieces in reading order, each a stroke,
// thinned evenly when there are more points than the engine reads.
void EngineInput(qFW_Session &s, int32_t begin, int32_t end) {
    int32_t total = 0;
    for (int32_t i = begin; i < end; ++i)
        total += s.ink.pieces[i].count;
    // Each piece may add its last point and its end beside the evenly taken points.
    const int32_t room = std::max<int32_t>(kEnginePairs - 3 * (end - begin), end - begin);
    const int32_t step = total <= room ? 1 : (total + room - 1) / room;
    constexpr int32_t kValues = static_cast<int32_t>(sizeof s.engineInput / sizeof s.engineInput[0]);
    int32_t at = 0;
    auto put = [&](int16_t x, int16_t y) {
        s.engineInput[at++] = x;
        s.engineInput[at++] = y;
    };
    for (int32_t i = begin; i < end && at + 8 <= kValues; ++i) {
        const Piece &p = s.ink.pieces[i];
        // Room for a point, the stroke's end and the writing's end after it.
        for (int32_t k = 0; k < p.count && at + 6 <= kValues; k += step)
            put(s.ink.points[p.first + k][0], s.ink.points[p.first + k][1]);
        if ((p.count - 1) % step != 0 && at + 6 <= kValues)
            put(s.ink.points[p.first + p.count - 1][0], s.ink.points[p.first + p.count - 1][1]);
        put(HWR_MARK_X, HWR_STROKE_END_Y);
    }
    put(HWR_MARK_X, HWR_WRITING_END_Y);
}

}  // namespace

void ClearAnswers(qFW_Session &s) {
    for (CacheSlot &slot : s.cache)
        slot.key = 0;
    s.cacheUsed = 0;
}

int32_t AnswerFor(qFW_Session &s, int32_t begin, int32_t end) {
    const uint64_t key = KeyOf(s, begin, end);
    uint32_t at = static_cast<uint32_t>(key % kCacheSlots);
    while (s.cache[at].key != 0 && s.cache[at].key != key)
        at = (at + 1) % kCacheSlots;
    CacheSlot &slot = s.cache[at];
    slot.epoch = s.epoch;
    if (slot.key == key)
        return static_cast<int32_t>(at);
    EngineInput(s, begin, end);
    uint16_t codes[kCharMaxCandidates + 1];
    int32_t scores[kCharMaxCandidates + 1];
    const int count = CharEngineRecog(s.charEngine, s.engineInput, codes, scores, nullptr);
    slot.key = key;
    slot.count = std::clamp(count, 0, kCandidatesPerSegment);
    for (int32_t i = 0; i < slot.count; ++i) {
        slot.codes[i] = codes[i];
        slot.scores[i] = scores[i];
    }
    ++s.cacheUsed;
    ++s.engineCalls;
    return static_cast<int32_t>(at);
}

int32_t CharCost(const qFW_Session &s, int32_t score) {
    const int64_t c = (int64_t{score} - s.lib.weights[kWeightCharOffset]) *
                      s.lib.weights[kWeightCharScale] / 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(c, -1000000, 1000000));
}

}  // namespace fweng
