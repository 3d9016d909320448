/*
 * Keeps a parameter list as key-value pairs in their order of first appearance, with keys
 * lowercased, so every lookup is case-insensitive while values keep their case. Parse builds into
 * a local list and replaces the object's contents only when the whole text parsed, keeping that
 * text in source_. AddMissing merges another list in, and the receiver's values win.
 */
#include "Params.h"

#include "Text.h"

#include <algorithm>
#include <charconv>

namespace msc {

using appbase::Trim;
constexpr auto Lower = appbase::ToLowerAscii;


// Example with separator ',': "A=1,,a=3" yields the single item a with value 3, because empty
// items are skipped and a repeated key keeps its first position.
bool Params::Parse(std::string_view text, char separator) {
    std::string source(text);
    std::vector<std::pair<std::string, std::string>> items;
    while (!text.empty()) {
        size_t end = text.find(separator);
        std::string_view item = Trim(text.substr(0, end));
        // The last item has no separator after it; npos empties text and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (item.empty())
            continue;
        std::string_view key, rawValue;
        if (!appbase::SplitKeyValue(item, &key, &rawValue))
            return false;
        std::string lowered = Lower(key);
        std::string value(rawValue);
        auto it = std::find_if(items.begin(), items.end(),
                               [&](const auto &kv) { return kv.first == lowered; });
        if (it != items.end())
            it->second = std::move(value);  // the last of repeated keys counts
        else
            items.emplace_back(std::move(lowered), std::move(value));
    }
    items_ = std::move(items);
    source_ = std::move(source);
    return true;
}

void Params::Set(std::string_view key, std::string_view value) {
    std::string lowered = Lower(Trim(key));
    for (auto &kv : items_) {
        if (kv.first == lowered) {
            kv.second = std::string(Trim(value));
            return;
        }
    }
    items_.emplace_back(std::move(lowered), std::string(Trim(value)));
}

// Keys of other are already lowercased, so Has matches them directly.
void Params::AddMissing(const Params &other) {
    for (const auto &kv : other.items_)
        if (!Has(kv.first))
            items_.push_back(kv);
}

bool Params::Has(std::string_view key) const {
    std::string lowered = Lower(key);
    return std::any_of(items_.begin(), items_.end(),
                       [&](const auto &kv) { return kv.first == lowered; });
}

std::string Params::Get(std::string_view key, std::string_view fallback) const {
    std::string lowered = Lower(key);
    for (const auto &kv : items_)
        if (kv.first == lowered)
            return kv.second;
    return std::string(fallback);
}

// The whole value must be a decimal number that fits in a long. "12x", "" and "+5" give the
// fallback, because from_chars accepts a leading '-' but not '+'.
long Params::GetInt(std::string_view key, long fallback) const {
    if (!Has(key))
        return fallback;
    std::string value = Get(key);
    long result = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (ec != std::errc() || end != value.data() + value.size())
        return fallback;
    return result;
}

// Example: items a=1 and b=2 give "a = 1, b = 2", in stored order.
std::string Params::ToString() const {
    std::string out;
    for (const auto &kv : items_) {
        if (!out.empty())
            out += ", ";
        out += kv.first + " = " + kv.second;
    }
    return out;
}

}  // namespace msc
