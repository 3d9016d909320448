#include "LexiconSearch.h"

#include <cmath>
#include <limits>

#include "NetworkDescription.h"

namespace v7 {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The probabilities of one prefix at every frame: ending in its last letter (emitting) or in
// blanks after it.
struct Column {
    double *letter;
    double *blank;
};

// Extends the prefix of `from` (`empty` for the empty prefix; `last` its last label, -1 when
// any label may follow without a blank) by label `c` into `to`. Returns the probability that
// the frames begin with the new prefix and `rest[t + 1]` bounds what the frames after its
// first frame t may spell (null: anything): no extension of it can be likelier.
double Extend(const float *prob, int frames, const Column &from, bool empty, int last, int c,
              const Column &to, const double *rest = nullptr) {
    double reach = 0;
    for (int t = 0; t < frames; ++t) {
        // Where the new letter may begin at frame t: after blanks of the prefix, or after its
        // last letter itself unless that is the same label (a doubled letter needs a blank).
        const double before =
            t == 0 ? (empty ? 1.0 : 0.0)
                   : (last == c ? from.blank[t - 1] : from.blank[t - 1] + from.letter[t - 1]);
        const double p = prob[static_cast<size_t>(t) * kOutputSize + c];
        reach += p * before * (rest ? rest[t + 1] : 1.0);
        to.letter[t] = p * ((t ? to.letter[t - 1] : 0.0) + before);
        to.blank[t] = prob[static_cast<size_t>(t) * kOutputSize + kBlankIndex] *
                      (t ? to.blank[t - 1] + to.letter[t - 1] : 0.0);
    }
    return reach;
}

Column ColumnAt(double *work, int frames, int depth) {
    double *at = work + static_cast<size_t>(2 * depth) * static_cast<size_t>(frames);
    return {at, at + frames};
}

// The empty prefix: nothing but blanks so far.
void Start(const float *prob, int frames, const Column &col) {
    double p = 1;
    for (int t = 0; t < frames; ++t) {
        p *= prob[static_cast<size_t>(t) * kOutputSize + kBlankIndex];
        col.letter[t] = 0;
        col.blank[t] = p;
    }
}

// What frames t.. may spell with at most k more letters, at most: rest(k)[t] is the mass of every
// labelling of those frames whose letters (any labels but the blank, a run of them counted as
// one letter or as several) start at most k times, given that frame t - 1 held a letter. A word
// that must still fit all its letters into the frames cannot be likelier.
struct RestTable {
    double *inLetter;  // (kLexiconMaxLength + 1) rows of frames + 1
    double *afterBlank;
    int frames;
    const double *Row(int k) const { return inLetter + static_cast<size_t>(k) * (frames + 1); }
};

RestTable MakeRestTable(const float *prob, int frames, double *work) {
    const size_t row = static_cast<size_t>(frames) + 1;
    RestTable r{work, work + (kLexiconMaxLength + 1) * row, frames};
    for (int k = 0; k <= kLexiconMaxLength; ++k) {
        double *c = r.inLetter + k * row, *a = r.afterBlank + k * row;
        const double *c1 = k ? c - row : nullptr;
        c[frames] = a[frames] = 1;
        for (int t = frames - 1; t >= 0; --t) {
            const double blank = prob[static_cast<size_t>(t) * kOutputSize + kBlankIndex];
            const double letter = 1 - blank;
            a[t] = blank * a[t + 1] + (k ? letter * c1[t + 1] : 0.0);
            c[t] = blank * a[t + 1] + letter * (c[t + 1] + (k ? c1[t + 1] : 0.0));
            if (c[t] > 1)
                c[t] = 1;
            if (a[t] > 1)
                a[t] = 1;
        }
    }
    return r;
}

double CostOf(double probability) {
    return probability > 0 ? -std::log(probability) : kInfinity;
}

struct Walk {
    const float *prob;
    int frames;
    const WordModel &model;
    const uint8_t *allowed;
    int minLength;
    double weight;
    double *work;
    double bound;
    RestTable rest;
    uint64_t spent = 0;  // frames of prefix columns computed
    uint16_t prefix[kLexiconMaxLength];
    LexiconWord best;

    double BestCost() const { return best.found ? best.cost : bound; }

