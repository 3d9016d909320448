/*
 * Runs one session against a loaded recognition plug-in. Start stores the configuration and the
 * realtime flag, then opens the plug-in session, whose handle every later request passes back.
 * Recog, GetPinYin, GetAssociateWords and GetPenScript go through Relay: it merges the call's
 * configuration, asks the plug-in, deep-copies the plug-in's record into front-end memory and
 * hands the plug-in's record straight back to its free entry point. The caller's copy is later
 * released with FreeRecogResult, FreeTextList or FreePenScriptResult, which match the allocators
 * used here: new[] for arrays and malloc for texts.
 */
#include "HwrSession.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "HwrDllInterface.h"
#include "HwrLog.h"
#include "HwrToolFunc.h"
#include "PluginResults.h"

namespace {

// Copies a NUL-terminated text into malloc'd memory, so that free() in the Free functions releases
// it. A null text copies as "" (one byte), so null comes back only when malloc fails. For example,
// "ab" takes 3 bytes.
char *CopyText(const char *text) {
    if (!text)
        text = "";
    size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(malloc(n));
    if (p)
        memcpy(p, text, n);
    return p;
}

// Deep-copies the plug-in's record `from` into `out` (front-end memory: arrays with new, texts
// with malloc), item by item through `copyItem`, which is false when memory runs out. A failed
// copy is freed with `freeCopy` and leaves `out` empty. Traced as `name`.
template <class Record, class CopyItem, class FreeCopy>
bool CopyRecord(const Record &from, Record *out, const char *name, CopyItem copyItem,
                FreeCopy freeCopy) {
    QV_TRACE(QV_TAG_FRONTEND, name);
    // Emptying out first means every early return, the failing ones included, leaves it empty.
    qvcommon::EmptyRecord(out);
    // An empty record, or one without items, copies as an empty record and counts as success.
    if (from.count == 0 || !from.items)
        return true;
    using Item = std::remove_pointer_t<decltype(from.items)>;
    // The trailing () value-initialises every item, so pointers not yet copied are null. This lets
    // freeCopy walk the whole array after a partial copy.
    Record copy{new (std::nothrow) Item[from.count](), from.count};
    if (!copy.items) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, name, " new failed!");
        return false;
    }
    for (uint32_t i = 0; i < from.count; ++i) {
        if (!copyItem(from.items[i], copy.items[i])) {
            QV_LOG_FAIL(QV_TAG_FRONTEND, name, " new failed!");
            // copy.count is from.count, so the items after i are still value-initialised nulls,
            // and freeing them does nothing.
            freeCopy(&copy);
            return false;
        }
    }
    *out = copy;
    return true;
}

bool CopyTextItem(const char *src, char *&dst) {
    dst = CopyText(src);
    return dst != nullptr;
}

// The text is copied first. If the values allocation then fails, the text already stored in dst is
// released by the record's freeCopy, because dst is one of copy.items. value_count stays 0 from
// value-initialisation when there are no values.
bool CopyRecogItem(const HwrRecogResultItem &src, HwrRecogResultItem &dst) {
    dst.text = CopyText(src.text);
    if (!dst.text)
        return false;
    if (src.value_count == 0 || !src.values)
        return true;
    dst.values = new (std::nothrow) uint16_t[src.value_count];
    if (!dst.values)
        return false;
    // The byte count is value_count times 2; for example, 3 values copy 6 bytes.
    memcpy(dst.values, src.values, src.value_count * sizeof(uint16_t));
    dst.value_count = src.value_count;
    return true;
}

bool CopyPenScriptItem(const HwrPenScriptItem &src, HwrPenScriptItem &dst) {
    // Copies the plug-in-defined values and the dimensions. data is reset so that dst never points
    // at plug-in memory, which FreePenScriptResult would otherwise delete[].
    dst = src;
    dst.data = nullptr;
    // Negative dimensions describe no block.
    const size_t n = src.dim1 > 0 && src.dim2 > 0
                         ? static_cast<size_t>(src.dim1) * static_cast<size_t>(src.dim2)
                         : 0;
    if (n == 0 || !src.data)
        return true;
    dst.data = new (std::nothrow) int16_t[n];
    if (!dst.data)
        return false;
    memcpy(dst.data, src.data, n * sizeof(int16_t));
    return true;
}

