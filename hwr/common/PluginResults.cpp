/*
 * Builds and frees the malloc-based result records a plug-in hands out: recognition candidates,
 * each with a text and optional 16-bit values, and plain lists of texts. Each fill helper builds
 * into locals and writes to the caller's record only after every allocation has succeeded, so a
 * failure leaves the record empty and nothing allocated. The free helpers release each item's
 * contents, then the array, then empty the record. A second free of the same record therefore
 * finds a null array and a count of 0, and does nothing.
 */
#include "PluginResults.h"

#include <cstdlib>
#include <cstring>

namespace qvcommon {
namespace {

// Copies size()+1 bytes so the terminating null comes along. A null return means malloc failed,
// and every caller reports that as HWR_ERR_NO_MEMORY.
char *DupText(const std::string &s) {
    char *p = static_cast<char *>(malloc(s.size() + 1));
    if (p)
        memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Entries may be null here, because callers allocate the array with calloc and may stop filling it
// partway.
void FreeTexts(char **items, uint32_t count) {
    if (!items)
        return;
    for (uint32_t i = 0; i < count; ++i)
        free(items[i]);
    free(items);
}

template <class Record>
void FreeTextRecord(Record *result) {
    if (!result)
        return;
    FreeTexts(result->items, result->count);
    // Emptied after freeing so the record keeps no pointers to released memory.
    EmptyRecord(result);
}

// Empty input is a success with items null and count 0, and nothing is allocated.
int FillTexts(char **&items, uint32_t &count, const std::vector<std::string> &texts) {
    items = nullptr;
    count = 0;
    if (texts.empty())
        return 0;
    // calloc zeroes every slot. If the copy at index 2 of 5 fails, FreeTexts can still walk all 5
    // slots, since slots 3 and 4 are null.
    char **out = static_cast<char **>(calloc(texts.size(), sizeof(char *)));
    if (!out)
        return HWR_ERR_NO_MEMORY;
    for (size_t i = 0; i < texts.size(); ++i) {
        out[i] = DupText(texts[i]);
        if (!out[i]) {
            FreeTexts(out, static_cast<uint32_t>(texts.size()));
            return HWR_ERR_NO_MEMORY;
        }
    }
    // The outputs are set only here, once every copy has succeeded.
    items = out;
    count = static_cast<uint32_t>(texts.size());
    return 0;
}

}  // namespace

int FillRecogResult(HwrRecogResult *result, const std::vector<RecogCandidate> &candidates) {
    if (!result)
        return HWR_ERR_INVALID_ARG;
    // This only clears the fields and frees nothing, so the record must arrive empty or what it
    // owned is lost.
    EmptyRecord(result);
    if (candidates.empty())
        return 0;
    // calloc leaves text, values and value_count zero. A candidate without values keeps a null
    // array and a count of 0, and a partly built array holds only nulls past the failing item.
    auto *items =
        static_cast<HwrRecogResultItem *>(calloc(candidates.size(), sizeof(HwrRecogResultItem)));
    if (!items)
        return HWR_ERR_NO_MEMORY;
    // `built` owns the array until the end; the caller's record is written only after every
    // candidate is copied.
    HwrRecogResult built{items, static_cast<uint32_t>(candidates.size())};
    for (size_t i = 0; i < candidates.size(); ++i) {
        const RecogCandidate &c = candidates[i];
        items[i].text = DupText(c.text);
        if (!items[i].text) {
            FreeRecogResult(&built);
            return HWR_ERR_NO_MEMORY;
        }
        if (!c.values.empty()) {
            items[i].values = static_cast<uint16_t *>(malloc(c.values.size() * sizeof(uint16_t)));
            if (!items[i].values) {
                FreeRecogResult(&built);
                return HWR_ERR_NO_MEMORY;
            }
            memcpy(items[i].values, c.values.data(), c.values.size() * sizeof(uint16_t));
            items[i].value_count = static_cast<uint32_t>(c.values.size());
        }
    }
    *result = built;
    return 0;
}

int FillTextResult(HwrPinyinResult *result, const std::vector<std::string> &texts) {
    return result ? FillTexts(result->items, result->count, texts) : HWR_ERR_INVALID_ARG;
}

int FillTextResult(HwrAssociateResult *result, const std::vector<std::string> &texts) {
    return result ? FillTexts(result->items, result->count, texts) : HWR_ERR_INVALID_ARG;
}

// Each item's values and text are freed before the array. A null array with a nonzero count skips
// the loop.
void FreeRecogResult(HwrRecogResult *result) {
    if (!result)
        return;
    if (result->items) {
        for (uint32_t i = 0; i < result->count; ++i) {
            free(result->items[i].values);
            free(result->items[i].text);
        }
        free(result->items);
    }
    EmptyRecord(result);
}

void FreeTextResult(HwrPinyinResult *result) {
    FreeTextRecord(result);
}

void FreeTextResult(HwrAssociateResult *result) {
    FreeTextRecord(result);
}

void FreePenScriptResult(HwrPenScriptResult *result) {
    if (!result)
        return;
    if (result->items) {
        for (uint32_t i = 0; i < result->count; ++i)
            free(result->items[i].data);
        free(result->items);
    }
    EmptyRecord(result);
}

}  // namespace qvcommon
