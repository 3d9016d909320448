/*
 * Recognises one handwritten character through the character engine. InitEngine reads the language
 * settings and loads the Tibetan map when the range is tibetan. StartCharEngine then acquires the
 * dictionary, checks it and starts the engine in memory this object owns, with word0_ as the
 * handle and word1_ as the memory. Each Recog runs through RecogWith: the result is emptied,
 * SetConfig turns the call's keys into engine parameters, and RecogCandidates copies and pads the
 * writing, recognises it and builds each candidate through a callback that the gesture recogniser
 * replaces. UninitEngine releases what InitEngine took.
 */
#include "HwrRecogLetter.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "CharEngine.h"
#include "HwrLog.h"
#include "LibraryContext.h"
#include "SublangTable.h"
#include "hwrbase/Utf.h"
#include "vra_hwr.h"

namespace hwrlocal {

namespace {

// The engine reads at most this much of a writing (a longer one is cut to its first 1022 pairs
// and the two end pairs), so that is all we copy for it.
constexpr size_t kEngineInputValues = 4096 / 2;

// Case-insensitive, so "Tibetan" matches too.
bool IsTibetan(const std::string &recogRange) {
    return strcasecmp(recogRange.c_str(), "tibetan") == 0;
}

}  // namespace

// atol takes the leading number: "5" and "5x" both give 5, and a missing or non-numeric value
// gives 0.
int32_t CandidateCount(const qvcommon::ConfigAssistant &config) {
    return static_cast<int32_t>(std::atol(config.Get("candnum").c_str()));
}

HwrRecogLetter::~HwrRecogLetter() {
    // A session dropped without its stop still gives back its memory and its files.
    if (word0_ || word1_ || !acquired_.empty())
        UninitEngine();
}

void HwrRecogLetter::SetParam(int id, int32_t value) {
    CharEngineSetParam(Handle(), id, &value);
}

int HwrRecogLetter::StartCharEngine(const std::string &resPrefix, const char *fileName,
                                    const char *name) {
    const std::string path = qvcommon::GetResPath(resPrefix, fileName);
    uint32_t size = 0;
    // Every failure below calls ReleaseResources, so a failed start keeps no acquired resource.
    const uint8_t *dictionary = AcquireResource(path, &size);
    if (!dictionary) {
        QV_LOG_INFO(QV_TAG_LOCAL, name, " %s missing", path.c_str());
        ReleaseResources();
        return HWR_ERR_RESOURCE_MISSING;
    }
    // Working memory for the engine; on success it is kept in word1_ and freed only after the
    // engine has ended.
    void *memory = std::malloc(kCharEngineWorkSize);
    if (!memory) {
        ReleaseResources();
        return HWR_ERR_NO_MEMORY;
    }
    QV_LOG_INFO(QV_TAG_LOCAL, name, " Start character engine session.");
    // The engine trusts the image it is given: check it whole first, as only we know its size.
    void *handle = CharEngineCheckDictionary(dictionary, size) == 0
                       ? CharEngineStart(dictionary, nullptr, memory)
                       : nullptr;
    if (!handle) {
        QV_LOG_FAIL(QV_TAG_LOCAL, name, " Start engine session failed.");
        std::free(memory);
        ReleaseResources();
        return HWR_ERR_ENGINE_SESSION;
    }
    word0_ = handle;
    word1_ = memory;
    return 0;
}

int HwrRecogLetter::InitEngine(const std::string &, const std::string &resPrefix, bool) {
    static const char *const kName = "HwrRecogLetter::InitEngine";
    QV_TRACE(QV_TAG_LOCAL, kName);
    if (int code = ReadLangFromConfRes(resPrefix)) {
        ReleaseResources();
        return code;
    }
    // The map is loaded only for a tibetan range, and a missing map fails the whole start.
    if (IsTibetan(recogRange_)) {
        if (int code = ReadTibetanMap(resPrefix)) {
            ReleaseResources();
            return code;
        }
    }
    return StartCharEngine(resPrefix, "letter.dic", kName);
}

int HwrRecogLetter::UninitEngine() {
    QV_TRACE(QV_TAG_LOCAL, "HwrRecogLetter::UninitEngine");
    ReleaseResources();
    tibetanMap_.clear();
    // The engine is ended before its working memory in word1_ is freed.
    if (word0_) {
        CharEngineEnd(word0_);
        word0_ = nullptr;
    }
    std::free(word1_);
    word1_ = nullptr;
    return 0;
}

int HwrRecogLetter::ReadTibetanMap(const std::string &resPrefix) {
    static const char *const kName = "HwrRecogLetter::ReadTibetanMap";
    QV_TRACE(QV_TAG_LOCAL, kName);
    std::ifstream in(qvcommon::GetResPath(resPrefix, "tibetanmap.txt"));
    if (!in)
        return HWR_ERR_RESOURCE_MISSING;
    // Malformed entries are counted and skipped rather than failing the load.
    int skipped = 0;
    ReadTibetanMapStream(in, tibetanMap_, &skipped);
    if (skipped > 0)
        QV_LOG_WARN(QV_TAG_LOCAL, kName, " %d malformed entries skipped.", skipped);
    return 0;
}

int HwrRecogLetter::ValidateSublang(const qvcommon::ConfigAssistant &config, int32_t &value) {
    static const char *const kName = "HwrRecogLetter::ValidateSublang";
    QV_TRACE(QV_TAG_LOCAL, kName);
    // Exact: "Latin" names no sub-language script.
    if (language_ != "arabic" && language_ != "cyrillic" && language_ != "latin")
        return 0;
    std::string sublang;
    // A missing key fails before the language is looked up, but an empty value is refused only for
    // a language that has a sub-language row.
    if (!config.GetValue("sublang", sublang))
        return HWR_ERR_NO_SUBLANG;
    const SublangRow *row = FindSublangRow(language_);
    if (!row) {
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " capkey <%s> not in sublang list.", language_.c_str());
        return 0;
    }
    if (sublang.empty())
        return HWR_ERR_NO_SUBLANG;
    // The name's position in the row becomes the engine's sub-language value.
    const int position = FindSublang(*row, sublang);
    if (position < 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Sublang <%s> invalid.", sublang.c_str());
        return HWR_ERR_CONFIG;
    }
    value = position;
    return 0;
}

