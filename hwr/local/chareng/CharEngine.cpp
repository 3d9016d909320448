/*
 * Recognises one handwritten character from pen pairs, using a dictionary image and work memory
 * supplied by the caller. CharEngineStart parses the dictionary, places an EngineState at the
 * start of the work memory, applies default parameters and turns the rest of the memory into a
 * scratch pool; CharEngineSetParam then adjusts parameters on that state. CharEngineRecog folds
 * the strokes and classifies them by templates, fuses those scores with the stroke matcher's and
 * optionally calibrates them. It may repeat this on rotated copies, merges the results, and writes
 * codes through Output. The pool is rewound after every recognition, and Start must succeed before
 * the handle is used.
 */
#include "CharEngine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CandidateList.h"
#include "EngineState.h"
#include "StrokeMatchPass.h"
#include "TemplateClassifier.h"
#include "vra_hwr.h"

using namespace chareng;

// Bytes of work memory the engine uses: the state followed by its scratch area. Start zeroes
// exactly this many bytes.
const size_t kCharEngineMinWorkSize = sizeof(EngineState) + kScratchBytes;
static_assert(sizeof(EngineState) + kScratchBytes <= kCharEngineWorkSize,
              "engine state and scratch must fit the work memory the recognisers supply");

namespace {

// The end scan reads at most 4096 bytes of input, which is 1024 pairs of 16-bit values.
constexpr int kMaxInputBytes = 4096;
constexpr int kMaxInputPairs = kMaxInputBytes / 4;

// Rotation coefficients scaled by 4096 (Q12 fixed point), used by Rotate.
struct Rotation {
    int32_t cos, sin;
};
// +45, -45, +90, -90, +135, -135 and 180 degrees, x 4096.
constexpr Rotation kRotations[7] = {{2896, 2896},  {2896, -2896},  {0, 4096}, {0, -4096},
                                    {-2896, 2896}, {-2896, -2896}, {-4096, 0}};

// A handle is the EngineState address that CharEngineStart returned.
EngineState *State(void *handle) {
    return static_cast<EngineState *>(handle);
}

// Defaults go through the public setter, so each one passes the same range checks as a caller's
// value, and null values clear the special codes, the allowed list and the box. It must run after
// Start has filled st.tables, because the display and width settings choose among those tables.
void SetDefaults(EngineState &st) {
    const int32_t ten = 10, range = 0x7F00, zero = 0, one = 1;
    CharEngineSetParam(&st, kCharParamCandidates, &ten);
    CharEngineSetParam(&st, kCharParamRange, &range);
    CharEngineSetParam(&st, kCharParamDisplay, &zero);
    CharEngineSetParam(&st, kCharParamWidth, &one);
    CharEngineSetParam(&st, kCharParamSpecial, nullptr);
    CharEngineSetParam(&st, kCharParamSublang, &zero);
    CharEngineSetParam(&st, kCharParamRotations, &zero);
    CharEngineSetParam(&st, kCharParamSpecialAny, &zero);
    CharEngineSetParam(&st, kCharParamAllowed, nullptr);
    CharEngineSetParam(&st, kCharParamBox, nullptr);
    CharEngineSetParam(&st, kCharParamNoCalibrate, &zero);
    CharEngineSetParam(&st, kCharParamWord12, &zero);
}

// Parameter values may be unaligned, so they are copied rather than dereferenced. A null pointer
// reads as 0, so for example a null candidate count gives 0 candidates.
int32_t ReadParam(const void *value) {
    int32_t v = 0;
    if (value)
        std::memcpy(&v, value, sizeof v);
    return v;
}

// Copies `pairs` pairs folded: pen-up pairs stay, every other value loses its sign; the copy
// ends with (-1, -1) (so `out` has room for pairs + 1).
void Fold(const int16_t *in, int pairs, int16_t *out) {
    int i = 0;
    for (; i < pairs; ++i) {
        const int16_t x = in[2 * i], y = in[2 * i + 1];
        // A writing-end pair stops the copy early, and the terminator is then written at that
        // index instead.
        if (hwr_point_ends_writing(x, y))
            break;
        if (hwr_point_ends_stroke(x, y)) {
            out[2 * i] = HWR_MARK_X;
            out[2 * i + 1] = HWR_STROKE_END_Y;
            continue;
        }
        out[2 * i] = static_cast<int16_t>(x < 0 ? -x : x);
        out[2 * i + 1] = static_cast<int16_t>(y < 0 ? -y : y);
    }
    // The terminator is always written, at index `pairs` when no writing end was met, so `out`
    // needs 2 * (pairs + 1) values.
    out[2 * i] = HWR_MARK_X;
    out[2 * i + 1] = HWR_WRITING_END_Y;
}

inline bool IsPenPair(int32_t x, int32_t y) {
    return x == HWR_MARK_X && (y == HWR_STROKE_END_Y || y == HWR_WRITING_END_Y);
}

// Rotates `pairs` pairs about the origin and moves them back to the axes; pen-up pairs stay.
void Rotate(const int16_t *in, int pairs, const Rotation &r, int16_t *out) {
    // Each coordinate is rotated in Q12 and offset by 10000, and the minimum is later subtracted.
    // With the +90 degree entry (0, 4096), the point (3, 5) gives turnX = -5 + 10000 = 9995 and
    // turnY = 3 + 10000 = 10003.
    auto turnX = [&r](int32_t x, int32_t y) { return (x * r.cos - y * r.sin) / 4096 + 10000; };
    auto turnY = [&r](int32_t x, int32_t y) { return (x * r.sin + y * r.cos) / 4096 + 10000; };
    // The minima cover real points only. If every pair is a pen pair they stay INT32_MAX, but the
    // second loop then only copies pen pairs.
    int32_t minX = INT32_MAX, minY = INT32_MAX;
    for (int i = 0; i < pairs; ++i) {
        const int32_t x = in[2 * i], y = in[2 * i + 1];
        if (IsPenPair(x, y))
            continue;
        minX = std::min(minX, turnX(x, y));
        minY = std::min(minY, turnY(x, y));
    }
    for (int i = 0; i < pairs; ++i) {
        const int32_t x = in[2 * i], y = in[2 * i + 1];
        if (IsPenPair(x, y)) {
            out[2 * i] = static_cast<int16_t>(x);
            out[2 * i + 1] = static_cast<int16_t>(y);
            continue;
        }
        // Subtracting the minima puts the lowest rotated point at 0 on each axis, and values above
        // 32767 are clamped to fit int16.
        out[2 * i] = static_cast<int16_t>(std::min(turnX(x, y) - minX, 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::min(turnY(x, y) - minY, 32767));
    }
}

// A and B into L: each class of A scored with its stroke-matcher distance (or a default).
void Fuse(const EngineState &st, const CandidateList &a, CandidateList &b, CandidateList *l) {
    // Without stroke-matcher results the template list passes through unchanged.
    if (b.count == 0) {
        *l = a;
        return;
    }
    // Both bests are raised by one, which keeps s0 from being zero when B's best score is 0.
    const int64_t d0 = static_cast<int64_t>(a.item[0].score) + 1;
    const int64_t s0 = static_cast<int64_t>(b.item[0].score) + 1;
    // A class of A that B lacks gets the larger of B's worst score plus one and 1.2 * s0. For B
    // scores running 100 to 300, s0 = 101 and fallback = max(301, 121) = 301.
    const int64_t fallback =
        std::max<int64_t>(static_cast<int64_t>(b.item[b.count - 1].score) + 1, 6 * s0 / 5);
    // w weights the stroke-matcher term against A's own score, which always has weight 16.
    // Multi-group dictionaries and the 32 and 64 dimensions get their own weights.
    const bool multi = st.main.header && st.main.header[kMainOffGroupTypes] == kGroupMulti;
    int64_t w;
    if (!multi)
        w = st.dim == 32 ? 5 : 4;
    else
        w = st.dim == 32 ? 17 : (st.dim == 64 ? 11 : 10);
    l->count = 0;
    for (int i = 0; i < a.count; ++i) {
        int64_t s = fallback;
        for (int k = 0; k < b.count; ++k) {
            if (b.item[k].cls == a.item[i].cls) {
                s = b.item[k].score;
                // B is changed in place: a matched entry is marked so that a later duplicate class
                // in A cannot take the same score again.
                b.item[k].cls = 0xFFFFFFFFu;  // taken
                break;
            }
        }
        // For example, s = 202 with s0 = 101 gives ratio 131072, which is 2.0 in 16.16.
        const int64_t ratio = (s << 16) / s0;  // 16.16
        // This is a weighted mean of A's score and A's best score scaled by the class's relative
        // stroke-matcher score. With w = 4, d0 = 51, ratio 2.0 and an A score of 60: (4 * 51 * 2 +
        // 16 * 60) / 20 = 68.
        const int64_t fused =
            ((w * d0 * ratio >> 16) + 16 * static_cast<int64_t>(a.item[i].score)) / (w + 16);
        l->Insert(a.item[i].cls, static_cast<int32_t>(std::min<int64_t>(fused, INT32_MAX)));
    }
}

// 2 (e / b)(d / sum) in 16.16 fixed point, e = max(d - a, 0); the order is kept.
void Calibrate(const EngineState &st, CandidateList *l) {
    if (l->count == 0)
        return;
    int64_t sum = 0;
    for (int i = 0; i < l->count; ++i)
        sum += l->item[i].score;
    // A short list is padded as though its missing slots held the first score, so sum stays
    // comparable to that of a full list.
    if (l->count < kCharMaxCandidates)
        sum += static_cast<int64_t>(kCharMaxCandidates - l->count) * l->item[0].score;
    const uint8_t *t0 = st.tables[0];
    for (int i = 0; i < l->count; ++i) {
        Candidate &c = l->item[i];
        // Classes beyond the calibration table keep their raw score.
        if (c.cls >= st.codeCount)
            continue;
        // Table 0 holds two int16 values per class at offset 4 * cls: an offset a and a divisor b.
        const int64_t a = ReadI16(t0 + 4 * c.cls), b = ReadI16(t0 + 4 * c.cls + 2);
        const int64_t d = c.score;
        const int64_t e = std::max<int64_t>(d - a, 0);
        // A zero divisor gives u = 0, and so a score of 0.
        const int64_t u = b != 0 ? (e * 65536) / b : 0;
        const int64_t v = sum > 0 ? (d * 65536) / sum : 0;
        const int64_t mag = u < 0 ? -u : u;
        // This forms 2 * u * v in 16.16 from u's low and high 16-bit halves, so the full 32.32
        // product is never built. With u = 1.0 (65536) and v = 0.5 (32768): the low half is 0 and
        // the high half gives 1 * 32768 * 2 = 65536, which is 1.0. The sign is handled separately
        // on the magnitude.
        int64_t score = (((mag & 0xFFFF) * v) >> 15) + (mag >> 16) * v * 2;
        if (u < 0)
            score = -score;
        c.score = static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
    }
}

// Runs one recognition pass over a folded writing. Templates fill A; stroke matching fills B only
// when a sub-dictionary exists and A is not empty. Fusion and the optional calibration then fill
// L. If either classifier fails it returns false and L is not written.
bool ClassifyOnce(EngineState &st, const int16_t *folded, CandidateList *l) {
    CandidateList a, b;
    if (!ClassifyTemplates(st, folded, &a))
        return false;
    if (st.sub.header && a.count > 0 && !MatchStrokes(st, folded, a, &b))
        return false;
    Fuse(st, a, b, l);
    if (st.params.noCalibration == 0 && st.tables[0])
        Calibrate(st, l);
    return true;
}

// Rotated passes: a class already in L keeps the smaller score (and moves to its place).
void MergeInto(CandidateList *l, const CandidateList &r) {
    for (int i = 0; i < r.count; ++i) {
        const Candidate &c = r.item[i];
        int at = -1;
        for (int k = 0; k < l->count; ++k) {
            if (l->item[k].cls == c.cls) {
                at = k;
                break;
            }
        }
        // An equal or worse score leaves the existing entry alone. A better one removes the entry
        // so that Insert can place the class again by its new score. Classes not yet in L are
        // simply inserted.
        if (at >= 0) {
            if (c.score >= l->item[at].score)
                continue;
            for (int k = at; k + 1 < l->count; ++k)
                l->item[k] = l->item[k + 1];
            --l->count;
        }
        l->Insert(c.cls, c.score);
    }
}

bool InAllowed(const EngineParams &p, uint16_t code) {
    for (int i = 0; i < p.allowedCount; ++i) {
        if (p.allowed[i] == code)
            return true;
    }
    return false;
}

// Writes at most p.candidates entries from L in order and returns their count, with a 0 after the
// last code, so codes needs room for p.candidates + 1 values. It skips classes whose display code
// was already written, classes the allowed list rejects, and special classes that have no code.
int Output(const EngineState &st, const CandidateList &l, uint16_t *codes, int32_t *scores,
           uint16_t *secondary) {
    const EngineParams &p = st.params;
    // Special classes occupy [specialBase, specialBase + specialCount), the range that Start
    // computes from the group counts.
    const uint32_t base = st.specialBase, specialEnd = st.specialBase + st.specialCount;
    int out = 0;
    for (int i = 0; i < l.count && out < p.candidates; ++i) {
        const uint32_t c = l.item[i].cls;
        const bool known = c < st.codeCount;
        // m, the display code, is compared against the codes already written to drop duplicates. A
        // class outside the tables uses 0xFFFF.
        const uint16_t m = known ? TableCode(p.display, c) : 0xFFFF;
        bool dup = false;
        for (int k = 0; k < out && !dup; ++k)
            dup = codes[k] == m;
        if (dup)
            continue;
        const bool special = c >= base && c < specialEnd;
        // Only the first kCharSpecialCodes special classes can have a code; any later one gets 0
        // and is dropped below.
        const uint16_t specialCode = special && c - base < static_cast<uint32_t>(kCharSpecialCodes)
                                         ? p.special[c - base]
                                         : 0;
        if (p.allowed) {
            // With an allowed list, a class passes if its code in table 1 or table 2, or its
            // special code, appears in the list.
            bool ok = (known && InAllowed(p, TableCode(st.tables[1], c))) ||
                      (known && st.tables[2] && InAllowed(p, TableCode(st.tables[2], c))) ||
                      (special && specialCode != 0 && InAllowed(p, specialCode));
            if (!ok)
                continue;
        }
        uint16_t code, second;
        if (c < base) {
            code = known ? TableCode(p.width, c) : 0xFFFF;
            second = known ? TableCode(st.tables[1], c) : 0xFFFF;
        } else if (special) {
            if (specialCode == 0)
                continue;
            // Unless specialAnywhere is set, a special class is output only as the first
            // candidate.
            if (p.specialAnywhere == 0 && out != 0)
                continue;
            code = specialCode;
            second = specialCode;
        } else {
            // Classes at or past the end of the special range output their display code, and table
            // 3's code as secondary when that table exists.
            code = m;
            second = known && st.tables[3] ? TableCode(st.tables[3], c) : m;
        }
        codes[out] = code;
        if (scores)
            scores[out] = l.item[i].score;
        if (secondary)
            secondary[out] = second;
        ++out;
    }
    codes[out] = 0;
    return out;
}

}  // namespace

// Returns the state as the handle, or null when memory or dictionary is null or the dictionary
// fails to parse. The work memory is zeroed before those checks, even when the call then fails.
// `prior` is stored but not read here.
void *CharEngineStart(const void *dictionary, const void *prior, void *memory) {
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, kCharEngineMinWorkSize);
    if (dictionary == nullptr)
        return nullptr;
    DictionaryLayout d;
    // kUnknownSize parses the image without a known byte size, unlike CharEngineCheckDictionary.
    if (ParseDictionary(dictionary, kUnknownSize, &d) != DictionaryError::kNone)
        return nullptr;
    auto *st = new (memory) EngineState{};
    st->dictionary = d.image;
    if (d.mainHeader)
        st->main = {0, 0, d.mainHeader, d.projection, 0};
    if (d.subHeader)
        st->sub = {0, 0, d.subHeader, d.subIndex, 0};
    // Each sub-index entry takes 4 bytes.
    st->subIndexEntries = d.words[kWordSubIndex] / 4;
    st->codeCount = d.classCount;
    st->tables[0] = d.calibration;
    st->tables[1] = d.codes;
    st->tables[2] = d.altTraditional;
    st->tables[3] = d.altSimplified;
    st->sublangCount = d.sublangCount;
    // The sublang entries start 2 bytes into the sublang block.
    st->sublangEntries = d.sublang ? d.sublang + 2 : nullptr;
    st->prior = prior;
    st->headerWord7 = d.words[kWordProjection];
    st->headerWord6 = d.words[kWordMainHeader];
    SetDefaults(*st);
    if (d.mainHeader) {
        // specialBase sums the class counts of every group before the special group, so special
        // classes follow them in class numbering. Counts of 100 and 50 before it give a base of
        // 150.
        for (int g = 0; g < kSpecialGroup; ++g)
            st->specialBase += ReadU16(d.mainHeader + kMainOffGroupCounts + 2 * g);
        st->specialCount = ReadU16(d.mainHeader + kMainOffGroupCounts + 2 * kSpecialGroup);
        st->dim = d.dim;
    }
    // The scratch pool starts right after the state. The static_assert above guarantees that both
    // fit in the recognisers' work memory.
    st->pool.base = static_cast<uint8_t *>(memory) + sizeof(EngineState);
    st->pool.available = kScratchBytes;
    st->pool.used = 0;
    return st;
}

