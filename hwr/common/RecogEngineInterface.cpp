/*
 * Holds one recognition session's state: the session configuration, the capability key and the
 * kind taken from it, the app key, the call type, the resource prefix, and an engine handle
 * obtained from a shared cache. Alongside, it keeps at most one usage record. BeginUsage and
 * StopSession submit any current record and drop it, so no record is ever submitted twice.
 */
#include "RecogEngineInterface.h"

#include "EngineHandleCache.h"
#include "StringUtil.h"
#include "vra_hwr.h"
#include "vra_sys.h"

namespace qvcommon {

int RecogEngineInterface::StartSession(const ConfigAssistant &config) {
    sessionConfig_.Clear();
    sessionConfig_.Merge(config);
    capkey_ = sessionConfig_.Get("capkey");
    capKind_.clear();
    if (!capkey_.empty()) {
        // The kind is the third dot-separated piece: "hwr.local.letter" gives "letter". A key with
        // fewer than three pieces leaves the kind empty.
        std::vector<std::string> pieces = Tokenize(capkey_, ".");
        if (pieces.size() > 2)
            capKind_ = pieces[2];
    }
    appkey_ = sessionConfig_.Get("appkey");
    if (appkey_.empty()) {
        // The system default is used only when the session configuration has no app key. A null
        // default becomes an empty string.
        const char *fallback = VRA_GetDefaultAppKey();
        appkey_ = fallback ? fallback : "";
    }
    sessionConfig_.GetInt("calltype", calltype_);
    resPrefix_ = sessionConfig_.Get("resprefix");
    // Without a helper the session starts with no engine handle and still succeeds.
    if (!engineHelper_)
        return 0;
    return GetVraEngineHandle(engineHelper_, resPrefix_, engineHandle_);
}

int RecogEngineInterface::StopSession() {
    SubmitUsage();
    return 0;
}

bool RecogEngineInterface::MergeConfig(const ConfigAssistant &callConfig, ConfigAssistant &out) {
    out.Clear();
    // Session settings go in first and the call's settings second, so each call layers on a fresh
    // copy of the session configuration.
    out.Merge(sessionConfig_);
    out.Merge(callConfig);
    return true;
}

void RecogEngineInterface::BeginUsage(const ConfigAssistant &config) {
    // Any record still open is submitted before it is replaced.
    SubmitUsage();
    usage_ = std::make_unique<UsageRecord>();
    usage_->Configure(config);
}

void RecogEngineInterface::AddUsageData(const void *bytes, int32_t length, bool complete) {
    // Usage calls made before BeginUsage, or after a submit, do nothing.
    if (usage_)
        usage_->AddData(bytes, length, complete);
}

void RecogEngineInterface::SetUsageResult(const std::string &text) {
    if (usage_)
        usage_->SetResult(text);
}

void RecogEngineInterface::ConfigureUsage(const ConfigAssistant &config) {
    if (usage_)
        usage_->Configure(config);
}

int RecogEngineInterface::GetVraEngineHandle(EngineHelper *helper, const std::string &prefix,
                                             uint32_t &handle) {
    if (!helper)
        return HWR_ERR_INVALID_ARG;
    return EngineHandleCache::Instance().GetHandle(*helper, prefix, handle);
}

void RecogEngineInterface::SubmitUsage() {
    if (!usage_)
        return;
    usage_->Submit();
    // Reset after submitting, so a later StopSession or BeginUsage finds no record and submits
    // nothing.
    usage_.reset();
}

}  // namespace qvcommon
