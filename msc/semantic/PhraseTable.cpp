/*
 * Stores normalised phrases in a trie kept in a hash map keyed by node << 32 | character. Node 0
 * is the root, and terminal_ maps each node to an entry index or -1. Add walks the trie and grows
 * it, and FindAt walks it from one text position, collecting every entry on the way.
 */
#include "PhraseTable.h"

#include "NormalText.h"

namespace msc::semantic {

uint32_t PhraseTable::Child(uint32_t node, char32_t c) const {
    auto it = edges_.find(static_cast<uint64_t>(node) << 32 | c);
    // 0 means no child; the root is never anyone's child.
    return it == edges_.end() ? 0 : it->second;
}

bool PhraseTable::Add(std::u32string_view phrase, const Entry &entry, const Entry **existing) {
    uint32_t node = 0;
    for (char32_t c : phrase) {
        uint32_t next = Child(node, c);
        if (next == 0) {
            next = static_cast<uint32_t>(terminal_.size());
            terminal_.push_back(-1);
            edges_.emplace(static_cast<uint64_t>(node) << 32 | c, next);
        }
        node = next;
    }
    if (terminal_[node] >= 0) {
        const Entry &old = entries_[terminal_[node]];
        // The entry that came first, with its weight and where, stays.
        if (old.value == entry.value)
            return true;
        if (existing)
            *existing = &old;
        return false;
    }
    terminal_[node] = static_cast<int32_t>(entries_.size());
    entries_.push_back(entry);
    return true;
}

void PhraseTable::FindAt(std::u32string_view text, size_t pos, std::vector<Hit> *hits) const {
    if (pos >= text.size())
        return;
    const bool wordStart = IsAsciiAlnum(text[pos]);
    // Inside an ASCII word nothing starts, so "xian" is not found within "xiangtan".
    if (wordStart && pos > 0 && IsAsciiAlnum(text[pos - 1]))
        return;
    uint32_t node = 0;
    for (size_t i = pos; i < text.size(); ++i) {
        node = Child(node, text[i]);
        if (node == 0)
            return;
        if (terminal_[node] < 0)
            continue;
        const bool wordEnd = IsAsciiAlnum(text[i]);
        // Likewise a hit may not end inside an ASCII word.
        if (wordEnd && i + 1 < text.size() && IsAsciiAlnum(text[i + 1]))
            continue;
        hits->push_back({i + 1, &entries_[terminal_[node]]});
    }
}

}  // namespace msc::semantic
