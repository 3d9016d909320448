// Writers of the multi-character engine's resources (fwlib.dic, wwlib.dic; formats in
// hwr/local/fw/FwLibrary.h and WordLibrary.h) and the models they hold: character bigrams of
// Chinese from a word-frequency list, letter bigrams and the word trie of English from a word
// list with counts. A library of its own so that tests build small resources.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FwLibrary.h"

namespace fwdict {

using Weights = std::array<int32_t, fweng::kFwWeightCount>;

struct BigramModel {
    uint16_t kind = fweng::kFwKindChinese;
    int32_t unknownCost = 11500;
    struct Unigram {
        int32_t cost = 0;
        int32_t backoff = 0;
    };
    std::map<uint16_t, Unigram> unigrams;                      // code 0: start of a writing
    std::map<uint16_t, std::map<uint16_t, int32_t>> bigrams;  // first -> following -> cost
    Weights weights{};
};

// The weights the engine is tuned with, by kind; names as `fwdict --weight NAME=VALUE` takes.
Weights DefaultWeights(uint16_t kind);
const char *WeightName(int index);

// The image of fwlib.dic; costs are clamped into the format's range.
std::vector<uint8_t> WriteFwLibrary(const BigramModel &model);

struct WordCount {
    std::u16string word;  // as written
    double count = 0;
};

// Character bigrams of text made of the listed words: within a word the pair counts of the
// words, across words the chance that a character ends a word times the next word's first
// character. `maxBigrams` pairs at most, the most frequent first.
BigramModel WordSequenceModel(const std::vector<WordCount> &words, uint16_t kind,
                              size_t maxBigrams);

struct WordLibraryStats {
    size_t words = 0, nodes = 0, skipped = 0;
};
// The image of wwlib.dic: the words of ASCII letters (and apostrophes) as a trie of lower-case
// letters, each word with its spelling (lower case, initial capital, capitals) and cost; an
// empty list gives the bare root.
std::vector<uint8_t> WriteWordLibrary(const std::vector<WordCount> &words,
                                      WordLibraryStats *stats = nullptr);

}  // namespace fwdict