// Only parses the image and returns the parse result as an int; kNone means the dictionary is
// usable.
int CharEngineCheckDictionary(const void *dictionary, size_t size) {
    DictionaryLayout d;
    return static_cast<int>(ParseDictionary(dictionary, size, &d));
}

// Returns 1 for every known id and 0 for a null handle or an unknown id. Out-of-range values are
// replaced or ignored rather than refused.
int CharEngineSetParam(void *handle, int id, const void *value) {
    if (handle == nullptr)
        return 0;
    EngineState &st = *State(handle);
    EngineParams &p = st.params;
    switch (id) {
        case kCharParamCandidates: {
            const int32_t v = ReadParam(value);
            // A count outside 0..kCharMaxCandidates falls back to 10.
            p.candidates = (v >= 0 && v <= kCharMaxCandidates) ? v : 10;
            return 1;
        }
        case kCharParamRange:
            p.range = static_cast<uint32_t>(ReadParam(value));
            return 1;
        case kCharParamDisplay: {
            const int32_t v = ReadParam(value);
            // A value of 1 picks table 3 and 2 picks table 2 when that table exists; every other
            // value, or a missing table, gives table 1.
            p.display = st.tables[1];
            if (v == 1 && st.tables[3])
                p.display = st.tables[3];
            else if (v == 2 && st.tables[2])
                p.display = st.tables[2];
            return 1;
        }
        case kCharParamWidth: {
            const int32_t v = ReadParam(value);
            // Only 0 picks table 2, and only when it exists; any other value gives table 1.
            p.width = (v == 0 && st.tables[2]) ? st.tables[2] : st.tables[1];
            return 1;
        }
        case kCharParamSpecial:
            if (value)
                std::memcpy(p.special, value, sizeof p.special);
            else
                std::memset(p.special, 0, sizeof p.special);
            return 1;
        case kCharParamSpecialAny:
            p.specialAnywhere = ReadParam(value);
            return 1;
        case kCharParamSublang: {
            const int32_t v = ReadParam(value);
            if (v == kCharNoSublang) {
                p.sublangValue = v;
                p.sublangEntry = nullptr;
                return 1;
            }
            p.sublangValue = v;
            p.sublangEntry = nullptr;
            // An index equal to the entry count would name an entry past the table: none then.
            if (st.sublangEntries && v >= 0 && v < st.sublangCount) {
                const uint8_t *e = st.sublangEntries;
                // Entries vary in length: a 16-bit count followed by that many 16-bit values, so
                // entry v is found by skipping the v entries before it. Counts of 3 and 1 put
                // entry 2 at byte (2 + 6) + (2 + 2) = 12.
                for (int32_t i = 0; i < v; ++i)
                    e += 2 + 2 * ReadU16(e);
                p.sublangEntry = e;
            }
            return 1;
        }
        case kCharParamRotations: {
            const int32_t v = ReadParam(value);
            // Only 2, 4 or 7 rotated passes are accepted; any other value turns rotation off.
            p.rotations = (v == 2 || v == 4 || v == 7) ? v : 0;
            return 1;
        }
        case kCharParamPointer8:
            // The pointer is stored as given.
            p.pointer8 = value;
            return 1;
        case kCharParamAllowed: {
            // The list is kept by pointer and its length counted up to the first 0 or 0xFFFF, so
            // it must stay valid while recognitions use it.
            p.allowed = static_cast<const uint16_t *>(value);
            p.allowedCount = 0;
            if (p.allowed) {
                while (p.allowed[p.allowedCount] != 0 && p.allowed[p.allowedCount] != 0xFFFF)
                    ++p.allowedCount;
            }
            return 1;
        }
        case kCharParamBox: {
            // The box is cleared first, so a rejected or null box leaves every word zero. A
            // non-null value supplies 11 words.
            std::memset(p.box, 0, sizeof p.box);
            if (value == nullptr)
                return 1;
            int32_t box[11];
            std::memcpy(box, value, sizeof box);
            // The last six words are the box's proportions in percent.
            for (int i = 5; i < 11; ++i) {
                // Any proportion outside 1..99 rejects the whole box, and the call still returns
                // 1.
                if (box[i] < 1 || box[i] > 99)
                    return 1;
            }
            std::memcpy(p.box, box, sizeof box);
            return 1;
        }
        case kCharParamNoCalibrate: {
            const int32_t v = ReadParam(value);
            // Only exactly 1 disables calibration.
            p.noCalibration = (v == 1) ? 1 : 0;
            return 1;
        }
        case kCharParamWord12:
            p.word12 = ReadParam(value);
            return 1;
        default:
            return 0;
    }
}

