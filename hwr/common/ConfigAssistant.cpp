/*
 * Holds a configuration as a map from lower-cased, trimmed keys to trimmed values, filled from a
 * "key=value,key=value" text or through AddItem and Merge. Values are read back by key without
 * regard to case, as text, a yes flag or a bounded integer. CheckAndRebuild walks a rule table to
 * refuse values outside an allowed list, report a missing key with the rule's code, or fill in a
 * default.
 */
#include "ConfigAssistant.h"

#include <cstring>

#include "HwrLog.h"
#include "StringUtil.h"
#include "vra_hwr.h"

namespace qvcommon {

bool ConfigAssistant::ParseConfig(const char *text) {
    // A null text is an empty configuration, not an error.
    if (!text)
        return true;
    for (const std::string &piece : SplitString(text, ',')) {
        // Blank pieces, such as the one after a trailing comma, are skipped.
        if (Trim(piece).empty())
            continue;
        hwrbase::KeyValue item;
        const bool ok = hwrbase::SplitKeyValue(piece, &item) && AddItem(item.key, item.value);
        if (!ok) {
            // One bad piece empties the whole map, including every item already held, so a refused
            // text never leaves a partial configuration.
            items_.clear();
            return false;
        }
    }
    return true;
}

bool ConfigAssistant::AddItem(const std::string &key, const std::string &value) {
    std::string k = Trim(ToLower(key));
    std::string v = Trim(value);
    if (k.empty() || v.empty())
        return false;
    // A repeated key replaces the earlier value.
    items_[k] = v;
    return true;
}

bool ConfigAssistant::GetValue(const std::string &key, std::string &value) const {
    // The lookup key is lower-cased but not trimmed, so " Key" does not find "key".
    auto it = items_.find(ToLower(key));
    if (it == items_.end())
        return false;
    value = it->second;
    return true;
}

std::string ConfigAssistant::Get(const std::string &key, const std::string &fallback) const {
    auto it = items_.find(ToLower(key));
    return it == items_.end() ? fallback : it->second;
}

bool ConfigAssistant::HasKey(const std::string &key) const {
    return items_.count(ToLower(key)) != 0;
}

bool ConfigAssistant::GetBool(const std::string &key, bool &flag) const {
    std::string v;
    if (!GetValue(key, v))
        return false;
    // Only the exact text "yes" is true; any other value gives false but still counts as found.
    flag = v == "yes";
    return true;
}

bool ConfigAssistant::GetInt(const std::string &key, int &value, int minimum, int maximum) const {
    std::string v;
    if (!GetValue(key, v) || v.empty())
        return false;
    if (v.find_first_not_of("0123456789-") != std::string::npos)
        return false;
    size_t i = 0;
    bool negative = v[0] == '-';
    if (negative)
        ++i;
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        // The bound checked below also keeps n far from the long long limit on the next
        // multiplication.
        n = n * 10 + (v[i] - '0');
        // Anything this far out is outside every 32-bit range.
        if (n > 10000000000LL)
            return false;
    }
    if (negative)
        n = -n;
    if (n < minimum || n > maximum)
        return false;
    value = static_cast<int>(n);
    return true;
}

bool ConfigAssistant::RemoveItem(const std::string &key) {
    return items_.erase(ToLower(key)) != 0;
}

void ConfigAssistant::Merge(const ConfigAssistant &other) {
    for (const auto &[k, v] : other.items_)
        AddItem(k, v);
}

std::string ConfigAssistant::ToString() const {
    std::string out;
    for (const auto &[k, v] : items_) {
        if (!out.empty())
            out += ',';
        out += k;
        out += '=';
        out += v;
    }
    return out;
}

int ConfigAssistant::CheckAndRebuild(const ConfigKeyRule *table, size_t rows) {
    static const char *kName = "ConfigAssistant::CheckAndRebuild";
    for (size_t r = 0; r < rows; ++r) {
        const ConfigKeyRule &rule = table[r];
        std::string value;
        // rule.allowed lists values between bars, such as "|no|yes|"; the value "yes" is searched
        // as "|yes|", so a value that is only part of an allowed one, like "ye", does not match.
        if (GetValue(rule.key, value)) {
            // A value holding '|' could match across two allowed values ("no|yes"); refuse it.
            bool allowed = !rule.allowed || (value.find('|') == std::string::npos &&
                                             strstr(rule.allowed, ("|" + value + "|").c_str()));
            if (!allowed) {
                QV_LOG_TRACE(QV_TAG_COMMON, kName, " config:%s", ToString().c_str());
                QV_LOG_FAIL(QV_TAG_COMMON, kName, " key:%s,value:%s invalid", rule.key,
                            value.c_str());
                return HWR_ERR_CONFIG;
            }
        } else if (rule.missingCode != 0) {
            QV_LOG_TRACE(QV_TAG_COMMON, kName, " config:%s", ToString().c_str());
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " %s missing.", rule.key);
            return rule.missingCode;
        } else if (rule.defaultValue) {
            // A default is added only when the key is absent and the rule has no missingCode.
            AddItem(rule.key, rule.defaultValue);
        }
    }
    return 0;
}

}  // namespace qvcommon
