// The words of wwlib.dic that the V7 network's output for a writing reads best: a CTC prefix
// beam search over the word list's letter trie (upper and lower case of a letter as one), the
// prefixes ranked by what the network gives them plus the cheapest word still below them. It
// finds words that neither the letter lattice nor the network's own decoder offered.
#pragma once

#include <cstdint>
#include <vector>

#include "FreeStylusNetScore.h"
#include "WordLibrary.h"

namespace hwrlocal {

struct LexiconWord {
    std::vector<uint16_t> text;  // lower case, as the trie spells it
    uint8_t form;                // the list's form of the word (fweng::WordForm)
    double netCost;              // -ln of the network's probability of the word
};

// At most `count` words, best first by net cost plus `wordWeight` times the list's cost; the
// beam keeps `beam` prefixes a frame. Nothing when there are no frames or no words.
void LexiconSearch(const NetOutputScore &net, const fweng::WordLibraryView &words, int beam,
                   double wordWeight, int count, std::vector<LexiconWord> *out);

}  // namespace hwrlocal
