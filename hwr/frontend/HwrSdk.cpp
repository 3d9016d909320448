/*
 * Implements the handwriting kit's exported requests on one lazily created object. Each request
 * opens a RequestScope for its kind and runs its checks in a fixed order. Failures go through
 * call.Fail. Session requests share OnSession: initialised, arguments, result record emptied, the
 * request's own check, configuration parsed and checked against the kind's key table, session
 * looked up. Only then is the request forwarded to the HwrSession. Free requests share
 * FreeRequest. The remaining overrides tell the shared base which plug-in library serves a
 * capability key and how to build sessions and library wrappers.
 */
#include "HwrSdk.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "HwrDllInterface.h"
#include "HwrLog.h"
#include "HwrSession.h"
#include "HwrToolFunc.h"
#include "KeyTables.h"
#include "OsAdapter.h"
#include "PluginResults.h"
#include "StringUtil.h"
#include "vra_sys.h"

using qvcommon::ConfigAssistant;

namespace {

// The request's result record, emptied before its further checks; some requests have none.
template <class Record>
void Empty(Record *r) {
    // The record is emptied without freeing anything, so a request that fails later still hands
    // back items null and count 0.
    qvcommon::EmptyRecord(r);
}
// Chosen for requests that pass nullptr because they return no record.
void Empty(std::nullptr_t) {}

// A request with no check beyond its arguments.
constexpr auto kNoFurtherCheck = [] { return 0; };

// Frees a record of texts (pinyin, association).
constexpr auto kFreeTexts = [](auto *r) { HwrSession::FreeTextList(r->items, r->count); };

// A free request: the record is required (1); whatever it holds is freed.
template <class Record, class Free>
int FreeRequest(Request request, Record *result, Free free) {
    // The record is checked for null before the free function is ever called.
    RequestScope call(request);
    if (!result)
        return call.Fail(HWR_ERR_INVALID_ARG);
    free(result);
    return call.Outcome(0);
}

}  // namespace

int HwrSdk::PrepareCall(const char *config, const KeyTables::Table *table, uint32_t id,
                        ConfigAssistant &call, HwrSession *&session) {
    // Parsing happens before the key table check, so malformed text fails with HWR_ERR_CONFIG
    // before any key is looked at.
    if (!call.ParseConfig(config))
        return HWR_ERR_CONFIG;
    if (table && call.CheckAndRebuild(table->rows, table->count) != 0)
        return HWR_ERR_CONFIG;
    // The session is looked up only after the configuration passed, so a bad configuration is
    // reported even for an unknown id.
    session = static_cast<HwrSession *>(GetSession(id));
    return session ? 0 : HWR_ERR_NO_SESSION;
}

template <class Record, class Check, class Forward>
int HwrSdk::OnSession(Request request, uint32_t id, const char *config, bool argumentsValid,
                      Record out, Check &&check, Forward &&forward) {
    RequestScope call(request);
    // Arguments are checked first so that `out` is known to be non-null before Empty writes to it.
    // ConfirmResult's check also relies on this to dereference `item` safely.
    if (!IsInited())
        return call.Fail(HWR_ERR_NOT_INITED);
    if (!argumentsValid)
        return call.Fail(HWR_ERR_INVALID_ARG);
    Empty(out);
    if (int code = check())
        return call.Fail(code);
    ConfigAssistant checked;
    HwrSession *session = nullptr;
    if (int code = PrepareCall(config, call.Kind().keys, id, checked, session))
        return call.Fail(code);
    return call.Outcome(forward(*session, checked));
}

HwrSdk &HwrSdk::GetInstance() {
    // Allocated once and deliberately never deleted.
    static HwrSdk *sdk = new HwrSdk();
    return *sdk;
}

