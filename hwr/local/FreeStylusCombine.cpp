/*
 * Gathers the word hypotheses of one writing from three sources into one list: lattice readings,
 * the network decoder's readings and the word-list search. Texts that match when ASCII case is
 * ignored share one entry, and each source records its own rank and cost on that entry. The caller
 * adds hypotheses first and then calls Rank. Rank scores every entry, sorts the list best first
 * and gives stroke values to top entries that have none.
 */
#include "FreeStylusCombine.h"

#include <algorithm>
#include <cmath>

namespace hwrlocal {

namespace {

// Only ASCII A–Z change, so other UTF-16 units compare exactly in SameLetters.
uint16_t Lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}
uint16_t Upper(uint16_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 32) : c;
}

// Equal length and equal letters when case is ignored: "Hello" and "hello" match, but "Hello" and
// "Helo" do not.
bool SameLetters(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

}  // namespace

// Walks the trie from root node 0, one lowercased character per step. It fails on any character
// other than a–z or an apostrophe, on a missing child, or on ending at a node that is only a
// prefix. The node's cost is in thousandths, so 2500 gives 2.5 nats.
bool WordListCost(const fweng::WordLibraryView &words, const uint16_t *text, int length,
                  double *cost) {
    if (words.wordCount == 0 || length <= 0)
        return false;
    fweng::WordNode node = fweng::ReadWordNode(words, 0);
    for (int i = 0; i < length; ++i) {
        const uint16_t c = Lower(text[i]);
        if (!((c >= 'a' && c <= 'z') || c == '\''))
            return false;
        uint32_t child = 0;
        if (!fweng::WordChild(words, node, static_cast<uint8_t>(c), &child))
            return false;
        node = fweng::ReadWordNode(words, child);
    }
    if (node.form == fweng::kFormNone)
        return false;
    *cost = node.cost / 1000.0;
    return true;
}

// Every Add method calls Find before appending, so a text matches at most one entry when case is
// ignored.
FsCandidate *FsCandidates::Find(const std::vector<uint16_t> &text) {
    for (FsCandidate &c : list_)
        if (SameLetters(c.text, text))
            return &c;
    return nullptr;
}

void FsCandidates::AddLattice(const uint16_t *text, const uint16_t *values, int length,
                              int32_t cost) {
    if (length <= 0)
        return;
    // The first lattice reading sets the baseline, so the best reading costs 0. With costs 1200
    // and then 3700, the second reading gets latticeCost 2.5.
    if (latticeCount_ == 0)
        bestLattice_ = cost;
    // The rank counts every call, including merged duplicates, so the stored ranks can skip
    // numbers.
    const int rank = latticeCount_++;
    std::vector<uint16_t> t(text, text + length);
    if (FsCandidate *c = Find(t)) {
        // An earlier lattice reading of the same letters keeps its better rank. An entry added by
        // another source gets the lattice's rank, cost and stroke values here.
        if (c->latticeRank < 0) {
            c->latticeRank = rank;
            c->latticeCost = (cost - bestLattice_) / 1000.0;
            c->values.assign(values, values + length);
        }
        return;
    }
    FsCandidate c;
    c.text = std::move(t);
    c.values.assign(values, values + length);
    c.latticeRank = rank;
    c.latticeCost = (cost - bestLattice_) / 1000.0;
    list_.push_back(std::move(c));
}

// Mode 1 gives all capitals, mode 2 all lower case and mode 3 an initial capital only; any other
// mode, such as 0, leaves the case as it is.
static void ApplyWordMode(std::vector<uint16_t> *t, int wordMode) {
    for (size_t k = 0; k < t->size(); ++k) {
        uint16_t &c = (*t)[k];
        if (wordMode == 1)
            c = Upper(c);
        else if (wordMode == 2)
            c = Lower(c);
        else if (wordMode == 3)
            c = k == 0 ? Upper(c) : Lower(c);
    }
}

