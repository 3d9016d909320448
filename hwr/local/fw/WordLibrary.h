// wwlib.dic, the English word resource of the multi-character engine: a letter trie of the
// words with their costs, searched while the engine reads a written word.
//
// Format (little-endian; offsets from the start of the image):
//
//   header, 32 bytes
//     0  "QFWW"   4  u16 version (1)   6  u16 0
//     8  u32 image size (equals the file's size)
//    12  u32 node count N (1..kWwMaxNodes)   16  u32 node offset
//    20  u32 word count (the nodes that end a word)   24  u32 0   28  u32 0
//   nodes: N records of 12 bytes; node 0 is the root (letter 0):
//     u32 index of its first child, u16 child count (0..27), u8 letter ('a'..'z' or '\''),
//     u8 form of the word that ends here (0 none, 1 lower case, 2 initial capital, 3 capitals),
//     i16 the word's cost (0 when none), i16 the least cost of a word at or below the node.
//   A node's children are consecutive records after the node itself (first child > index),
//   their letters strictly ascending. Costs are 1/1000 of a natural logarithm's negative,
//   0..30000.
//
// A resource with no word (N = 1, the bare root) is valid: the engine then has no English word
// resource and refuses English mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fweng {

inline constexpr char kWordLibraryMagic[4] = {'Q', 'F', 'W', 'W'};
inline constexpr uint16_t kWordLibraryVersion = 1;
inline constexpr uint32_t kWordLibraryHeaderSize = 32;
inline constexpr uint32_t kWordNodeRecord = 12;
inline constexpr uint32_t kWwMaxNodes = 4u << 20;
inline constexpr uint32_t kWwMaxChildren = 27;

enum WordForm : uint8_t { kFormNone = 0, kFormLower = 1, kFormInitial = 2, kFormCapitals = 3 };

struct WordNode {
    uint32_t firstChild;
    uint16_t childCount;
    uint8_t letter;
    uint8_t form;
    int16_t cost;
    int16_t bestBelow;
};

struct WordLibraryView {
    const uint8_t *nodes = nullptr;
    uint32_t nodeCount = 0;
    uint32_t wordCount = 0;
};

enum WordLibraryProblem {
    kWwLibOk = 0,
    kWwLibTooSmall,
    kWwLibMagic,
    kWwLibVersion,
    kWwLibSize,
    kWwLibSection,
    kWwLibCount,
    kWwLibTree,      // a child outside the nodes, not after its parent, or too many children
    kWwLibLetter,    // a letter outside the alphabet, or children not in ascending order
    kWwLibForm,      // a form or cost outside its range
};

// Checks the whole image of `size` bytes and fills `view`; kWwLibOk or the first problem.
WordLibraryProblem ParseWordLibrary(const void *image, size_t size, WordLibraryView *view);

WordNode ReadWordNode(const WordLibraryView &lib, uint32_t index);
// The child of `node` reached by the lower-case `letter`; false when there is none.
bool WordChild(const WordLibraryView &lib, const WordNode &node, uint8_t letter, uint32_t *child);

}  // namespace fweng
