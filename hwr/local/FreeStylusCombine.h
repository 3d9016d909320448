// The English word hypotheses of a freestylus writing from its two readers, merged and ranked:
// the multi-character engine's letter lattice (fw/) and the V7 network's own decoder. Each
// hypothesis is scored by the network's output for the writing (NetOutputScore), the word list
// of wwlib.dic and what each reader thought of it, so that either reader covers the other's
// failures: the lattice's letters cut wrongly or misread, the network's word split by a gap.
#pragma once

#include <cstdint>
#include <vector>

#include "FreeStylusLexicon.h"
#include "FreeStylusNetScore.h"
#include "WordLibrary.h"

namespace hwrlocal {

// The weights of a hypothesis' score; every term is in natural-log units (nats), lower better.
struct FsWeights {
    // Chosen on the tuning sets en_print, en_cursive and en_felix (resources/hwr/FREESTYLUS.md,
    // bench tool local_freestylus_tune).
    double network = 1.0;         // the network's CTC cost of the text
    double word = 0.25;           // the word list's cost of the word
    double wordOov = 20.0;        // the list's cost of a text it does not hold
    double lattice = 1.0;         // the lattice's cost above its best reading (1/1000 units)
    double latticeMissing = 4.0;  // a text the lattice did not read
    double engine = 1.0;          // -ln of the network decoder's confidence
    double engineMissing = 0.0;   // a text the network decoder did not read
    double lexiconMissing = 2.0;  // a text the search of the word list by the network missed
    int lexiconBeam = 32;         // prefixes of that search kept a frame
    int lexiconWords = 10;        // words it offers
    // Mixed word mode: the case of the letters of a text the network's decoder did not read
    // as the network sees them (else as the lattice's word list and letter shapes have it).
    bool caseFromNetwork = true;
};

struct FsCandidate {
    std::vector<uint16_t> text;    // as answered (the word mode applied)
    std::vector<uint16_t> values;  // per character its first stroke
    int latticeRank = -1;          // -1: not read by the lattice
    double latticeCost = 0;        // above the lattice's best, nats
    int engineRank = -1;           // -1: not read by the network's decoder
    double engineCost = 0;         // -ln confidence
    int lexiconRank = -1;          // -1: not found by the search of the word list
    double netCost = 0;
    double wordCost = 0;
    bool inWordList = false;
    double score = 0;
};

// The hypotheses of one writing.
class FsCandidates {
  public:
    void Clear() {
        list_.clear();
        latticeCount_ = engineCount_ = 0;
    }
    // A lattice reading (its text already in the word mode's case), in rank order; `cost` in
    // the lattice's 1/1000 units.
    void AddLattice(const uint16_t *text, const uint16_t *values, int length, int32_t cost);
    // A reading of the network's decoder, in rank order: its spaces are dropped (one word), and
    // its case is kept in mixed word mode, else set by `wordMode` (qFW_PARAM_WORDMODE values).
    void AddEngine(const uint16_t *text, int length, float confidence, int wordMode);
    // The words of the list the network reads best (FreeStylusLexicon.h), in rank order.
    void AddLexicon(const NetOutputScore &net, const fweng::WordLibraryView &words,
                    const FsWeights &weights, int wordMode);
    // Scores every hypothesis and sorts them best first; of the first `answered`, those without
    // the lattice's values get them from the network's placement of their characters.
    void Rank(const NetOutputScore &net, const fweng::WordLibraryView &words,
              const FsWeights &weights, int wordMode, int answered);
    const std::vector<FsCandidate> &list() const { return list_; }

  private:
    FsCandidate *Find(const std::vector<uint16_t> &text);
    std::vector<FsCandidate> list_;
    int32_t bestLattice_ = 0;
    int latticeCount_ = 0;
    int engineCount_ = 0;
};

// The word list's cost of `text` (letters of either case and apostrophes), in nats; false when
// the list does not hold it.
bool WordListCost(const fweng::WordLibraryView &words, const uint16_t *text, int length,
                  double *cost);

}  // namespace hwrlocal
