/*
 * Checks a word library image (a header, then fixed-size node records forming a letter tree) and
 * looks up children in it. ParseWordLibrary checks every node once, so later walks need no checks.
 * Children lie after their parent and are sorted by letter, which WordChild's binary search relies
 * on. The view points into the caller's image, so that image must outlive it.
 */
#include "WordLibrary.h"

#include <cstring>

#include "hwrbase/LittleEndian.h"

namespace fweng {

using hwrbase::ReadI16;
using hwrbase::ReadU16;
using hwrbase::ReadU32;

namespace {

bool LetterOk(uint8_t c) {
    return (c >= 'a' && c <= 'z') || c == '\'';
}

bool CostOk(int32_t c) {
    return c >= 0 && c <= 30000;
}

}  // namespace

WordNode ReadWordNode(const WordLibraryView &lib, uint32_t index) {
    const uint8_t *r = lib.nodes + size_t{index} * kWordNodeRecord;
    return WordNode{ReadU32(r), ReadU16(r + 4), r[6], r[7], ReadI16(r + 8), ReadI16(r + 10)};
}

WordLibraryProblem ParseWordLibrary(const void *image, size_t size, WordLibraryView *view) {
    const auto *p = static_cast<const uint8_t *>(image);
    if (p == nullptr || size < kWordLibraryHeaderSize)
        return kWwLibTooSmall;
    if (std::memcmp(p, kWordLibraryMagic, 4) != 0)
        return kWwLibMagic;
    if (ReadU16(p + 4) != kWordLibraryVersion)
        return kWwLibVersion;
    // The header's size field must equal the image size exactly, so an image that is cut short or
    // padded is refused.
    if (ReadU32(p + 8) != size)
        return kWwLibSize;
    const uint32_t count = ReadU32(p + 12), offset = ReadU32(p + 16), words = ReadU32(p + 20);
    // words counts the nodes that end a word, and the root never ends one, so words must stay
    // below count.
    if (count < 1 || count > kWwMaxNodes || words >= count)
        return kWwLibCount;
    // The sum is taken in 64 bits so a large count cannot wrap around and pass the bounds check.
    if (offset < kWordLibraryHeaderSize ||
        uint64_t{offset} + uint64_t{count} * kWordNodeRecord > size)
        return kWwLibSection;
    WordLibraryView v;
    v.nodes = p + offset;
    v.nodeCount = count;
    uint32_t ends = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const WordNode n = ReadWordNode(v, i);
        // Only the root has letter 0; every other node must hold a lowercase letter or an
        // apostrophe.
        if (i == 0 ? n.letter != 0 : !LetterOk(n.letter))
            return kWwLibLetter;
        if (n.form > kFormCapitals || !CostOk(n.cost) || !CostOk(n.bestBelow) ||
            (n.form == kFormNone && n.cost != 0) || (i == 0 && n.form != kFormNone))
            return kWwLibForm;
        ends += n.form != kFormNone;
        if (n.childCount > kWwMaxChildren)
            return kWwLibTree;
        if (n.childCount == 0)
            continue;
        // Children after their parent: a walk from the root always moves forward and ends.
        if (n.firstChild <= i || uint64_t{n.firstChild} + n.childCount > count)
            return kWwLibTree;
        // Strictly rising letters also rule out duplicates, such as two 'e' children under one
        // parent.
        for (uint32_t k = 1; k < n.childCount; ++k) {
            if (ReadWordNode(v, n.firstChild + k).letter <=
                ReadWordNode(v, n.firstChild + k - 1).letter)
                return kWwLibLetter;
        }
    }
    if (ends != words)
        return kWwLibCount;
    v.wordCount = words;
    *view = v;
    return kWwLibOk;
}

bool WordChild(const WordLibraryView &lib, const WordNode &node, uint8_t letter, uint32_t *child) {
    uint32_t lo = node.firstChild, hi = node.firstChild + node.childCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        // Byte 6 of a record is its letter. With children 10..13, mid is 12; if that letter is
        // larger than the one sought, hi becomes 12 and mid becomes 11.
        const uint8_t c = lib.nodes[size_t{mid} * kWordNodeRecord + 6];
        if (c == letter) {
            *child = mid;
            return true;
        }
        if (c < letter)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

}  // namespace fweng
