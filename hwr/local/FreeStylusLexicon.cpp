/*
 * Finds the list's words that the network's per-frame output reads best, using a CTC prefix beam
 * search over the word trie. Each frame, every kept prefix either stays (by a blank or a repeat of
 * its last letter) or grows by a trie child. Prefixes that reach the same node are merged by
 * adding their probabilities. Prefixes are ranked by their total log-probability less the weighted
 * cost of the cheapest word below them, and the best `beam` are kept. At the end, only prefixes
 * that form whole words are scored and returned.
 */
#include "FreeStylusLexicon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "hwrbase/LogProb.h"

namespace hwrlocal {

namespace {

using hwrbase::LogAdd;
// Log of zero: it marks a path that has no probability.
constexpr double kNone = hwrbase::kLogZero;
// A letter less likely than this in a frame (about 1 in 3,000) starts no prefix there: the
// network's output is peaked, and such a step adds nothing a beam would keep.
constexpr float kLeast = -8.0f;

// 'a' gives label 1 and 'z' gives 26. Any other letter, such as an apostrophe, gives label 0.
int LabelOf(uint8_t letter) {
    return letter >= 'a' && letter <= 'z' ? 1 + (letter - 'a') : 0;
}

// A prefix is named by its trie node, since each node has one spelling from the root. The
// probability is split into blank and non-blank endings so that repeated letters collapse the CTC
// way.
struct Prefix {
    uint32_t node;
    int label;        // of its last letter (-1: the empty prefix)
    double blank;     // log-probability of the frames so far with the prefix, ending in a blank
    double nonBlank;  // ... ending in its last letter
    double rank;
    std::string text;
    double Total() const { return LogAdd(blank, nonBlank); }
};

}  // namespace

void LexiconSearch(const NetOutputScore &net, const fweng::WordLibraryView &words, int beam,
                   double wordWeight, int count, std::vector<LexiconWord> *out) {
    out->clear();
    const int T = net.frames();
    if (T == 0 || words.wordCount == 0 || beam < 1 || count < 1)
        return;
    try {
        // The search starts with the empty prefix at the root. It has blank log-probability 0
        // (certain) and no non-blank path.
        std::vector<Prefix> current{Prefix{0, -1, 0.0, kNone, 0.0, std::string()}}, next;
        for (int t = 0; t < T; ++t) {
            const float *lp = net.LogProbabilities(t);
            next.clear();
            // Every prefix stays (a blank, or its last letter again) ...
            for (const Prefix &p : current) {
                Prefix q = p;
                q.blank = p.Total() + lp[NetOutputScore::kBlank];
                // Repeating the last letter keeps the prefix unchanged. The empty prefix has no
                // last letter, so it stays only through blanks.
                q.nonBlank = p.label >= 0 ? p.nonBlank + lp[p.label] : kNone;
                next.push_back(std::move(q));
            }
            // ... or grows by a letter of the trie below it.
            const size_t stayed = next.size();
            // Growth reads only `current`, the previous frame, so a prefix made in this frame does
            // not grow again in the same frame.
            for (size_t i = 0; i < current.size(); ++i) {
                const Prefix &p = current[i];
                const fweng::WordNode node = fweng::ReadWordNode(words, p.node);
                for (uint32_t c = 0; c < node.childCount; ++c) {
                    const uint32_t index = node.firstChild + c;
                    const fweng::WordNode child = fweng::ReadWordNode(words, index);
                    const int label = LabelOf(child.letter);
                    if (lp[label] < kLeast)
                        continue;
                    // The same letter twice needs a blank between.
                    const double from = label == p.label ? p.blank : p.Total();
                    if (from == kNone)
                        continue;
                    const double add = from + lp[label];
                    Prefix *to = nullptr;
                    // If the grown prefix is already in `next`, because it stayed or another step
                    // made it, its probability is added rather than kept twice.
                    for (size_t k = 0; k < stayed && !to; ++k)
                        if (next[k].node == index)
                            to = &next[k];
                    for (size_t k = stayed; k < next.size() && !to; ++k)
                        if (next[k].node == index)
                            to = &next[k];
                    if (to) {
                        to->nonBlank = LogAdd(to->nonBlank, add);
                        continue;
                    }
                    next.push_back(Prefix{index, label, kNone, add, 0.0, p.text});
                    next.back().text.push_back(static_cast<char>(child.letter));
                }
            }
            for (Prefix &p : next) {
                const fweng::WordNode node = fweng::ReadWordNode(words, p.node);
                // Penalising by the cheapest word below drops prefixes that lead only to rare
                // words. For example, a total of −5 with bestBelow 3000 and weight 0.25 gives a
                // rank of −5.75.
                p.rank = p.Total() - wordWeight * node.bestBelow / 1000.0;
            }
            // Keeps the `beam` highest ranks; the order of the rest is not kept.
            const size_t keep = std::min(next.size(), static_cast<size_t>(beam));
            std::partial_sort(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(keep),
                              next.end(),
                              [](const Prefix &a, const Prefix &b) { return a.rank > b.rank; });
            next.resize(keep);
            current.swap(next);
        }
        struct Found {
            double score;
            size_t index;
            uint8_t form;
        };
        std::vector<Found> found;
        // A prefix that ends in the middle of a word at the last frame is dropped here.
        for (size_t i = 0; i < current.size(); ++i) {
            const fweng::WordNode node = fweng::ReadWordNode(words, current[i].node);
            if (node.form != fweng::kFormNone)
                found.push_back(
                    Found{-current[i].Total() + wordWeight * node.cost / 1000.0, i, node.form});
        }
        std::sort(found.begin(), found.end(),
                  [](const Found &a, const Found &b) { return a.score < b.score; });
        for (size_t i = 0; i < found.size() && static_cast<int>(i) < count; ++i) {
            const Prefix &p = current[found[i].index];
            out->push_back(LexiconWord{std::vector<uint16_t>(p.text.begin(), p.text.end()),
                                       found[i].form, -p.Total()});
        }
    } catch (const std::bad_alloc &) {
        // If memory runs out, the result is empty rather than partial.
        out->clear();
    }
}

}  // namespace hwrlocal