int HwrRecogLetter::SetConfig(const qvcommon::ConfigAssistant &config) {
    QV_TRACE(QV_TAG_LOCAL, "HwrRecogLetter::SetConfig");
    // Exact comparisons: "HALF" is full width.
    SetParam(kCharParamWidth, config.Get("fullhalf") == "half" ? 1 : 0);
    const std::string dispcode = config.Get("dispcode");
    // tosimplified gives 1, totraditional gives 2, and anything else gives 0.
    SetParam(kCharParamDisplay, dispcode == "tosimplified"    ? 1
                                : dispcode == "totraditional" ? 2
                                                              : 0);
    uint32_t range = 0;
    // A bad range ends the call after width and display are already set on the engine.
    if (int code = ParseRecogRange(config, range))
        return code;
    SetParam(kCharParamRange, static_cast<int32_t>(range));
    SetParam(kCharParamCandidates, CandidateCount(config));
    bool openslant = false;
    config.GetBool("openslant", openslant);
    // With openslant on, the rotation parameter is 7; off or absent, it is 0.
    SetParam(kCharParamRotations, openslant ? 7 : 0);
    int32_t sublang = -1;
    const int code = ValidateSublang(config, sublang);
    // -1 means ValidateSublang set no value, so the parameter is left as it was; its error code is
    // still returned after the other parameters have been set.
    if (code == 0 && sublang != -1)
        SetParam(kCharParamSublang, sublang);
    return code;
}