// Returns the number of codes written, or 0 for a null handle, strokes or codes. It can rewrite
// the end of `strokes` in place.
int CharEngineRecog(void *handle, int16_t *strokes, uint16_t *codes, int32_t *scores,
                    uint16_t *secondary) {
    if (handle == nullptr || strokes == nullptr || codes == nullptr)
        return 0;
    EngineState &st = *State(handle);
    // The end is the first pair whose second value is the writing end's, whatever its first;
    // a writing of more than 4096 bytes is cut in the caller's buffer.
    int pairs = kMaxInputPairs;
    for (int i = 0; i < kMaxInputPairs; ++i) {
        if (strokes[2 * i + 1] == HWR_WRITING_END_Y) {
            pairs = i + 1;
            break;
        }
        // When no writing end appears in 1024 pairs, the last two pairs become a stroke end and a
        // writing end and pairs stays 1024, so the final pair ends the writing.
        if (i == kMaxInputPairs - 1) {
            strokes[kMaxInputPairs * 2 - 4] = HWR_MARK_X;
            strokes[kMaxInputPairs * 2 - 3] = HWR_STROKE_END_Y;
            strokes[kMaxInputPairs * 2 - 2] = HWR_MARK_X;
            strokes[kMaxInputPairs * 2 - 1] = HWR_WRITING_END_Y;
        }
    }

    // The pool's fill level is saved here and restored below, which releases all scratch taken
    // during this call, including that taken by the classifiers.
    const uint32_t poolMark = st.pool.used;
    CandidateList l;
    {
        // Folded needs one extra pair for the terminator that Fold appends.
        ScratchArray<int16_t> folded(st.pool, 2 * (kMaxInputPairs + 1));
        ScratchArray<int16_t> turned(st.pool, 2 * kMaxInputPairs);
        // If either scratch array cannot be had, L stays empty and Output writes only the 0
        // terminator.
        if (folded && turned) {
            Fold(strokes, pairs, folded.get());
            bool ok = ClassifyOnce(st, folded.get(), &l);
            // Rotated passes run only when the calibration table exists. Each one rotates the
            // original strokes, not the previous rotation, and reuses the folded buffer.
            if (ok && st.tables[0] && st.params.rotations > 0) {
                for (int r = 0; r < st.params.rotations && ok; ++r) {
                    CandidateList lr;
                    // The first `rotations` table entries are used: 2 gives +/-45, 4 adds +/-90,
                    // and 7 uses them all.
                    Rotate(strokes, pairs, kRotations[r], turned.get());
                    Fold(turned.get(), pairs, folded.get());
                    ok = ClassifyOnce(st, folded.get(), &lr);
                    if (ok)
                        MergeInto(&l, lr);
                }
            }
            // A failure in any pass, rotated or not, drops every candidate.
            if (!ok)
                l.count = 0;
        }
    }
    st.pool.used = poolMark;
    return Output(st, l, codes, scores, secondary);
}

// The state lives in the caller's memory, so there is nothing to release.
int CharEngineEnd(void *handle) {
    return 1;
}