    // The words [lo, hi) of the list share the prefix of length `depth`, whose column is at
    // that depth of the work memory.
    void Children(uint32_t lo, uint32_t hi, int depth, int last) {
        if (depth == kLexiconMaxLength || spent > kLexiconBudget)
            return;
        const WordList &list = model.words();
        const Column from = ColumnAt(work, frames, depth), to = ColumnAt(work, frames, depth + 1);
        uint32_t i = lo;
        while (i < hi) {
            int n = 0;
            const uint16_t *w = list.Word(i, &n);
            if (n <= depth) {  // the prefix itself, first of its range
                ++i;
                continue;
            }
            const uint16_t ch = w[depth];
            prefix[depth] = ch;
            uint32_t glo = 0, ghi = 0;
            list.PrefixRange(prefix, depth + 1, &glo, &ghi);
            i = ghi > i ? ghi : i + 1;
            const int c = LexiconLabel(ch);
            if (c < 0 || !allowed[ch])
                continue;
            uint32_t below = 0;
            if (!model.CompletionCost(nullptr, 0, glo, ghi, &below))
                continue;
            if ((spent += static_cast<uint64_t>(frames)) > kLexiconBudget)
                return;
            const double reach = Extend(prob, frames, from, depth == 0, last, c, to,
                                        rest.Row(kLexiconMaxLength - depth - 1));
            if (CostOf(reach) + weight * below >= BestCost())
                continue;
            int m = 0;
            list.Word(glo, &m);
            uint32_t unigram = 0;
            if (m == depth + 1 && depth + 1 >= minLength &&
                model.Cost(nullptr, 0, kFirstWordToken + glo, &unigram)) {
                const double cost =
                    CostOf(to.letter[frames - 1] + to.blank[frames - 1]) + weight * unigram;
                if (cost < BestCost())
                    best = {true, glo, cost};
            }
            Children(glo, ghi, depth + 1, c);
        }
    }
};

}  // namespace

size_t LexiconWorkDoubles(int frames) {
    // The prefixes' columns, then the rest table.
    const size_t rows = 2 * (kLexiconMaxLength + 1);
    return frames > 0 ? rows * static_cast<size_t>(frames) + rows * (static_cast<size_t>(frames) + 1)
                      : 0;
}

int LexiconLabel(uint16_t c) {
    if (c >= 'A' && c <= 'Z')
        return 1 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (c - 'a');
    return -1;
}

double AlignmentCost(const float *prob, int frames, const uint16_t *text, int n, double *work) {
    int first = 0;
    while (first < n && text[first] == ' ')
        ++first;
    while (n > first && text[n - 1] == ' ')
        --n;
    if (frames <= 0 || first == n)
        return kInfinity;
    // Columns in turn at the search's first three depths.
    Column cols[3] = {ColumnAt(work, frames, 0), ColumnAt(work, frames, 1),
                      ColumnAt(work, frames, 2)};
    Start(prob, frames, cols[0]);
    int at = 0, last = -1;
    for (int i = first; i < n; ++i) {
        const int next = (at + 1) % 3;
        if (text[i] == ' ') {
            if (text[i - 1] == ' ')
                continue;
            // A gap between words may show as the label "*" or only as blanks: both ways, the
            // letter after it then free to repeat the one before.
            Extend(prob, frames, cols[at], false, last, 0, cols[next]);
            for (int t = 0; t < frames; ++t) {
                cols[next].letter[t] += cols[at].letter[t];
                cols[next].blank[t] += cols[at].blank[t];
            }
            last = -1;
        } else {
            const int c = LexiconLabel(text[i]);
            if (c < 0)
                return kInfinity;
            Extend(prob, frames, cols[at], i == first, last, c, cols[next]);
            last = c;
        }
        at = next;
    }
    return CostOf(cols[at].letter[frames - 1] + cols[at].blank[frames - 1]);
}

LexiconWord BestLexiconWord(const float *prob, int frames, const WordModel &model,
                            const uint8_t *allowed, int minLength, double unigramWeight,
                            double bound, double *work) {
    if (frames <= 0 || model.words().empty())
        return {};
    const size_t columns = 2 * (kLexiconMaxLength + 1) * static_cast<size_t>(frames);
    Walk walk{prob,  frames, model, allowed, minLength, unigramWeight, work, bound,
              MakeRestTable(prob, frames, work + columns), 0, {}, {}};
    Start(prob, frames, ColumnAt(work, frames, 0));
    walk.Children(0, model.words().count(), 0, -1);
    if (walk.spent > kLexiconBudget)
        return {};
    return walk.best;
}

}  // namespace v7