void FsCandidates::AddLexicon(const NetOutputScore &net, const fweng::WordLibraryView &words,
                              const FsWeights &weights, int wordMode) {
    std::vector<LexiconWord> found;
    LexiconSearch(net, words, weights.lexiconBeam, weights.word, weights.lexiconWords, &found);
    int rank = 0;
    for (LexiconWord &w : found) {
        std::vector<uint16_t> t = std::move(w.text);
        // The trie spells words in lower case, so the list's form restores capitals before the
        // word mode applies.
        for (size_t k = 0; k < t.size(); ++k)
            if (w.form == fweng::kFormCapitals || (k == 0 && w.form == fweng::kFormInitial))
                t[k] = Upper(t[k]);
        ApplyWordMode(&t, wordMode);
        if (FsCandidate *known = Find(t)) {
            if (known->lexiconRank < 0)
                known->lexiconRank = rank;
        } else {
            FsCandidate c;
            c.text = std::move(t);
            c.lexiconRank = rank;
            list_.push_back(std::move(c));
        }
        ++rank;
    }
}

// Spaces are dropped, so a decoder reading of two words becomes one word. A reading that is empty
// after this takes no rank.
void FsCandidates::AddEngine(const uint16_t *text, int length, float confidence, int wordMode) {
    std::vector<uint16_t> t;
    for (int i = 0; i < length; ++i)
        if (text[i] != ' ')
            t.push_back(text[i]);
    if (t.empty())
        return;
    ApplyWordMode(&t, wordMode);
    const int rank = engineCount_++;
    // Confidence 0.5 costs about 0.69 nats. Confidence is clamped at 1e-6, so the cost is at most
    // about 13.8.
    const double cost = -std::log(std::max(confidence, 1e-6f));
    if (FsCandidate *c = Find(t)) {
        if (c->engineRank < 0) {
            c->engineRank = rank;
            c->engineCost = cost;
            // Mixed case: the network sees the letters' case better than the letter
            // dictionary's shapes do.
            if (wordMode == 0)
                c->text = t;
        }
        return;
    }
    FsCandidate c;
    c.text = std::move(t);
    c.engineRank = rank;
    c.engineCost = cost;
    list_.push_back(std::move(c));
}

// Example score: netCost 3 plus 0.25 × wordCost 2, plus latticeMissing 4, plus engine cost 0.7,
// with the lexicon having found it, gives 8.2.
void FsCandidates::Rank(const NetOutputScore &net, const fweng::WordLibraryView &words,
                        const FsWeights &w, int wordMode, int answered) {
    for (FsCandidate &c : list_) {
        const int n = static_cast<int>(c.text.size());
        // A text the decoder read already carries the decoder's case, so only the other texts take
        // their case from the network.
        if (wordMode == 0 && w.caseFromNetwork && c.engineRank < 0)
            net.SetCase(c.text.data(), n);
        c.netCost = net.Cost(c.text.data(), n);
        c.inWordList = WordListCost(words, c.text.data(), n, &c.wordCost);
        if (!c.inWordList)
            c.wordCost = w.wordOov;
        c.score = w.network * c.netCost + w.word * c.wordCost +
                  (c.latticeRank >= 0 ? w.lattice * c.latticeCost : w.latticeMissing) +
                  (c.engineRank >= 0 ? w.engine * c.engineCost : w.engineMissing) +
                  (c.lexiconRank >= 0 ? 0.0 : w.lexiconMissing);
    }
    // A stable sort, so tied scores keep the order in which their hypotheses were added.
    std::stable_sort(list_.begin(), list_.end(),
                     [](const FsCandidate &a, const FsCandidate &b) { return a.score < b.score; });
    for (int i = 0; i < answered && i < static_cast<int>(list_.size()); ++i) {
        FsCandidate &c = list_[i];
        // Lattice values have one entry per character, so matching sizes mean the values came from
        // the lattice.
        if (c.values.size() == c.text.size())
            continue;
        // Where the network read them; a text it cannot place starts every character at the
        // first stroke.
        c.values.assign(c.text.size(), 0);
        net.FirstStrokes(c.text.data(), static_cast<int>(c.text.size()), c.values.data());
    }
}

}  // namespace hwrlocal
