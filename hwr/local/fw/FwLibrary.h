// fwlib.dic, the multi-character engine's own resource: the character bigram model of the
// resource set's script and the weights with which the engine combines character scores,
// geometry and the language model.
//
// Format (little-endian; every offset from the start of the image):
//
//   header, 48 bytes
//     0  "QFWL"
//     4  u16 version (1)            6  u16 kind: 1 Chinese characters, 2 Latin letters
//     8  u32 image size (equals the file's size)
//    12  u32 unigram count U (1..65536)   16  u32 unigram offset
//    20  u32 bigram count B (0..kFwMaxBigrams)   24  u32 bigram offset
//    28  u32 weight count W (= kFwWeightCount)  32  u32 weight offset
//    36  i32 cost of a character the model does not know
//    40  u32, 44 u32: 0
//   unigrams: U records of 12 bytes, codes strictly ascending:
//     u16 code (0 is the start of a writing: its bigrams are the first-character costs),
//     i16 cost of the code, i16 backoff cost (added to a following code's own cost when the
//     pair is not listed), u16 0, u32 index of its first bigram; the indexes never decrease
//     and stay within B; a record's bigrams run to the next record's first (the last's to B).
//   bigrams: B records of 4 bytes: u16 following code (strictly ascending within one first
//     code), i16 cost of the following code after the first one.
//   weights: W i32 values (FwWeight).
//
// Costs are 1/1000 of a natural logarithm's negative, 0..30000.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fweng {

inline constexpr char kFwLibraryMagic[4] = {'Q', 'F', 'W', 'L'};
inline constexpr uint16_t kFwLibraryVersion = 1;
inline constexpr uint32_t kFwLibraryHeaderSize = 48;
inline constexpr uint32_t kFwUnigramRecord = 12;
inline constexpr uint32_t kFwBigramRecord = 4;
inline constexpr uint32_t kFwMaxUnigrams = 65536;
inline constexpr uint32_t kFwMaxBigrams = 4u << 20;
inline constexpr int32_t kFwMaxCost = 30000;

enum FwKind : uint16_t { kFwKindChinese = 1, kFwKindLatin = 2 };

// The weights of fwlib.dic, in their order. Costs and scales in the units the comments say;
// geometry in 1/1000 of the writing's character size.
enum FwWeight : int {
    kWeightCharScale,       // character cost = (score - offset) * scale / 1000 (per score unit)
    kWeightCharOffset,      // score of a typical well-written character
    kWeightCharMissing,     // cost of a character the engine did not list for a segment
    kWeightLanguage,        // language model weight, 1/1000
    kWeightInsertion,       // cost added per character (balances few long against many short)
    kWeightWidthMean,       // typical character width, 1/1000 of the character size
    kWeightWidthSpread,     // spread of log width (1/1000)
    kWeightWidthCost,       // cost per squared spread beyond the typical width
    kWeightMaxWidth,        // widest segment of more than one piece, 1/1000 of the size
    kWeightCutOverlap,      // the most two characters may overlap at a cut, 1/1000 of the size
    kWeightCutOverlapCost,  // cost per size of overlap at a cut
    kWeightInnerGapCost,    // cost per size of gap inside a character
    kWeightMaxPieces,       // most pieces (strokes or stroke pieces) in one character
    kWeightCollision,       // overlap mode: share of a stroke on earlier ink that ends a character
    kWeightCollisionCost,   // overlap mode: cost per share of a stroke on its character's ink
    kWeightSmallCost,       // overlap mode: cost of a character much smaller than the box
    kWeightWordOov,         // English: cost of a string that is not in the word list
    kWeightWordScale,       // English: word cost weight, 1/1000
    kWeightCaseCost,        // English mixed mode: cost of a case the letter's shape did not show
    kFwWeightCount
};

// A checked fwlib.dic.
struct FwLibraryView {
    const uint8_t *unigrams = nullptr;
    uint32_t unigramCount = 0;
    const uint8_t *bigrams = nullptr;
    uint32_t bigramCount = 0;
    int32_t weights[kFwWeightCount] = {};
    int32_t unknownCost = 0;
    uint16_t kind = 0;
};

enum FwLibraryProblem {
    kFwLibOk = 0,
    kFwLibTooSmall,
    kFwLibMagic,
    kFwLibVersion,
    kFwLibKind,
    kFwLibSize,
    kFwLibSection,   // a section outside the image or overlapping the header
    kFwLibCount,     // a count outside its limits
    kFwLibOrder,     // codes not ascending or bigram indexes out of order
    kFwLibCostRange  // a cost or a weight outside its range
};

// Checks the whole image of `size` bytes and fills `view`; kFwLibOk or the first problem.
FwLibraryProblem ParseFwLibrary(const void *image, size_t size, FwLibraryView *view);

// The cost of `code` (kFwMaxCost-free: unknownCost when the model lacks it).
int32_t UnigramCost(const FwLibraryView &lib, uint16_t code);
// The cost of `code` after `previous` (0: the first character): the pair's cost, else the
// backoff to the code's own cost.
int32_t BigramCost(const FwLibraryView &lib, uint16_t previous, uint16_t code);

}  // namespace fweng
