/*
 * Turns n-gram counts into the 8-bit costs and back-off costs of a back-off word model, and reads
 * those counts from text. ReadNgramCounts maps each word of a line to a token: its position in the
 * sorted word list past kFirstWordToken, or the unknown-word token. It then sums the counts of
 * each sequence. EstimateNgrams builds every unigram first, then each higher order in turn,
 * keeping only n-grams whose context already has an entry, and it sets each context's back-off
 * from the probability its continuations leave over. Costs are quantised before the back-off is
 * worked out, so the weights agree with the costs the model stores.
 */
#include "NgramEstimator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "hwrbase/Utf.h"
#include "hwrtool/TextLines.h"

namespace v7res {

namespace {

// Cost is -ln p in tenths of a nat, rounded and held to 0..255; a zero, negative or NaN p costs
// 255. Example: p = 0.5 gives round(6.93) = 7, and p = 1 gives 0.
uint8_t CostOf(double p) {
    if (!(p > 0.0))
        return 255;
    const double c = std::round(-std::log(p) * kCostUnitsPerNat);
    return static_cast<uint8_t>(std::clamp(c, 0.0, 255.0));
}

// The inverse of CostOf up to rounding: cost 7 gives exp(-0.7), about 0.497, where the input was
// 0.5.
double ProbabilityOf(uint8_t cost) {
    return std::exp(-cost / kCostUnitsPerNat);
}

}  // namespace

std::vector<v7::NgramEntry> EstimateNgrams(
    uint32_t tokenCount, int order, const std::map<std::vector<uint32_t>, uint64_t> &counts) {
    std::vector<v7::NgramEntry> out;
    // Unigrams: add-one over every token but the sentence start.
    std::vector<uint64_t> uni(tokenCount, 0);
    uint64_t total = 0;
    for (const auto &[seq, c] : counts)
        if (seq.size() == 1 && seq[0] < tokenCount) {
            uni[seq[0]] += c;
            total += c;
        }
    // Add-one over tokenCount - 1 tokens, with the sentence start left out; unigram counts of
    // tokens at or above tokenCount were dropped above. Example: 5 tokens and 10 counted unigrams
    // give 14, so a token counted 3 times gets 4/14.
    const double denominator = static_cast<double>(total + tokenCount - 1);
    std::vector<double> p1(tokenCount, 0.0);
    for (uint32_t t = 0; t < tokenCount; ++t) {
        // The sentence start is never predicted, so its probability is 0 here. Its entry still
        // gets cost 0, because it only serves as a context.
        p1[t] = t == v7::kSentenceStart ? 0.0 : (uni[t] + 1.0) / denominator;
        out.push_back({{t}, t == v7::kSentenceStart ? uint8_t(0) : CostOf(p1[t]), 0});
    }
    // Higher orders: group by context.
    std::map<std::vector<uint32_t>, size_t> entryOf;  // sequence -> index in out
    // The map holds indices into out, not pointers, so they stay valid while out grows. Later
    // orders use it to find their contexts and the lower-order probabilities.
    for (size_t i = 0; i < out.size(); ++i)
        entryOf[out[i].tokens] = i;
    for (int k = 2; k <= order; ++k) {
        std::map<std::vector<uint32_t>, std::vector<std::pair<uint32_t, uint64_t>>> byContext;
        for (const auto &[seq, c] : counts)
            if (static_cast<int>(seq.size()) == k) {
                // h is the context, which is the sequence without its last token.
                std::vector<uint32_t> h(seq.begin(), seq.end() - 1);
                if (!entryOf.count(h))
                    continue;  // context never seen at the order below
                byContext[h].push_back({seq.back(), c});
            }
        for (auto &[h, nexts] : byContext) {
            uint64_t ch = 0;
            for (auto &[w, c] : nexts)
                ch += c;
            double kept = 0.0, lowerKept = 0.0;
            const std::vector<uint32_t> shorter(h.begin() + 1, h.end());
            for (auto &[w, c] : nexts) {
                // Absolute discounting takes kDiscount off each count and divides by the context's
                // total. Example: a count of 3 in a context seen 10 times gives 2.3/10 = 0.23,
                // which is cost round(14.7) = 15.
                const double p = std::max(0.0, static_cast<double>(c) - kDiscount) / ch;
                std::vector<uint32_t> seq = h;
                seq.push_back(w);
                const uint8_t cost = CostOf(p);
                entryOf[seq] = out.size();
                out.push_back({seq, cost, 0});
                // The kept mass is summed from the quantised cost, so cost 15 adds exp(-1.5),
                // about 0.223, not 0.23. The back-off therefore matches what the stored costs say.
                kept += ProbabilityOf(cost);
                // The lower-order probability of w after the shorter context.
                std::vector<uint32_t> lower = shorter;
                lower.push_back(w);
                auto it = entryOf.find(lower);
                // For order 2 the shorter context is empty, so lower is the unigram {w}, which
                // entryOf holds for every token below tokenCount. p1[w] is used only when lower
                // has no entry.
                lowerKept += it != entryOf.end() ? ProbabilityOf(out[it->second].cost) : p1[w];
            }
            // alpha spreads what the context leaves over across the words it did not see, in
            // proportion to their lower-order probabilities. Both sides are floored at 1e-12 to
            // avoid dividing by zero. Example: kept 0.6 and lowerKept 0.2 give alpha 0.5, which is
            // cost 7.
            const double alpha = std::max(1e-12, 1.0 - kept) / std::max(1e-12, 1.0 - lowerKept);
            // Back-off weights above 1 are clamped: costs are never negative.
            out[entryOf[h]].backoff = alpha >= 1.0 ? 0 : CostOf(alpha);
        }
    }
    return out;
}

bool ReadNgramCounts(const std::string &text, const std::vector<std::u16string> &words, int order,
                     std::map<std::vector<uint32_t>, uint64_t> *counts, std::string *error) {
    return hwrtool::ReadNumberedLines(
        text,
        [&](const std::string &line, std::string *what) {
            std::istringstream fields(line);
            std::vector<std::string> f;
            for (std::string w; fields >> w;)
                f.push_back(w);
            // Blank lines and lines whose first field starts with '#' are skipped before the UTF-8
            // check.
            if (f.empty() || f[0][0] == '#')
                return true;
            if (!hwrbase::IsValidUtf8(line)) {
                *what = "not UTF-8 text";
                return false;
            }
            char *end = nullptr;
            // The count is the last field, and end must reach that field's end, so "12x" is
            // refused. A line with a single field is refused, and so is a line of n words with n
            // above order.
            const unsigned long long c = std::strtoull(f.back().c_str(), &end, 10);
            if (f.size() < 2 || *end != 0 || static_cast<int>(f.size()) - 1 > order) {
                *what = "expected up to " + std::to_string(order) + " words and a count";
                return false;
            }
            // Repeated lines for one sequence add up, because each count is added to the sum
            // already kept for that sequence.
            std::vector<uint32_t> seq;
            for (size_t i = 0; i + 1 < f.size(); ++i) {
                if (f[i] == "<s>")
                    seq.push_back(v7::kSentenceStart);
                else if (f[i] == "</s>")
                    seq.push_back(v7::kSentenceEnd);
                else {
                    std::u16string w;
                    hwrbase::Utf8ToUtf16(f[i], &w);
                    // The binary search needs words sorted. A listed word's token is
                    // kFirstWordToken plus its position in that sorted list.
                    auto it = std::lower_bound(words.begin(), words.end(), w);
                    seq.push_back(it != words.end() && *it == w
                                      ? v7::kFirstWordToken +
                                            static_cast<uint32_t>(it - words.begin())
                                      : v7::kUnknownWord);
                }
            }
            (*counts)[seq] += c;
            return true;
        },
        error);
}

}  // namespace v7res