// Adapts FreeTextList, which takes items and count by reference, to the record-pointer form that
// CopyRecord calls. It serves both the pinyin and the associate records, since both hold char**
// items.
constexpr auto kFreeTexts = [](auto *r) { HwrSession::FreeTextList(r->items, r->count); };

}  // namespace

HwrSession::HwrSession() {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::HwrSession");
}

HwrSession::~HwrSession() {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::~HwrSession");
}

HwrDllInterface *HwrSession::Dll() const {
    return static_cast<HwrDllInterface *>(dll_);
}

void HwrSession::RemoveReserved(qvcommon::ConfigAssistant &config) {
    config.RemoveItem("realtime");
}

int HwrSession::Start(const qvcommon::ConfigAssistant &config) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::Start");
    SetConfig(config);
    // realtime_ decides which stroke check Recog applies for the rest of the session.
    config_.GetBool("realtime", realtime_);
    // This runs after SetConfig, so a missing library or entry point still leaves config_ and
    // realtime_ set.
    if (!Dll() || !Dll()->VraHwrStartSession)
        return HWR_ERR_LOAD_PLUGIN;
    // The plug-in writes pluginHandle_, which every later request on this session passes back.
    return Dll()->VraHwrStartSession(&config_, &pluginHandle_);
}

int HwrSession::Stop() {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::Stop");
    // With no library there is no plug-in session to stop, so Stop reports success.
    if (!Dll())
        return 0;
    if (!Dll()->VraHwrStopSession)
        return HWR_ERR_LOAD_PLUGIN;
    return Dll()->VraHwrStopSession(&pluginHandle_);
}

template <class Record, class Ask>
int HwrSession::Relay(const qvcommon::ConfigAssistant &config, Record *out, Ask &&ask,
                      bool (*copy)(const Record &, Record *), int (*free)(Record *)) {
    qvcommon::ConfigAssistant merged;
    MergeConfig(config, merged);
    // The plug-in's record starts empty, so a plug-in that returns 0 without filling it yields an
    // empty copy.
    Record plugin{nullptr, 0};
    int code = ask(&merged, &plugin);
    if (code != 0)
        return code;  // a failing plug-in leaves nothing allocated
    bool copied = copy(plugin, out);
    // The plug-in's record goes back to the plug-in whether or not the copy succeeded. A failed
    // copy returns HWR_ERR_NO_MEMORY with out left empty.
    free(&plugin);
    return copied ? 0 : HWR_ERR_NO_MEMORY;
}

int HwrSession::Recog(const int16_t *strokes, uint32_t length,
                      const qvcommon::ConfigAssistant &config, HwrRecogResult *out) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::Recog");
    // A real-time piece may end with (-1,0) alone and may hold only pen-ups. A whole writing must
    // end with (-1,0)(-1,-1) and contain ink.
    bool valid = realtime_ ? HwrToolFunc::IsStrokesValid_RealTime(strokes, length)
                           : HwrToolFunc::IsStrokesValid(strokes, length);
    // This returns before Relay runs, so out is left untouched.
    if (!valid)
        return HWR_ERR_INVALID_ARG;
    return Relay(
        config, out,
        [&](const qvcommon::ConfigAssistant *merged, HwrRecogResult *r) {
            return Dll()->VraHwrRecog(pluginHandle_, merged, strokes, length, r);
        },
        CopyHwrRecogResult, Dll()->VraHwrFreeRecogResult);
}

int HwrSession::GetPinYin(const qvcommon::ConfigAssistant &config, const char *word,
                          HwrPinyinResult *out) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::GetPinYin");
    return Relay(
        config, out,
        [&](const qvcommon::ConfigAssistant *merged, HwrPinyinResult *r) {
            return Dll()->VraHwrGetPinyin(pluginHandle_, merged, word, r);
        },
        CopyHwrPinYinResult, Dll()->VraHwrFreePinyinResult);
}