int HwrRecogLetter::RecogCandidates(
    const int16_t *strokes, uint32_t length, HwrRecogResult *result, const char *name,
    const std::function<bool(uint16_t, qvcommon::RecogCandidate &)> &makeItem) {
    QV_LOG_INFO(QV_TAG_LOCAL, name, " Character recog.");
    // The engine finds the end of the writing by its end pair and may cut it in place: it works
    // on a copy, padded with end pairs so that data without one is not read past its length.
    // Both values of an end pair are -1, so the padding is right from any value on.
    static_assert(HWR_MARK_X == HWR_WRITING_END_Y);
    int16_t writing[kEngineInputValues];
    // `length` counts bytes: 10000 bytes give 5000 values, cut to 2048 (4096 bytes). Null strokes
    // give 0 values, so the engine sees a writing made only of padding.
    const size_t values = std::min<size_t>(strokes ? length / 2 : 0, kEngineInputValues);
    if (values > 0)
        std::memcpy(writing, strokes, values * 2);
    std::fill(writing + values, writing + kEngineInputValues, int16_t{HWR_WRITING_END_Y});
    // Room for every count the engine stores (up to 50), not only the 10 the kit allows.
    uint16_t codes[kCharMaxCandidates + 1] = {};
    // Without a started engine the call fails like an engine error.
    const int count = Handle() ? CharEngineRecog(Handle(), writing, codes, nullptr, nullptr) : -1;
    if (count < 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, name, " Recog failed.");
        return HWR_ERR_ENGINE;
    }
    // No candidates counts as success, with the result left empty by RecogWith.
    if (count == 0) {
        QV_LOG_WARN(QV_TAG_LOCAL, name, " 0 result returned.");
        return 0;
    }
    try {
        // One candidate per engine code, in the engine's order; a callback returning false ends
        // the call with HWR_ERR_NO_MEMORY.
        std::vector<qvcommon::RecogCandidate> candidates(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (!makeItem(codes[i], candidates[i]))
                return HWR_ERR_NO_MEMORY;
        if (qvcommon::FillRecogResult(result, candidates) != 0) {
            QV_LOG_FAIL(QV_TAG_LOCAL, name, " Allocate memory failed.");
            return HWR_ERR_NO_MEMORY;
        }
    } catch (const std::bad_alloc &) {
        QV_LOG_FAIL(QV_TAG_LOCAL, name, " Allocate memory failed.");
        return HWR_ERR_NO_MEMORY;
    }
    return 0;
}

int HwrRecogLetter::RecogWith(
    const char *name, const int16_t *strokes, uint32_t length, HwrRecogResult *result,
    const std::function<int()> &configure,
    const std::function<bool(uint16_t, qvcommon::RecogCandidate &)> &makeItem) {
    QV_TRACE(QV_TAG_LOCAL, name);
    // Emptied before configuring, so a configuration failure returns an empty result.
    qvcommon::EmptyRecord(result);
    if (int code = configure())
        return code;
    return RecogCandidates(strokes, length, result, name, makeItem);
}

int HwrRecogLetter::Recog(const int16_t *strokes, uint32_t length,
                          const qvcommon::ConfigAssistant &config, HwrRecogResult *result) {
    return RecogWith(
        "HwrRecogLetter::Recog", strokes, length, result, [&] { return SetConfig(config); },
        [this](uint16_t code, qvcommon::RecogCandidate &item) {
            return MakeResultItem(code, item);
        });
}

// A code missing from the map, or any code outside a tibetan range, becomes its single UTF-16 unit
// in UTF-8; every path returns true.
bool HwrRecogLetter::MakeResultItem(uint16_t code, qvcommon::RecogCandidate &item) {
    item.values.clear();
    if (IsTibetan(recogRange_)) {
        const auto it = tibetanMap_.find(code);
        if (it != tibetanMap_.end()) {
            item.text = hwrbase::Utf16ToUtf8(it->second.data(), it->second.size());
            return true;
        }
    }
    item.text = hwrbase::Utf16ToUtf8(&code, 1);
    return true;
}

}  // namespace hwrlocal