int HwrSdk::Init(const char *config) {
    RequestScope call(Request::kInit);
    // The underlying system must be initialised before the kit, and a second Init is refused.
    if (!VRA_IsInited())
        return call.Fail(HWR_ERR_SYS_NOT_INITED);
    if (IsInited())
        return call.Fail(HWR_ERR_ALREADY_INITED);
    ConfigAssistant parsed;
    if (!parsed.ParseConfig(config))
        return call.Fail(HWR_ERR_CONFIG);
    const KeyTables::Table &keys = *call.Kind().keys;
    if (parsed.CheckAndRebuild(keys.rows, keys.count) != 0)
        return call.Fail(HWR_ERR_CONFIG);
    // The base receives the configuration as re-serialised after CheckAndRebuild, not the caller's
    // original text.
    int code = SdkInterface::Init(parsed.ToString());
    return code == 0 ? 0 : call.Fail(code);
}

int HwrSdk::Release() {
    RequestScope call(Request::kRelease);
    if (!IsInited())
        return call.Fail(HWR_ERR_NOT_INITED);
    return SdkInterface::Release();  // HWR_ERR_SESSIONS_OPEN is passed on without a line
}

int HwrSdk::StartSession(const char *config, uint32_t *id) {
    RequestScope call(Request::kStartSession);
    if (!IsInited())
        return call.Fail(HWR_ERR_NOT_INITED);
    if (!config || !id)
        return call.Fail(HWR_ERR_INVALID_ARG);
    ConfigAssistant parsed;
    if (!parsed.ParseConfig(config))
        return call.Fail(HWR_ERR_CONFIG);
    const KeyTables::Table &keys = *call.Kind().keys;
    // Unlike Init, a failed key check here returns CheckAndRebuild's own code rather than
    // HWR_ERR_CONFIG.
    if (int code = parsed.CheckAndRebuild(keys.rows, keys.count))
        return call.Fail(code);
    return SdkInterface::StartSession(parsed, id);
}

int HwrSdk::StopSession(uint32_t id) {
    RequestScope call(Request::kStopSession);
    if (!IsInited())
        return call.Fail(HWR_ERR_NOT_INITED);
    int code = SdkInterface::StopSession(id);
    // An unknown id returns HWR_ERR_NO_SESSION without going through call.Fail. Every other
    // nonzero code does go through it.
    return code == 0 || code == HWR_ERR_NO_SESSION ? code : call.Fail(code);
}

int HwrSdk::Recog(uint32_t id, const int16_t *strokes, uint32_t length, const char *config,
                  HwrRecogResult *out) {
    return OnSession(
        Request::kRecog, id, config, strokes && out, out,
        [&] { return length > HWR_MAX_STROKE_BYTES ? HWR_ERR_TOO_LARGE : 0; },
        [&](HwrSession &s, const ConfigAssistant &c) { return s.Recog(strokes, length, c, out); });
}

int HwrSdk::FreeRecogResult(HwrRecogResult *result) {
    return FreeRequest(Request::kFreeRecogResult, result, HwrSession::FreeRecogResult);
}

int HwrSdk::GetPinYin(uint32_t id, const char *config, const char *word, HwrPinyinResult *out) {
    // An empty word fails the argument check just as a null one does.
    return OnSession(
        Request::kGetPinYin, id, config, word && *word && out, out, kNoFurtherCheck,
        [&](HwrSession &s, const ConfigAssistant &c) { return s.GetPinYin(c, word, out); });
}

int HwrSdk::FreePinYinResult(HwrPinyinResult *result) {
    return FreeRequest(Request::kFreePinYinResult, result, kFreeTexts);
}

int HwrSdk::GetWords(uint32_t id, const char *config, const char *words, HwrAssociateResult *out) {
    return OnSession(Request::kGetWords, id, config, words && *words && out, out, kNoFurtherCheck,
                     [&](HwrSession &s, const ConfigAssistant &c) {
                         return s.GetAssociateWords(c, words, out);
                     });
}

int HwrSdk::WordsAdjust(uint32_t id, const char *config, const char *words) {
    // This request has no result record, so nothing is emptied.
    return OnSession(
        Request::kWordsAdjust, id, config, words && *words, nullptr, kNoFurtherCheck,
        [&](HwrSession &s, const ConfigAssistant &c) { return s.WordsAdjust(c, words); });
}

