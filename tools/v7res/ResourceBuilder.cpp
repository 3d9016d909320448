/*
 * Turns named settings, network weights, word lists and n-gram counts into sectioned resource
 * files. Each ApplySetting overload checks a "NAME=VALUE" item against its own table and writes
 * the matching field. BuildMainResource lays the main settings into a fixed-size configuration
 * section, followed by a section of raw weight floats. BuildAdditionalResource sorts and cleans
 * the word list, estimates n-gram costs, builds the word model and pairs it with a word-pass
 * configuration section. ReadWords gives these builders their word lists.
 */
#include "ResourceBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "NgramEstimator.h"
#include "SectionedResource.h"
#include "V7EngineRecord.h"
#include "WordModel.h"
#include "hwrbase/LittleEndian.h"
#include "hwrbase/Text.h"
#include "hwrbase/Utf.h"

namespace v7res {

namespace {

// A setting by name: its field and the values it may take.
struct Setting {
    const char *name;
    // It is written only when the name matches and the value lies within lo..hi.
    uint32_t *field;
    // The bounds are inclusive, and the defaults allow any uint32_t value.
    uint32_t lo = 0, hi = UINT32_MAX;
};

// Applies "NAME=VALUE" to the setting of that name.
bool Apply(const std::string &item, std::initializer_list<Setting> settings, std::string *error) {
    // The value is parsed as an integer in 0..UINT32_MAX before the name is looked up, so
    // "nosuch=abc" reports a bad value rather than an unknown name.
    hwrbase::KeyValue kv;
    if (!hwrbase::SplitKeyValue(item, &kv) || kv.value.empty()) {
        *error = "expected NAME=VALUE, got '" + item + "'";
        return false;
    }
    long long v = 0;
    if (!hwrbase::ParseInteger(kv.value, 0, UINT32_MAX, &v)) {
        *error = "'" + item + "': the value must be a non-negative integer";
        return false;
    }
    // The first setting with a matching name is used. Ranges are per setting, so "span=300" fails
    // while "beam=300" passes.
    for (const Setting &s : settings) {
        if (kv.key != s.name)
            continue;
        if (v < s.lo || v > s.hi) {
            *error = "'" + item + "' is out of range";
            return false;
        }
        *s.field = static_cast<uint32_t>(v);
        return true;
    }
    *error = "unknown setting '" + kv.key + "'";
    return false;
}

}  // namespace

// Accepted ranges: candidates 1..32, splitmode 0..5, param3 0..2, width 0..1 and span 1..255,
// which fits the one byte it is stored in. Beam and weight may be any value from 1 upward.
bool ApplySetting(MainSettings *s, const std::string &item, std::string *error) {
    return Apply(item,
                 {{"param3", &s->param3, 0, 2},
                  {"candidates", &s->candidates, 1, 32},
                  {"splitmode", &s->splitMode, 0, 5},
                  {"width", &s->width, 0, 1},
                  {"beam", &s->beam, 1},
                  {"span", &s->span, 1, 255},
                  {"weight", &s->weight, 1}},
                 error);
}

bool ApplySetting(WordPassSettings *s, const std::string &item, std::string *error) {
    return Apply(item,
                 {{"beam", &s->beam, 1},
                  {"span", &s->span, 1, 255},
                  {"weight", &s->weight, 1},
                  {"order", &s->order, 0, 9},
                  {"lookahead", &s->lookAhead, 0, 1},
                  {"lookaheadcost", &s->lookAheadCost, 0, 255},
                  {"modelweight", &s->modelWeight, 1}},
                 error);
}

std::vector<unsigned char> BuildMainResource(const MainSettings &s,
                                             const std::vector<float> &weights) {
    using namespace v7config;
    // The configuration starts as zeros. Each flag range below then marks its allowed values with
    // 1.
    std::vector<unsigned char> config(kSize, 0);
    std::fill(config.begin() + kParam0Flags, config.begin() + kParam0Flags + kParam0Count, 1);
    std::fill(config.begin() + kParam1Flags, config.begin() + kParam1Flags + kParam1Count, 1);
    // The eight character classes this recogniser knows are allowed and set at the start.
    std::fill(config.begin() + kCharSetFlags, config.begin() + kCharSetFlags + 8, 1);
    // The three param3 flags and the six splitmode flags match the value ranges that ApplySetting
    // accepts for those settings.
    std::fill(config.begin() + kParam3Flags, config.begin() + kParam3Flags + 3, 1);
    std::fill(config.begin() + kSplitModeFlags, config.begin() + kSplitModeFlags + 6, 1);
    hwrbase::PutU32(&config[kDefaultParam3], s.param3);
    hwrbase::PutU32(&config[kDefaultCandidates], s.candidates);
    hwrbase::PutU32(&config[kDefaultSplitMode], s.splitMode);
    hwrbase::PutU32(&config[kDefaultWidth], s.width);
    hwrbase::PutU32(&config[kCharBeam], s.beam);
    config[kCharSpan] = static_cast<unsigned char>(s.span);
    hwrbase::PutU32(&config[kCharCostWeight], s.weight);
    // Four bytes per float.
    std::vector<unsigned char> section(weights.size() * 4);
    std::memcpy(section.data(), weights.data(), section.size());  // little-endian host
    // Section 0 is the configuration and section 1 the weights.
    return v7::SectionedResource::Build({config, section});
}

std::vector<unsigned char> BuildAdditionalResource(
    const WordPassSettings &s, std::vector<std::u16string> words, int order,
    const std::map<std::vector<uint32_t>, uint64_t> &counts) {
    using namespace v7config;
    // Sorting, removing duplicates and then removing the empty word fixes the token numbering.
    // Word i becomes token kFirstWordToken + i, and tokenCount is the word count plus
    // kFirstWordToken. The counts must have been read against the same list for their tokens to
    // match.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    words.erase(std::remove(words.begin(), words.end(), std::u16string()), words.end());
    const auto ngrams =
        EstimateNgrams(static_cast<uint32_t>(words.size()) + v7::kFirstWordToken, order, counts);
    const std::vector<unsigned char> model = v7::BuildWordModel(words, order, true, ngrams);
    // A model that could not be built gives an empty result, the failure value the header
    // documents.
    if (model.empty())
        return {};
    std::vector<unsigned char> config(kWordSize, 0);
    hwrbase::PutU32(&config[kWordBeam], s.beam);
    config[kWordSpan] = static_cast<unsigned char>(s.span);
    hwrbase::PutU32(&config[kWordCostWeight], s.weight);
    // Order 0 in the settings stores the order the model was built with.
    config[kWordOrder] = static_cast<unsigned char>(s.order ? s.order : order);
    config[kWordLookAhead] = static_cast<unsigned char>(s.lookAhead);
    config[kWordLookAheadCost] = static_cast<unsigned char>(s.lookAheadCost);
    hwrbase::PutU32(&config[kWordModelWeight], s.modelWeight);
    return v7::SectionedResource::Build({config, model});
}

// The result has one section, the list that BuildWordList makes.
std::vector<unsigned char> BuildWordListResource(std::vector<std::u16string> words) {
    return v7::SectionedResource::Build({v7::BuildWordList(std::move(words))});
}

bool ReadWords(const std::string &text, bool lettersOnly, std::vector<std::u16string> *words,
               std::string *error) {
    words->clear();
    std::istringstream in(text);
    std::string line;
    // lineNo counts every line, skipped ones included, so an error names the line as it is in the
    // file.
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Trailing CR, spaces and tabs are cut, so CRLF files and padded lines give the same
        // words. Leading whitespace stays.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        // The test is byte by byte, so with lettersOnly any line holding a non-ASCII byte is
        // dropped before the UTF-8 check.
        if (lettersOnly && !std::all_of(line.begin(), line.end(), [](unsigned char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            }))
            continue;
        std::u16string w;
        if (!hwrbase::Utf8ToUtf16(line, &w)) {
            *error = "line " + std::to_string(lineNo) + ": not UTF-8 text";
            return false;
        }
        words->push_back(std::move(w));
    }
    return true;
}

}  // namespace v7res
