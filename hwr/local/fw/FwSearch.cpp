// The search for the best readings: a beam over the boundaries between pieces. A hypothesis at
// a boundary is a reading of the pieces before it; a segment ending at a later boundary extends
// it by one of the character engine's candidates for that segment, at the cost of the
// character's score, the segment's geometry, the language model and one character's insertion.
// Hypotheses that read the same text merge (the cheaper stays), so the readings at the end are
// distinct.
//
// English words: the hypotheses also walk the word list's trie, letter by letter (either case),
// and rank by their cost plus the cheapest word still reachable; at the end the words reached
// compete with strings outside the list, read with the letter bigrams at an extra cost. The
// word mode then sets the case.
#include <algorithm>

#include "FwSteps.h"

namespace fweng {

namespace {

constexpr uint32_t kHashStart = 2166136261u;

uint32_t Extend(uint32_t hash, uint32_t value) {
    return (hash ^ value) * 16777619u;
}

bool IsUpper(uint16_t c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(uint16_t c) {
    return c >= 'a' && c <= 'z';
}
uint16_t ToLower(uint16_t c) {
    return IsUpper(c) ? static_cast<uint16_t>(c + 32) : c;
}
uint16_t ToUpper(uint16_t c) {
    return IsLower(c) ? static_cast<uint16_t>(c - 32) : c;
}

// Puts `h` into the beam of a boundary: merges with a hypothesis of the same text, else takes a
// free place or the place of the worst one if it is better.
void Offer(Hyp *beam, int32_t *count, int32_t limit, const Hyp &h) {
    int32_t worst = -1;
    for (int32_t i = 0; i < *count; ++i) {
        if (beam[i].hash == h.hash) {
            if (h.rank < beam[i].rank)
                beam[i] = h;
            return;
        }
        if (worst < 0 || beam[i].rank > beam[worst].rank)
            worst = i;
    }
    if (*count < limit) {
        beam[(*count)++] = h;
        return;
    }
    if (h.rank < beam[worst].rank)
        beam[worst] = h;
}

int32_t Weighted(int64_t cost, int32_t weight) {
    return static_cast<int32_t>(cost * weight / 1000);
}

// Reads the text of the hypothesis at (boundary, index) back to the start.
void Backtrack(const qFW_Session &s, int32_t boundary, int32_t index, Reading *r) {
    uint16_t text[kMaxResultChars], values[kMaxResultChars];
    int32_t n = 0;
    while (boundary > 0 && n < kMaxResultChars) {
        const Hyp &h = s.beams[boundary][index];
        text[n] = h.code;
        values[n] = static_cast<uint16_t>(h.stroke);
        ++n;
        boundary = h.from;
        index = h.fromIndex;
    }
    r->length = n;
    for (int32_t i = 0; i < n; ++i) {
        r->text[i] = text[n - 1 - i];
        r->values[i] = values[n - 1 - i];
    }
}

// The beam over the boundaries with the character bigrams; `beamWidth` hypotheses a boundary.
void CharacterSearch(qFW_Session &s, int32_t beamWidth, int32_t extra) {
    const int32_t n = s.ink.pieceCount;
    const int32_t *w = s.lib.weights;
    s.beams[0][0] = Hyp{0, 0, kHashStart, -1, 0, 0, 0, 0, 0};
    s.beamCount[0] = 1;
    for (int32_t e = 1; e <= n; ++e) {
        s.beamCount[e] = 0;
        for (int32_t k = 0; k < s.segmentCount[e]; ++k) {
            const Segment &seg = s.segments[e][k];
            const CacheSlot &slot = s.cache[seg.slot];
            for (int32_t hi = 0; hi < s.beamCount[seg.start]; ++hi) {
                const Hyp &h = s.beams[seg.start][hi];
                for (int32_t c = 0; c < slot.count; ++c) {
                    const uint16_t code = slot.codes[c];
                    const int64_t cost = int64_t{h.cost} + seg.geometry +
                                         CharCost(s, slot.scores[c]) + w[kWeightInsertion] +
                                         Weighted(BigramCost(s.lib, h.code, code), w[kWeightLanguage]);
                    Hyp next{static_cast<int32_t>(cost), static_cast<int32_t>(cost),
                             Extend(h.hash, code), seg.start, hi, 0, code, 0, seg.stroke};
                    Offer(s.beams[e], &s.beamCount[e], beamWidth, next);
                }
            }
        }
    }
    Hyp *end = s.beams[n];
    int32_t order[kBeam];
    for (int32_t i = 0; i < s.beamCount[n]; ++i)
        order[i] = i;
    std::sort(order, order + s.beamCount[n],
              [end](int32_t a, int32_t b) { return end[a].cost < end[b].cost; });
    for (int32_t i = 0; i < s.beamCount[n] && i < s.maxResults; ++i) {
        Reading &r = s.readings[s.readingCount++];
        Backtrack(s, n, order[i], &r);
        r.cost = end[order[i]].cost + extra;
    }
}

// Lower-case and upper-case costs of each letter among a segment's candidates.
struct LetterCosts {
    int32_t lower[26], upper[26];
    bool any[26];
};

void CostsOf(const qFW_Session &s, const CacheSlot &slot, LetterCosts *l) {
    const int32_t missing = s.lib.weights[kWeightCharMissing];
    for (int i = 0; i < 26; ++i) {
        l->lower[i] = l->upper[i] = INT32_MAX;
        l->any[i] = false;
    }
    for (int32_t c = 0; c < slot.count; ++c) {
        const uint16_t code = slot.codes[c];
        if (!IsLower(code) && !IsUpper(code))
            continue;
        const int i = ToLower(code) - 'a';
        int32_t &to = IsUpper(code) ? l->upper[i] : l->lower[i];
        to = std::min(to, CharCost(s, slot.scores[c]));
        l->any[i] = true;
    }
    for (int i = 0; i < 26; ++i) {
        if (!l->any[i])
            continue;
        // A case the engine did not list costs a little more than the one it did.
        if (l->lower[i] == INT32_MAX)
            l->lower[i] = l->upper[i] + missing;
        if (l->upper[i] == INT32_MAX)
            l->upper[i] = l->lower[i] + missing;
    }
}

void WordSearch(qFW_Session &s) {
    const int32_t n = s.ink.pieceCount;
    const int32_t *w = s.lib.weights;
    const WordNode root = ReadWordNode(s.words, 0);
    s.beams[0][0] = Hyp{0, Weighted(root.bestBelow, w[kWeightWordScale]), kHashStart, -1, 0, 0, 0,
                        0, 0};
    s.beamCount[0] = 1;
    for (int32_t e = 1; e <= n; ++e) {
        s.beamCount[e] = 0;
        for (int32_t k = 0; k < s.segmentCount[e]; ++k) {
            const Segment &seg = s.segments[e][k];
            LetterCosts letters;
            CostsOf(s, s.cache[seg.slot], &letters);
            for (int32_t hi = 0; hi < s.beamCount[seg.start]; ++hi) {
                const Hyp &h = s.beams[seg.start][hi];
                const WordNode node = ReadWordNode(s.words, static_cast<uint32_t>(h.node));
                for (int i = 0; i < 26; ++i) {
                    uint32_t child = 0;
                    if (!letters.any[i] ||
                        !WordChild(s.words, node, static_cast<uint8_t>('a' + i), &child))
                        continue;
                    const int32_t best = std::min(letters.lower[i], letters.upper[i]);
                    const int64_t cost =
                        int64_t{h.cost} + seg.geometry + best + w[kWeightInsertion];
                    const WordNode c = ReadWordNode(s.words, child);
                    const uint16_t upper =
                        letters.upper[i] + w[kWeightCaseCost] < letters.lower[i] ? 1 : 0;
                    Hyp next{static_cast<int32_t>(cost),
                             static_cast<int32_t>(cost + Weighted(c.bestBelow, w[kWeightWordScale])),
                             child,
                             seg.start,
                             hi,
                             static_cast<int32_t>(child),
                             static_cast<uint16_t>(upper ? 'A' + i : 'a' + i),
                             upper,
                             seg.stroke};
                    Offer(s.beams[e], &s.beamCount[e], kBeam, next);
                }
            }
        }
    }
    struct Ending {
        int32_t cost, index;
    } ends[kBeam];
    int32_t count = 0;
    for (int32_t i = 0; i < s.beamCount[n]; ++i) {
        const WordNode node = ReadWordNode(s.words, static_cast<uint32_t>(s.beams[n][i].node));
        if (node.form != kFormNone)
            ends[count++] = Ending{s.beams[n][i].cost + Weighted(node.cost, w[kWeightWordScale]), i};
    }
    std::sort(ends, ends + count, [](const Ending &a, const Ending &b) { return a.cost < b.cost; });
    for (int32_t i = 0; i < count && i < s.maxResults; ++i) {
        Reading &r = s.readings[s.readingCount++];
        Backtrack(s, n, ends[i].index, &r);
        r.cost = ends[i].cost;
        const uint8_t form = ReadWordNode(s.words, static_cast<uint32_t>(s.beams[n][ends[i].index].node)).form;
        // Mixed case: the word as the list spells it, capitalised when its first letter looked
        // upper case, in capitals when every letter did. (The letters carry the shapes' case.)
        bool allUpper = r.length > 0;
        for (int32_t k = 0; k < r.length; ++k)
            allUpper = allUpper && IsUpper(r.text[k]);
        const bool firstUpper = r.length > 0 && IsUpper(r.text[0]);
        for (int32_t k = 0; k < r.length; ++k) {
            uint16_t c = ToLower(r.text[k]);
            if (form == kFormCapitals || allUpper || (k == 0 && (form == kFormInitial || firstUpper)))
                c = ToUpper(c);
            r.text[k] = c;
        }
    }
}

// The word mode's case for every reading of an English search.
void ApplyWordMode(qFW_Session &s) {
    for (int32_t i = 0; i < s.readingCount; ++i) {
        Reading &r = s.readings[i];
        for (int32_t k = 0; k < r.length; ++k) {
            switch (s.params.wordMode) {
                case 1:
                    r.text[k] = ToUpper(r.text[k]);
                    break;
                case 2:
                    r.text[k] = ToLower(r.text[k]);
                    break;
                case 3:
                    r.text[k] = k == 0 ? ToUpper(r.text[k]) : ToLower(r.text[k]);
                    break;
                default:
                    break;
            }
        }
    }
}

bool SameText(const Reading &a, const Reading &b) {
    return a.length == b.length && std::equal(a.text, a.text + a.length, b.text);
}

// Sorts the readings by cost and drops repeated texts.
void Tidy(qFW_Session &s) {
    std::stable_sort(s.readings, s.readings + s.readingCount,
                     [](const Reading &a, const Reading &b) { return a.cost < b.cost; });
    int32_t kept = 0;
    for (int32_t i = 0; i < s.readingCount; ++i) {
        bool repeated = s.readings[i].length == 0;
        for (int32_t k = 0; k < kept && !repeated; ++k)
            repeated = SameText(s.readings[k], s.readings[i]);
        if (!repeated) {
            if (kept != i)
                s.readings[kept] = s.readings[i];
            ++kept;
        }
    }
    s.readingCount = std::min(kept, s.maxResults);
}

}  // namespace

void SearchReadings(qFW_Session &s) {
    s.readingCount = 0;
    if (s.ink.pieceCount == 0)
        return;
    if (s.params.language == 1) {
        WordSearch(s);
        CharacterSearch(s, kBeam / 2, s.lib.weights[kWeightWordOov]);
        ApplyWordMode(s);
    } else {
        CharacterSearch(s, kBeam / 2, 0);
    }
    Tidy(s);
}

}  // namespace fweng
