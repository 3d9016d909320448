// PhraseTable: the phrases of one slot type (cities, sites, languages, ...) with the value each
// stands for, found at any position of a normalised request. A phrase that begins or ends with an
// ASCII letter or digit matches only as whole words ("xian" not inside "xiangtan").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace msc::semantic {

class PhraseTable {
  public:
    struct Entry {
        std::string value;  // UTF-8, what the slot receives
        float weight = 1;   // how sure a match is, against free text (1: sure)
        std::string where;  // "file:line" that added it, for error messages
    };
    struct Hit {
        size_t end;  // one past the phrase in the text
        const Entry *entry;
    };

    // Adds a normalised phrase. False (and *existing set) when the phrase is already there with
    // another value; the same phrase with the same value again is ignored.
    bool Add(std::u32string_view phrase, const Entry &entry, const Entry **existing = nullptr);
    // Appends every phrase that starts at `pos` of `text` (longest last).
    void FindAt(std::u32string_view text, size_t pos, std::vector<Hit> *hits) const;
    size_t size() const { return entries_.size(); }

    // A table of place names (a gazetteer): a name right before 路, 街, 站, 大学, ... is part of a
    // street, station or school name (南京路, 北京西站), not the place.
    bool placeNames = false;

  private:
    uint32_t Child(uint32_t node, char32_t c) const;

    std::unordered_map<uint64_t, uint32_t> edges_;  // (node << 32 | character) -> node
    std::vector<int32_t> terminal_{-1};             // node -> entry index or -1; node 0 is the root
    std::vector<Entry> entries_;
};

}  // namespace msc::semantic
