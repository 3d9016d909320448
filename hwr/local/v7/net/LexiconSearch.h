// LexiconSearch: the word of the word model's list that the network's output frames support
// best, their probability summed over every alignment of the word's letters (connectionist
// temporal classification) and weighed with the word's unigram cost.
//
// The character pass offers the word pass only the labels a frame gives more than 0.1, and a
// trained network is so sure of most frames that a letter it misreads has no rival there: the
// word model cannot bring back a word whose letters the paths lack. This search reads every
// frame's whole distribution instead, walking the sorted word list as a tree of prefixes and
// leaving a branch as soon as the probability of its prefix, with the smallest unigram cost
// below it, cannot beat the best word found. It runs inside the engine session, allocation-free,
// on the V7 word model; the freestylus recogniser searches its own word library over the same
// output with a beam of its own (hwr/local/FreeStylusLexicon.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "WordModel.h"

namespace v7 {

// Longest word the search spells out; longer words of the list are passed over.
inline constexpr int kLexiconMaxLength = 24;

// Frames of prefix columns a search may compute (a few milliseconds): a dictionary word takes
// from thousands to a few hundred thousand, two million at most on the training faces' words;
// a line read as one long string can take tens of millions, and is then left as it was read.
inline constexpr uint64_t kLexiconBudget = 4000000;

// Doubles of work memory that a search over `frames` output frames needs.
size_t LexiconWorkDoubles(int frames);

// Label of a letter of a word ("A".."Z" 1..26, "a".."z" 27..52), -1 for any other character.
int LexiconLabel(uint16_t c);

// -ln of the probability that `frames` output frames (kOutputSize probabilities each) spell the
// letters `text[0..n)` over every alignment, a gap between words (spaces, leading and trailing
// ones left out) as the label "*" or as blanks alone; infinity when they cannot (a character the
// network has no label for, more letters than frames). `work` holds LexiconWorkDoubles(frames)
// doubles.
double AlignmentCost(const float *prob, int frames, const uint16_t *text, int n, double *work);

struct LexiconWord {
    bool found = false;
    uint32_t index = 0;  // in the model's word list
    double cost = 0;     // AlignmentCost + unigramWeight * the word's unigram cost (model units)
};

// The word of `model`'s list, spelt only with letters whose byte in `allowed` (256 entries,
// indexed by the character) is non-zero, of at least `minLength` letters, with the smallest
// cost below `bound`. Not found when there is none, or when the search would take more than
// kLexiconBudget. The bound is what keeps the search short: every branch that cannot come
// below it is left at once.
LexiconWord BestLexiconWord(const float *prob, int frames, const WordModel &model,
                            const uint8_t *allowed, int minLength, double unigramWeight,
                            double bound, double *work);

}  // namespace v7