int HwrSession::GetAssociateWords(const qvcommon::ConfigAssistant &config, const char *words,
                                  HwrAssociateResult *out) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::GetAssociateWords");
    return Relay(
        config, out,
        [&](const qvcommon::ConfigAssistant *merged, HwrAssociateResult *r) {
            return Dll()->VraHwrGetAssociateWords(pluginHandle_, merged, words, r);
        },
        CopyHwrAssociateResult, Dll()->VraHwrFreeAssociateResult);
}

int HwrSession::WordsAdjust(const qvcommon::ConfigAssistant &config, const char *words) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::WordsAdjust");
    qvcommon::ConfigAssistant merged;
    MergeConfig(config, merged);
    // There is no result record, so Relay is not used and the plug-in's code is returned as it is.
    return Dll()->VraHwrAssociateAdjustWords(pluginHandle_, &merged, words);
}

int HwrSession::GetPenScript(const qvcommon::ConfigAssistant &config, int32_t x, int32_t y,
                             HwrPenScriptResult *out) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::GetPenScript");
    return Relay(
        config, out,
        [&](const qvcommon::ConfigAssistant *merged, HwrPenScriptResult *r) {
            return Dll()->VraHwrGetPenscript(pluginHandle_, merged, x, y, r);
        },
        CopyHwrPenSciptResult, Dll()->VraHwrFreePenscriptResult);
}

int HwrSession::ConfirmResult(const HwrConfirmItem *item) {
    QV_TRACE(QV_TAG_FRONTEND, "HwrSession::ConfirmResult");
    return Dll()->VraHwrConfirmResult(pluginHandle_, item);
}

bool HwrSession::CopyHwrRecogResult(const HwrRecogResult &from, HwrRecogResult *out) {
    // FreeRecogResult can clean up a partial copy because it handles null values and null texts
    // item by item.
    return CopyRecord(from, out, "HwrSession::CopyHwrRecogResult", CopyRecogItem, FreeRecogResult);
}

bool HwrSession::CopyHwrPinYinResult(const HwrPinyinResult &from, HwrPinyinResult *out) {
    // Each pinyin text gets its own malloc, and kFreeTexts frees them one by one.
    return CopyRecord(from, out, "HwrSession::CopyHwrPinYinResult", CopyTextItem, kFreeTexts);
}

bool HwrSession::CopyHwrAssociateResult(const HwrAssociateResult &from, HwrAssociateResult *out) {
    return CopyRecord(from, out, "HwrSession::CopyHwrAssociateResult", CopyTextItem, kFreeTexts);
}

bool HwrSession::CopyHwrPenSciptResult(const HwrPenScriptResult &from, HwrPenScriptResult *out) {
    return CopyRecord(from, out, "HwrSession::CopyHwrPenSciptResult", CopyPenScriptItem,
                      FreePenScriptResult);
}

void HwrSession::FreeRecogResult(HwrRecogResult *r) {
    if (r->items) {
        for (uint32_t i = 0; i < r->count; ++i) {
            // delete[] and free of null do nothing, so items left null by a partial copy are
            // harmless.
            delete[] r->items[i].values;
            free(r->items[i].text);
        }
        delete[] r->items;
    }
    // The record ends with null items and count 0, so a second free finds nothing to release.
    qvcommon::EmptyRecord(r);
}

void HwrSession::FreeTextList(char **&items, uint32_t &count) {
    if (items) {
        for (uint32_t i = 0; i < count; ++i)
            free(items[i]);
        delete[] items;
    }
    // The reset also happens when items was already null, so calling this twice is harmless.
    items = nullptr;
    count = 0;
}

void HwrSession::FreePenScriptResult(HwrPenScriptResult *r) {
    if (r->items) {
        for (uint32_t i = 0; i < r->count; ++i)
            delete[] r->items[i].data;
        delete[] r->items;
    }
    qvcommon::EmptyRecord(r);
}
