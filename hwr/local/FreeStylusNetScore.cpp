/*
 * Keeps a writing's network output frame by frame, folded to 28 labels with both cases of a letter
 * summed, and scores texts against it by connectionist temporal classification. Append fills three
 * per-frame arrays in step: log-probabilities, each letter's upper-case share and the frame's
 * stroke. Cost sums every path in log space, while Align backtracks only the best one.
 * FirstStrokes and SetCase use that alignment to read strokes_ or upper_ over the frames each
 * character holds.
 */
#include "FreeStylusNetScore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "hwrbase/LogProb.h"

namespace hwrlocal {

namespace {

constexpr int kBlankFolded = 27;
constexpr int kNetBlank = 53;  // the network's blank, after "*", A..Z and a..z
// Probabilities are raised to this before the logarithm, so a zero becomes about -69 instead of
// minus infinity.
constexpr float kFloor = 1e-30f;
using hwrbase::LogAdd;
constexpr double kNone = hwrbase::kLogZero;

// Case folding: 'c' and 'C' both give 3, and any other character gives 0, the "*" label.
int FoldedLabel(uint16_t c) {
    if (c >= 'a' && c <= 'z')
        return 1 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 1 + (c - 'A');
    return 0;
}

}  // namespace

void NetOutputScore::Clear() {
    logProb_.clear();
    upper_.clear();
    strokes_.clear();
}

bool NetOutputScore::Append(const iWFS_SegmentOutput &output) {
    // A row of any other width, or no frames or no data, is ignored without failure; only a memory
    // shortage returns false.
    if (output.classes != kNetBlank + 1 || output.frames <= 0 || !output.probabilities)
        return true;
    try {
        logProb_.reserve(logProb_.size() + static_cast<size_t>(output.frames) * kFolded);
        for (int t = 0; t < output.frames; ++t) {
            const float *p = output.probabilities + static_cast<size_t>(t) * output.classes;
            float folded[kFolded];
            folded[0] = p[0];
            // "*" is class 0, A..Z are 1..26 and a..z are 27..52, so a letter's folded probability
            // is the sum of its two cases.
            for (int i = 0; i < 26; ++i)
                folded[1 + i] = p[1 + i] + p[27 + i];
            folded[kBlankFolded] = p[kNetBlank];
            // The upper-case share of each letter: 0.3 upper and 0.1 lower give 0.75, and a letter
            // with no probability at all gets 0.5, favouring neither case.
            for (int i = 0; i < 26; ++i)
                upper_.push_back(folded[1 + i] > 0 ? p[1 + i] / folded[1 + i] : 0.5f);
            for (float f : folded)
                logProb_.push_back(std::log(std::max(f, kFloor)));
            strokes_.push_back(output.strokes ? output.strokes[t] : 0);
        }
    } catch (const std::bad_alloc &) {
        // Drops every frame, earlier segments included, because a frame cut off midway would leave
        // the three arrays at different lengths.
        Clear();
        return false;
    }
    return true;
}

void NetOutputScore::Labels(const uint16_t *text, int length, std::vector<int> *labels,
                            std::vector<int> *at) {
    for (int i = 0; i < length; ++i) {
        if (text[i] == ' ')
            continue;
        labels->push_back(FoldedLabel(text[i]));
        if (at)
            at->push_back(i);
    }
}

double NetOutputScore::Cost(const uint16_t *text, int length) const {
    std::vector<int> labels;
    Labels(text, length, &labels, nullptr);
    const int T = frames();
    const int L = static_cast<int>(labels.size());
    if (T == 0 || L == 0)
        return kUnreadable;
    // States: blank, label 0, blank, label 1, ..., blank.
    const int S = 2 * L + 1;
    // Even states are blanks and odd state s reads label s/2; for two labels S is 5: blank, first,
    // blank, second, blank.
    auto label = [&](int s) { return s % 2 == 0 ? kBlankFolded : labels[s / 2]; };
    std::vector<double> alpha(S, kNone), next(S, kNone);
    const float *lp = logProb_.data();
    alpha[0] = lp[kBlankFolded];
    if (S > 1)
        alpha[1] = lp[label(1)];
    for (int t = 1; t < T; ++t) {
        lp = logProb_.data() + static_cast<size_t>(t) * kFolded;
        // Only states from which the rest of the labels still fit can lead anywhere.
        const int lowest = std::max(0, S - 2 * (T - t));
        for (int s = 0; s < S; ++s) {
            if (s < lowest) {
                next[s] = kNone;
                continue;
            }
            double a = alpha[s];
            if (s >= 1)
                a = LogAdd(a, alpha[s - 1]);
            // The blank between two labels may be skipped only when they differ, so a doubled
            // letter such as "ll" needs a blank frame between its two readings.
            if (s >= 2 && s % 2 == 1 && label(s) != label(s - 2))
                a = LogAdd(a, alpha[s - 2]);
            next[s] = a == kNone ? kNone : a + lp[label(s)];
        }
        alpha.swap(next);
    }
    const double total = LogAdd(alpha[S - 1], S > 1 ? alpha[S - 2] : kNone);
    // A total log-probability of -12.5 costs 12.5; anything above kUnreadable is capped at it.
    return total == kNone ? kUnreadable : std::min(-total, kUnreadable);
}

bool NetOutputScore::Align(const std::vector<int> &labels, std::vector<int> *frameLabel) const {
    const int T = frames();
    const int L = static_cast<int>(labels.size());
    if (T == 0 || L == 0)
        return false;
    const int S = 2 * L + 1;
    auto label = [&](int s) { return s % 2 == 0 ? kBlankFolded : labels[s / 2]; };
    // Viterbi over the states of Cost; `from` keeps each step's predecessor.
    std::vector<double> best(S, kNone), next(S, kNone);
    // The step back per frame and state (0 stay, 1 or 2 states) takes a byte each; frame 0's row
    // is never read.
    std::vector<int8_t> from;
    try {
        from.assign(static_cast<size_t>(T) * S, 0);
        frameLabel->assign(T, -1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    best[0] = logProb_[kBlankFolded];
    if (S > 1)
        best[1] = logProb_[label(1)];
    for (int t = 1; t < T; ++t) {
        const float *lp = LogProbabilities(t);
        for (int s = 0; s < S; ++s) {
            double b = best[s];
            int8_t step = 0;
            if (s >= 1 && best[s - 1] > b) {
                b = best[s - 1];
                step = 1;
            }
            if (s >= 2 && s % 2 == 1 && label(s) != label(s - 2) && best[s - 2] > b) {
                b = best[s - 2];
                step = 2;
            }
            next[s] = b == kNone ? kNone : b + lp[label(s)];
            from[static_cast<size_t>(t) * S + s] = step;
        }
        best.swap(next);
    }
    int s = S - 1;
    if (S > 1 && best[S - 2] > best[S - 1])
        s = S - 2;
    if (best[s] == kNone)
        return false;
    for (int t = T - 1; t >= 0; --t) {
        (*frameLabel)[t] = s % 2 == 1 ? s / 2 : -1;
        if (t > 0)
            s -= from[static_cast<size_t>(t) * S + s];
    }
    return true;
}

bool NetOutputScore::FirstStrokes(const uint16_t *text, int length, uint16_t *values) const {
    std::vector<int> labels, at, frameLabel;
    Labels(text, length, &labels, &at);
    if (!Align(labels, &frameLabel))
        return false;
    const int L = static_cast<int>(labels.size());
    // A character's ink runs from the frame after the one where the character before it is
    // last read to the last frame where it is read itself (CTC reads a letter in a frame or two
    // at its end); its first stroke is the earliest stroke of those frames.
    std::vector<int> last(L, 0);
    // A skip never jumps an odd state, so every label is read in at least one frame of a found
    // path, and last is set for each label.
    for (int t = 0; t < frames(); ++t)
        if (frameLabel[t] >= 0)
            last[frameLabel[t]] = t;
    // Label i's frames run from the one after label i-1's last frame to its own last one; with
    // last {3, 7} the first letter covers frames 0..3 and the second 4..7.
    for (int i = 0, from = 0; i < L; from = last[i] + 1, ++i) {
        int32_t first = strokes_[last[i]];
        for (int t = from; t < last[i]; ++t)
            first = std::min(first, strokes_[t]);
        values[at[i]] = static_cast<uint16_t>(first);
    }
    // A space takes the stroke of the next character, and trailing spaces take the last label's.
    // Align fails on a text without labels, so at[L-1] exists here.
    for (int i = length - 1, after = values[at[L - 1]]; i >= 0; --i) {
        if (text[i] == ' ')
            values[i] = static_cast<uint16_t>(after);
        else
            after = values[i];
    }
    return true;
}

void NetOutputScore::SetCase(uint16_t *text, int length) const {
    std::vector<int> labels, at, frameLabel;
    Labels(text, length, &labels, &at);
    if (!Align(labels, &frameLabel))
        return;
    const int L = static_cast<int>(labels.size());
    std::vector<double> upper(L, 0), lower(L, 0);
    for (int t = 0; t < frames(); ++t) {
        const int k = frameLabel[t];
        if (k < 0 || labels[k] == 0)
            continue;
        const float share = upper_[static_cast<size_t>(t) * 26 + labels[k] - 1];
        upper[k] += share;
        lower[k] += 1.0 - share;
    }
    for (int i = 0; i < L; ++i) {
        uint16_t &c = text[at[i]];
        if (labels[i] == 0 || upper[i] + lower[i] == 0)
            continue;
        const uint16_t lowerCase = c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
        // Sums over the frames reading the letter decide: shares 0.6 and 0.3 give upper 0.9
        // against lower 1.1, so lower case wins; a tie also gives lower case.
        c = upper[i] > lower[i] ? static_cast<uint16_t>(lowerCase - 32) : lowerCase;
    }
}

}  // namespace hwrlocal
