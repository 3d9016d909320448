#include "V7WordPasses.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "CollapseLabels.h"
#include "LexiconSearch.h"
#include "NetworkDescription.h"
#include "WidthPairs.h"

namespace v7 {

namespace {

// Runs the word pass of one slot on word searcher `searcher` (0 or 1).
void RunWordPass(iWFS_Session *s, int searcher, WordPassMemo &w) {
    v7::LatticeSearch *search = searcher == 0 ? s->wordSearch : s->wordSearch2;
    s->wordInput[searcher] = &w;
    w.found = search->Run(w.inputLength, 0) != 0;
    w.score = 0;
    w.textLength = w.found ? search->PathText(0, true, s->wideText, !s->wideText, w.text,
                                              v7::NBestList::kMaxText, &w.score, nullptr)
                           : 0;
}

// Runs the word passes of slots first, first + 2, ... on word searcher `searcher` (0 or 1).
void RunWordPasses(iWFS_Session *s, int searcher, int first) {
    for (int i = first; i < s->wordPassCount; i += 2)
        RunWordPass(s, searcher, s->wordPasses[i]);
}

}  // namespace

// The word pass slot of the collapsed string in s->collapsed (m characters): the slot of an
// earlier path of this recognition with the same string and costs, or a new one, to be run.
int WordPassSlot(iWFS_Session *s, int m) {
    for (int i = 0; i < s->wordPassCount; ++i) {
        const WordPassMemo &w = s->wordPasses[i];
        if (w.inputLength == m && std::equal(w.chars, w.chars + m, s->collapsed) &&
            std::equal(w.costs, w.costs + m, s->collapsedCosts))
            return i;
    }
    // One slot per path of the beam: never full.
    WordPassMemo &w = s->wordPasses[s->wordPassCount];
    w.inputLength = m;
    std::copy(s->collapsed, s->collapsed + m, w.chars);
    std::copy(s->collapsedCosts, s->collapsedCosts + m, w.costs);
    return s->wordPassCount++;
}

// The word pass keeps a few paths, and a string the word list cannot cover (a word it lacks, a
// misread letter in a long line) can lead every one of them into a dead end. When that befalls
// every string of the beam, they are read again with unknown words allowed to end anywhere,
// which always gives a path unless the session's own limits and lists refuse the string.
// Only then: an unknown word costs less than a rare word split into known ones, and a string
// read so would outrank better readings of the same writing. False when the searcher refuses
// the configuration.
bool RetryWithUnknownWords(iWFS_Session *s) {
    for (int i = 0; i < s->wordPassCount; ++i)
        if (s->wordPasses[i].found)
            return true;
    if (!s->wordConfig.wordModel)
        return true;
    v7::LatticeSearchConfig open = s->wordConfig;
    open.openVocabulary = true;
    if (!s->wordSearch->Update(open))
        return false;
    for (int i = 0; i < s->wordPassCount; ++i)
        if (!s->wordPasses[i].found)
            RunWordPass(s, 0, s->wordPasses[i]);
    return s->wordSearch->Update(s->wordConfig);
}

// Every kept word pass, half of them on the second thread when there are several: the two
// searchers are configured alike, so which one runs a string does not matter.
void RunAllWordPasses(iWFS_Session *s) {
    if (s->wordPassCount < 2 || !(s->helper.started() || s->helper.Start())) {
        RunWordPasses(s, 0, 0);
        RunWordPasses(s, 0, 1);
        return;
    }
    s->helper.Offer(
        [](void *context) { RunWordPasses(static_cast<iWFS_Session *>(context), 1, 1); }, s);
    RunWordPasses(s, 0, 0);
    if (!s->helper.Finish())
        RunWordPasses(s, 0, 1);
}

namespace {

// The word model's unigram cost of a text as the word pass reads it, word by word; a word the
// list lacks costs what the word pass charges an unknown word. False when it cannot be scored.
bool UnigramCost(const iWFS_Session *s, const uint16_t *text, int n, uint32_t *cost) {
    const v7::LatticeSearchConfig &c = s->wordConfig;
    *cost = 0;
    for (int i = 0; i < n;) {
        while (i < n && text[i] == ' ')
            ++i;
        int end = i;
        while (end < n && text[end] != ' ')
            ++end;
        if (end == i)
            break;
        const uint32_t token = c.wordModel->Token(text + i, end - i);
        uint32_t w = 0;
        if (!c.wordModel->Cost(nullptr, 0, token, &w))
            return false;
        if (token == v7::kUnknownWord)
            w += c.unknownWordCost + c.unknownCharCost * static_cast<uint32_t>(end - i);
        *cost += w;
        i = end;
    }
    return true;
}

// How much a unigram cost unit (ten a nat) weighs against a nat of the frames' probability:
// tuned on the first training faces' dictionary words (V7-TRAINING.md).
constexpr double kLexiconUnigramWeight = 0.03;
// A word up to this many nats behind the first result is searched for as a second one.
constexpr double kLexiconSecondMargin = 3;


// A text read over frames as AddLexiconReading compares readings: its letters over every
// alignment, and its words' unigram costs. Infinity when it cannot be scored.
double ReadingCost(const iWFS_Session *s, const float *prob, int frames, const uint16_t *text,
                   int n) {
    uint32_t unigram = 0;
    if (!UnigramCost(s, text, n, &unigram))
        return std::numeric_limits<double>::infinity();
    return v7::AlignmentCost(prob, frames, text, n, s->lexiconWork) +
           kLexiconUnigramWeight * unigram;
}

// The dictionary word that segment k's frames spell for less than `bound`, appended to `out`.
bool AppendSegmentWord(const iWFS_Session *s, int k, double bound, uint16_t *out, int *length,
                       double *cost) {
    const int frames = s->lexiconStarts[k + 1] - s->lexiconStarts[k];
    if (frames > kLexiconMaxFrames)
        return false;
    const v7::LatticeSearchConfig &c = s->wordConfig;
    const v7::LexiconWord best = v7::BestLexiconWord(
        s->lexiconProb + static_cast<size_t>(s->lexiconStarts[k]) * v7::kOutputSize, frames,
        *c.wordModel, s->allowed, s->minChars, kLexiconUnigramWeight, bound, s->lexiconWork);
    if (!best.found)
        return false;
    int n = 0;
    const uint16_t *word = c.wordModel->words().Word(best.index, &n);
    std::memcpy(out + *length, word, sizeof(uint16_t) * static_cast<size_t>(n));
    *length += n;
    *cost = best.cost;
    return true;
}

}  // namespace

void KeepSegmentOutput(iWFS_Session *s) {
    int frames = 0;
    const float *prob = v7::OutputProbabilities(s->network, &frames);
    const int k = s->lexiconSegments;
    if (k < 0)
        return;
    const int at = s->lexiconStarts[k];
    if (!prob || k == kLexiconMaxSegments || frames > kLexiconLineFrames - at) {
        s->lexiconSegments = -1;
        return;
    }
    std::memcpy(s->lexiconProb + static_cast<size_t>(at) * v7::kOutputSize, prob,
                sizeof(float) * static_cast<size_t>(frames) * v7::kOutputSize);
    s->lexiconStarts[k + 1] = at + frames;
    s->lexiconSegments = k + 1;
}

bool AddLexiconReading(iWFS_Session *s) {
    const v7::LatticeSearchConfig &c = s->wordConfig;
    const int segments = s->lexiconSegments;
    if (!s->lexiconPass || !c.wordModel || c.wordModel->words().empty() || segments <= 0 ||
        s->maxChars < v7::kLexiconMaxLength || c.allowedWords || c.excludedWords ||
        c.requiredList || c.forbiddenList || s->nbest.count() == 0)
        return true;
    int topLength = 0;
    const uint16_t *top = s->nbest.Text(0, &topLength);
    if (topLength > kMaxResultChars)
        return true;
    uint16_t narrow[kMaxResultChars];
    for (int i = 0; i < topLength; ++i)
        narrow[i] = v7::ToNarrow(top[i]);
    const float *prob = s->lexiconProb;
    const int frames = s->lexiconStarts[segments];
    const double topCost = ReadingCost(s, prob, frames, narrow, topLength);
    if (!(topCost < std::numeric_limits<double>::infinity()))
        return true;

    // The candidate: a word of the list for a writing of one segment, whatever words the first
    // result cut it into; or the first result with the words of the segments that a word of the
    // list beats replaced.
    // Each segment's word may grow to the longest word searched.
    uint16_t text[kMaxResultChars + kLexiconMaxSegments * v7::kLexiconMaxLength];
    int length = 0;
    double cost = 0;
    if (segments == 1) {
        // A word somewhat behind the first result still makes a good second one; far behind, as
        // any single word is for a line, it is not worth the search.
        if (!AppendSegmentWord(s, 0, topCost + kLexiconSecondMargin, text, &length, &cost))
            return true;
    } else {
        // Only a line read as one word a segment: which words of another reading belong to
        // which segment, the result does not say.
        int starts[kLexiconMaxSegments + 1], words = 0;
        for (int i = 0; i < topLength; ++i)
            if (narrow[i] != ' ' && (i == 0 || narrow[i - 1] == ' ')) {
                if (words == segments)
                    return true;
                starts[words++] = i;
            }
        if (words != segments)
            return true;
        starts[words] = topLength + 1;
        bool changed = false;
        for (int k = 0; k < segments; ++k) {
            if (k > 0)
                text[length++] = ' ';
            const uint16_t *word = narrow + starts[k];
            int n = starts[k + 1] - starts[k] - 1;
            while (n > 0 && word[n - 1] == ' ')
                --n;
            const int from = s->lexiconStarts[k];
            const double own =
                ReadingCost(s, prob + static_cast<size_t>(from) * v7::kOutputSize,
                            s->lexiconStarts[k + 1] - from, word, n);
            double better = 0;
            if (own < std::numeric_limits<double>::infinity() &&
                AppendSegmentWord(s, k, own, text, &length, &better)) {
                changed = true;
                continue;
            }
            std::memcpy(text + length, word, sizeof(uint16_t) * static_cast<size_t>(n));
            length += n;
        }
        if (!changed || length > kMaxResultChars)
            return true;
        cost = ReadingCost(s, prob, frames, text, length);
    }
    if (s->wideText)
        for (int i = 0; i < length; ++i)
            text[i] = v7::ToWide(text[i]);
    const uint32_t first = s->nbest.Score(0);
    const uint32_t score = cost < topCost ? (first > 0 ? first - 1 : 0) : first + 1;
    return s->nbest.Add(text, length, score);
}

// Keeps the likeliest allowed letter of the network's last run in the session.
void NoteLikeliestLetter(iWFS_Session *s) {
    int frames = 0;
    const float *p = v7::OutputProbabilities(s->network, &frames);
    for (int t = 0; p && t < frames; ++t, p += v7::kOutputSize)
        for (int k = 0; k < v7::kOutputSize; ++k) {
            const char first = v7::LabelText(k)[0];
            if (k == v7::kBlankIndex || first == '*' || !s->allowed[static_cast<uint8_t>(first)])
                continue;
            if (p[k] > s->likeliestLetterProbability) {
                s->likeliestLetterProbability = p[k];
                s->likeliestLetter = static_cast<uint8_t>(first);
            }
        }
}

// When no path gave a result (every path of the character beam is blanks alone, or the
// session's limits refuse every string, as a single-character session does a writing read as
// two), the writing still holds ink: its answer is the one letter the network found likeliest
// anywhere in it, unless the session's limits or lists would refuse a single letter too.
bool AddLikeliestLetter(iWFS_Session *s) {
    const v7::LatticeSearchConfig &c = s->wordConfig;
    if (!s->likeliestLetter || s->minChars > 1 || c.allowedWords || c.excludedWords ||
        c.requiredList || c.forbiddenList)
        return true;
    uint16_t text = s->wideText ? v7::ToWide(s->likeliestLetter) : s->likeliestLetter;
    const auto cost = static_cast<uint32_t>((1.0 - s->likeliestLetterProbability) * 65535.0);
    return s->nbest.Add(&text, 1, cost);
}

}  // namespace v7
