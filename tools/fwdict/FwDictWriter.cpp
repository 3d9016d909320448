/*
 * Turns word lists into the byte images of two engine resources. WordSequenceModel counts
 * characters, word starts, word ends and within-word pairs, weighted by each word's count. It
 * turns those chances into integer costs with CostOf and takes the weights from DefaultWeights.
 * WriteFwLibrary lays that model out as a header, a unigram table sorted by code, the bigram runs
 * in the same order, and the weights. WriteWordLibrary merges spellings of ASCII letters into
 * lower-case keys and writes them as a trie in breadth-first order. Both writers reserve a zeroed
 * header and fill its sizes and offsets last.
 */
#include "FwDictWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "WordLibrary.h"
#include "hwrbase/LittleEndian.h"

namespace fwdict {

using hwrbase::AppendU16;
using hwrbase::AppendU32;
using hwrbase::PutU32;

namespace {

// Indexed by weight index, so the order must match the kWeight* constants: ApplyWeights finds a
// --weight NAME by comparing it with WeightName(i) for each i.
const char *const kWeightNames[fweng::kFwWeightCount] = {
    "charscale", "charoffset", "charmissing", "language",  "insertion",     "widthmean",
    "widthspread", "widthcost", "maxwidth",   "cutoverlap", "cutoverlapcost", "innergapcost",
    "maxpieces", "collision",  "collisioncost", "smallcost", "wordoov",       "wordscale",
    "casecost"};

// Costs are narrowed to 16 bits, so anything outside 0..kFwMaxCost is pinned to the nearer end
// first; a negative cost becomes 0.
int16_t Clamp(int32_t cost) {
    return static_cast<int16_t>(std::clamp(cost, 0, fweng::kFwMaxCost));
}

// Cost is -ln(p) × 1000, rounded: p = 1 gives 0 and p = 0.5 gives 693. Capping before lround keeps
// a tiny p from overflowing, and p ≤ 0 takes the maximum directly.
int32_t CostOf(double p) {
    if (p <= 0)
        return fweng::kFwMaxCost;
    return static_cast<int32_t>(std::lround(std::min(-std::log(p) * 1000, double{fweng::kFwMaxCost})));
}

}  // namespace

const char *WeightName(int index) {
    // An index outside the table gives an empty name rather than reading past the array.
    return index >= 0 && index < fweng::kFwWeightCount ? kWeightNames[index] : "";
}

Weights DefaultWeights(uint16_t kind) {
    using namespace fweng;
    Weights w{};
    // Only kFwKindChinese selects the first value of each pair; every other kind gets the second.
    const bool chinese = kind == kFwKindChinese;
    w[kWeightCharScale] = 1000;
    w[kWeightCharOffset] = 0;
    w[kWeightCharMissing] = 1500;
    w[kWeightLanguage] = 1000;
    w[kWeightInsertion] = 0;
    w[kWeightWidthMean] = chinese ? 900 : 450;
    w[kWeightWidthSpread] = chinese ? 450 : 650;
    w[kWeightWidthCost] = 1000;
    w[kWeightMaxWidth] = chinese ? 1700 : 1300;
    w[kWeightCutOverlap] = chinese ? 250 : 200;
    w[kWeightCutOverlapCost] = 8000;
    w[kWeightInnerGapCost] = 6000;
    w[kWeightMaxPieces] = chinese ? 24 : 8;
    w[kWeightCollision] = 600;
    w[kWeightCollisionCost] = 3000;
    w[kWeightSmallCost] = 3000;
    w[kWeightWordOov] = 6000;
    w[kWeightWordScale] = 1000;
    w[kWeightCaseCost] = 500;
    return w;
}

std::vector<uint8_t> WriteFwLibrary(const BigramModel &model) {
    using namespace fweng;
    // Only the magic, version and kind are known now; the counts and offsets at bytes 8 to 39 are
    // written after the tables.
    std::vector<uint8_t> out(kFwLibraryHeaderSize, 0);
    std::memcpy(out.data(), kFwLibraryMagic, 4);
    hwrbase::PutU16(out.data() + 4, kFwLibraryVersion);
    hwrbase::PutU16(out.data() + 6, model.kind);
    // Every code that has bigrams needs its unigram record.
    std::map<uint16_t, BigramModel::Unigram> unigrams = model.unigrams;
    // emplace leaves existing unigrams untouched; a code that only has followers gets unknownCost
    // with zero backoff.
    for (const auto &[first, follows] : model.bigrams)
        unigrams.emplace(first, BigramModel::Unigram{model.unknownCost, 0});
    const uint32_t uOffset = static_cast<uint32_t>(out.size());
    uint32_t bigramIndex = 0;
    // Map order makes the records ascend by code. Each record is 12 bytes: code, cost, backoff, a
    // zero pad and the index of its first bigram. bigramIndex is a running total. If code 0 has 3
    // followers and code 5 has 2, the records hold 0 and 3, and the total ends at 5.
    for (const auto &[code, u] : unigrams) {
        AppendU16(&out, code);
        AppendU16(&out, static_cast<uint16_t>(Clamp(u.cost)));
        AppendU16(&out, static_cast<uint16_t>(Clamp(u.backoff)));
        AppendU16(&out, 0);
        AppendU32(&out, bigramIndex);
        auto it = model.bigrams.find(code);
        if (it != model.bigrams.end())
            bigramIndex += static_cast<uint32_t>(it->second.size());
    }
    const uint32_t bOffset = static_cast<uint32_t>(out.size());
    // Same order as the unigram pass, so each unigram's stored index points at its own run. Within
    // a run the followers ascend by code, from the inner map.
    for (const auto &[code, u] : unigrams) {
        auto it = model.bigrams.find(code);
        if (it == model.bigrams.end())
            continue;
        for (const auto &[next, cost] : it->second) {
            AppendU16(&out, next);
            AppendU16(&out, static_cast<uint16_t>(Clamp(cost)));
        }
    }
    const uint32_t wOffset = static_cast<uint32_t>(out.size());
    // Weights are stored as their 32-bit patterns, so a negative weight keeps its two's-complement
    // form.
    for (int32_t w : model.weights)
        AppendU32(&out, static_cast<uint32_t>(w));
    // Header: total size, unigram count and offset, bigram count and offset, weight count and
    // offset, and the clamped unknown cost.
    PutU32(out.data() + 8, static_cast<uint32_t>(out.size()));
    PutU32(out.data() + 12, static_cast<uint32_t>(unigrams.size()));
    PutU32(out.data() + 16, uOffset);
    PutU32(out.data() + 20, bigramIndex);
    PutU32(out.data() + 24, bOffset);
    PutU32(out.data() + 28, kFwWeightCount);
    PutU32(out.data() + 32, wOffset);
    PutU32(out.data() + 36, static_cast<uint32_t>(Clamp(model.unknownCost)));
    return out;
}

BigramModel WordSequenceModel(const std::vector<WordCount> &words, uint16_t kind,
                              size_t maxBigrams) {
    // all counts a character at every position; starts and ends count word-first and word-last
    // characters; pairs counts neighbours inside one word. Every count is weighted by the word's
    // count.
    std::map<uint16_t, double> all, starts, ends;
    std::map<std::pair<uint16_t, uint16_t>, double> pairs;
    double wordsTotal = 0, charsTotal = 0;
    for (const WordCount &w : words) {
        // Empty words and non-positive counts add nothing. If no word is left, wordsTotal stays 0
        // and the call throws below.
        if (w.word.empty() || w.count <= 0)
            continue;
        wordsTotal += w.count;
        starts[w.word.front()] += w.count;
        ends[w.word.back()] += w.count;
        for (size_t i = 0; i < w.word.size(); ++i) {
            all[w.word[i]] += w.count;
            charsTotal += w.count;
            if (i + 1 < w.word.size())
                pairs[{w.word[i], w.word[i + 1]}] += w.count;
        }
    }
    BigramModel m;
    m.kind = kind;
    m.weights = DefaultWeights(kind);
    if (wordsTotal <= 0)
        throw std::runtime_error("the word list holds no word");
    // The first character of a word, smoothed with the characters' own frequency so that a
    // character that never starts a word can still start a writing.
    std::map<uint16_t, double> start;
    for (const auto &[c, n] : all)
        start[c] = 0.9 * starts[c] / wordsTotal + 0.1 * n / charsTotal;
    // Half of the smoothing share of one character occurrence. With 400 characters this is
    // 0.000125, cost 8987.
    const double unknown = 0.1 * 0.5 / charsTotal;
    m.unknownCost = CostOf(unknown);
    for (const auto &[c, p] : start) {
        // After c a new word starts with the chance that c ends a word (never less than 2 %:
        // the list does not know every word).
        const double endShare = std::max(ends[c] / all[c], 0.02);
        m.unigrams[c] = BigramModel::Unigram{CostOf(p), CostOf(endShare)};
    }
    // A writing starts with a word, or now and then in the middle of one.
    for (const auto &[c, p] : start)
        m.bigrams[0][c] = CostOf(0.7 * p + 0.3 * all[c] / charsTotal);
    // Gives the start code its own record, with the unknown cost and no backoff.
    m.unigrams[0] = BigramModel::Unigram{m.unknownCost, 0};
    std::vector<std::tuple<double, uint16_t, uint16_t>> ranked;
    ranked.reserve(pairs.size());
    for (const auto &[ab, n] : pairs)
        ranked.emplace_back(n, ab.first, ab.second);
    // Orders by pair count, highest first. Equal counts have no fixed order, so among ties at the
    // cut the kept ones are not fixed by count. A maxBigrams of 0 keeps only the start bigrams.
    std::sort(ranked.begin(), ranked.end(), [](const auto &x, const auto &y) {
        return std::get<0>(x) > std::get<0>(y);
    });
    if (ranked.size() > maxBigrams)
        ranked.resize(maxBigrams);
    for (const auto &[n, a, b] : ranked) {
        const double endShare = std::max(ends[a] / all[a], 0.02);
        // Within-word share plus the chance of a word break times b's start chance. Example: 20 of
        // a's 50 occurrences are followed by b, endShare is 0.3 and start[b] is 0.2. That gives
        // 0.4 + 0.06 = 0.46, cost 777.
        m.bigrams[a][b] = CostOf(n / all[a] + endShare * start[b]);
    }
    return m;
}

std::vector<uint8_t> WriteWordLibrary(const std::vector<WordCount> &words,
                                      WordLibraryStats *stats) {
    using namespace fweng;
    // Key: the lower-case letters; the spelling of the most frequent form wins.
    struct Entry {
        // count sums all spellings of the key. best is the count of the spelling that set form; it
        // starts at -1, so the first accepted spelling always sets it.
        double count = 0, best = -1;
        uint8_t form = kFormLower;
    };
    std::map<std::string, Entry> entries;
    double total = 0;
    size_t skipped = 0;
    for (const WordCount &w : words) {
        std::string key;
        bool ok = !w.word.empty() && w.count > 0;
        size_t upper = 0;
        // Capitals are lowered by adding 32. Any character other than an ASCII letter or an
        // apostrophe rejects the word.
        for (char16_t c : w.word) {
            if (c >= 'A' && c <= 'Z') {
                key += static_cast<char>(c + 32);
                ++upper;
            } else if ((c >= 'a' && c <= 'z') || c == '\'') {
                key += static_cast<char>(c);
            } else {
                ok = false;
            }
        }
        // Accepted shapes: no capital, a single capital at the front ("Paris", also "I"), or all
        // capitals over two or more letters ("NASA"). A mix such as "McDonald", or a key over 40
        // letters, is counted as skipped.
        const bool initial = upper == 1 && w.word[0] >= 'A' && w.word[0] <= 'Z';
        const bool capitals = upper == w.word.size() && upper > 1;
        if (!ok || (upper > 0 && !initial && !capitals) || key.size() > 40) {
            ++skipped;
            continue;
        }
        // Spellings merge under one key. "us" 100 then "US" 300 give count 400 and the capitals
        // form, since 300 beats 100. On equal counts the earlier form stays, because the test is
        // strict.
        Entry &e = entries[key];
        e.count += w.count;
        total += w.count;
        if (w.count > e.best) {
            e.best = w.count;
            e.form = capitals ? kFormCapitals : initial ? kFormInitial : kFormLower;
        }
    }
    // The trie, breadth first so that every node's children follow it, consecutive.
    struct Node {
        uint8_t letter = 0, form = kFormNone;
        int32_t cost = 0, best = kFwMaxCost;
        std::map<uint8_t, uint32_t> children;
    };
    // Node 0 is the root. Each new node gets an index larger than its parent's, and the children
    // maps iterate alphabetically.
    std::vector<Node> tree(1);
    for (const auto &[key, e] : entries) {
        uint32_t at = 0;
        for (char c : key) {
            const auto found = tree[at].children.find(static_cast<uint8_t>(c));
            if (found != tree[at].children.end()) {
                at = found->second;
                continue;
            }
            const uint32_t next = static_cast<uint32_t>(tree.size());
            tree[at].children[static_cast<uint8_t>(c)] = next;
            tree.emplace_back();
            tree.back().letter = static_cast<uint8_t>(c);
            at = next;
        }
        tree[at].form = e.form;
        // Only nodes that end a word get a form other than kFormNone. The cost is the word's share
        // of all accepted counts, so a prefix word such as "a" inside "an" lives on an inner node.
        tree[at].cost = Clamp(CostOf(e.count / total));
    }
    // Least cost below each node (children have larger indexes: one backward pass).
    for (size_t i = tree.size(); i-- > 0;) {
        Node &n = tree[i];
        if (n.form != kFormNone)
            n.best = std::min(n.best, n.cost);
        for (const auto &[letter, child] : n.children)
            n.best = std::min(n.best, tree[child].best);
    }
    std::vector<uint32_t> order, position(tree.size());
    order.push_back(0);
    // order grows while it is walked, acting as the breadth-first queue. Each node's children are
    // pushed together, so they take consecutive positions.
    for (size_t k = 0; k < order.size(); ++k)
        for (const auto &[letter, child] : tree[order[k]].children)
            order.push_back(child);
    for (size_t k = 0; k < order.size(); ++k)
        position[order[k]] = static_cast<uint32_t>(k);
    std::vector<uint8_t> out(kWordLibraryHeaderSize, 0);
    std::memcpy(out.data(), kWordLibraryMagic, 4);
    hwrbase::PutU16(out.data() + 4, kWordLibraryVersion);
    for (uint32_t index : order) {
        const Node &n = tree[index];
        // The lowest letter was pushed first, so its position plus the child count spans all the
        // children. A leaf writes 0 with a count of 0.
        const uint32_t first = n.children.empty() ? 0 : position[n.children.begin()->second];
        // Each node is 12 bytes: first-child position, child count, letter, form, own cost (0
        // unless a word ends here) and subtree best.
        AppendU32(&out, first);
        AppendU16(&out, static_cast<uint16_t>(n.children.size()));
        out.push_back(n.letter);
        out.push_back(n.form);
        AppendU16(&out, static_cast<uint16_t>(n.form == kFormNone ? 0 : Clamp(n.cost)));
        AppendU16(&out, static_cast<uint16_t>(Clamp(n.best)));
    }
    // Header: total size, node count, node table offset (right after the header) and the number of
    // distinct words.
    PutU32(out.data() + 8, static_cast<uint32_t>(out.size()));
    PutU32(out.data() + 12, static_cast<uint32_t>(order.size()));
    PutU32(out.data() + 16, kWordLibraryHeaderSize);
    PutU32(out.data() + 20, static_cast<uint32_t>(entries.size()));
    // stats is optional. An empty list still writes the root node, with 0 words and 1 node.
    if (stats)
        *stats = WordLibraryStats{entries.size(), order.size(), skipped};
    return out;
}

}  // namespace fwdict