int HwrSdk::FreeAssociateWordsResult(HwrAssociateResult *result) {
    return FreeRequest(Request::kFreeAssociateWordsResult, result, kFreeTexts);
}

int HwrSdk::GetPenScript(uint32_t id, const char *config, int32_t x, int32_t y,
                         HwrPenScriptResult *out) {
    // The pen point is checked only after `out` has been found non-null and emptied.
    return OnSession(
        Request::kGetPenScript, id, config, out != nullptr, out,
        [&] { return HwrToolFunc::IsPenPointValid(x, y) ? 0 : HWR_ERR_INVALID_ARG; },
        [&](HwrSession &s, const ConfigAssistant &c) { return s.GetPenScript(c, x, y, out); });
}

int HwrSdk::FreePenScriptResult(HwrPenScriptResult *result) {
    return FreeRequest(Request::kFreePenScriptResult, result, HwrSession::FreePenScriptResult);
}

int HwrSdk::ConfirmResult(uint32_t id, const HwrConfirmItem *item) {
    // No call configuration: the session is all it looks up.
    return OnSession(
        Request::kConfirmResult, id, nullptr, item && item->text && *item->text, nullptr,
        [&] { return strlen(item->text) >= HWR_MAX_CONFIRM_BYTES ? HWR_ERR_TOO_LARGE : 0; },
        [&](HwrSession &s, const ConfigAssistant &) { return s.ConfirmResult(item); });
}

int HwrSdk::CreateSession(SessionInterface *&session) {
    static const char *kName = "HwrSdk::CreateSession";
    QV_TRACE(QV_TAG_FRONTEND, kName);
    // nothrow new turns an allocation failure into HWR_ERR_NO_MEMORY instead of an exception.
    session = new (std::nothrow) HwrSession();
    if (!session) {
        QV_LOG_FAIL(QV_TAG_FRONTEND, kName, " Allocate memory failed.");
        return HWR_ERR_NO_MEMORY;
    }
    return 0;
}

int HwrSdk::GetDllName(const std::string &capkey, std::string &fileName) {
    // The key is matched by substring. "local" is tested before "cloud", and the local kinds are
    // tested in the order written: "hwr.local.letter" gives the local recognition library, and
    // "hwr.cloud.letter" gives the cloud one.
    auto has = [&](const char *part) { return capkey.find(part) != std::string::npos; };
    if (has("local")) {
        if (has(".associateword")) {
            fileName = "vra_hwr_associate.dll";
        } else if (has(".pinyin")) {
            fileName = "vra_hwr_pinyin.dll";
        } else if (has(".penscript")) {
            fileName = "vra_hwr_penscript.dll";
        } else if (has(".freestylus") || has(".letter") || has(".gesture")) {
            fileName = "vra_hwr_local_recog.dll";
        } else {
            // A local key naming none of the listed kinds is not supported, even if it also
            // contains "cloud".
            return HWR_ERR_NOT_SUPPORTED;
        }
        return 0;
    }
    if (has("cloud")) {
        fileName = "vra_hwr_cloud_recog.dll";
        return 0;
    }
    return HWR_ERR_NOT_SUPPORTED;
}

IDllInterface *HwrSdk::CreateDllInterface() {
    std::vector<std::string> dirs;
    // The configured plug-in path, when set, is listed ahead of the kit's own library directory.
    if (!pluginPath_.empty())
        dirs.push_back(pluginPath_);
    dirs.push_back(OsAdapter::KitLibraryDir());
    // Returns null if the wrapper cannot be allocated.
    return new (std::nothrow) HwrDllInterface(std::move(dirs));
}

bool HwrSdk::IsHwrCapkey(const std::string &capkey) {
    // Only the first four characters are compared, without regard to case. "HWR.local" qualifies,
    // while a key shorter than four characters, such as "hwr", does not.
    return qvcommon::ToLower(capkey.substr(0, 4)) == "hwr.";
}
