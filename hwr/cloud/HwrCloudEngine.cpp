/*
 * Implements the cloud engine: library set-up pins and initialises libcurl, sessions refuse
 * real-time mode, and each recognition and confirmation runs under requestMutex_ through the
 * session's transport. Recog builds the task text, posts the strokes to requesturl plus the
 * recognise path, fills the result, and only then stores the result token and base address that
 * ConfirmResult needs; a successful confirmation clears the token so one result is confirmed once.
 * StopSession closes the transport before taking the mutex, so a running request is cut short
 * instead of waited out.
 */
#include "HwrCloudEngine.h"

#include <curl/curl.h>

#include <string_view>

#include "CommitRequestProcessor.h"
#include "ConfirmResultAction.h"
#include "CurlProcessData.h"
#include "HwrLog.h"
#include "HwrResponse.h"
#include "PluginResults.h"
#include "StringUtil.h"
#include "protocol/CloudProtocol.h"

namespace hwrcloud {

namespace {

constexpr char kGestureKey[] = "hwr.cloud.gesture";
constexpr char kEnglishFreewriteKey[] = "hwr.cloud.freewrite.english";

}  // namespace

// Works on a copy so the caller's configuration keeps requesturl and IsGesture. Example:
// recogrange "lower + number" splits on '+' into "lower " and " number"; trimmed, both occur in
// kEnglishRecogRanges, so the task passes.
int BuildTaskConfig(const qvcommon::ConfigAssistant &config, std::string *task) {
    qvcommon::ConfigAssistant sent = config;
    sent.RemoveItem("requesturl");
    sent.RemoveItem("IsGesture");
    std::string text = sent.ToString();
    // Only this capkey gets the language suffix and the range check; others send the copy as is.
    if (config.Get("capkey") == kEnglishFreewriteKey) {
        text += ",lang=english";
        std::string range;
        if (config.GetValue("recogrange", range)) {
            const std::string_view allowed = HwrCloudEngine::kEnglishRecogRanges;
            for (const std::string &piece : qvcommon::Tokenize(range, "+")) {
                const std::string word = qvcommon::Trim(piece);
                if (word != "all" && allowed.find(word) == std::string_view::npos)
                    return HWR_ERR_NOT_SUPPORTED;
            }
        }
    }
    *task = std::move(text);
    return 0;
}

int HwrCloudEngine::LibraryInit(const qvcommon::ConfigAssistant &) {
    CurlProcessData::KeepLibcurlLoaded();
    // libcurl is pinned before its global initialisation.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return 0;
}

int HwrCloudEngine::LibraryRelease() {
    // The share is freed while libcurl is still globally initialised; curl_global_cleanup comes
    // last.
    CurlProcessData::ReleaseShare();
    curl_global_cleanup();
    return 0;
}

int HwrCloudEngine::StartSession(const qvcommon::ConfigAssistant &config) {
    static const char *const kName = "HwrCloudEngine::StartSession";
    if (int code = RecogEngineInterface::StartSession(config))
        return code;
    bool realtime = false;
    // realtime stays false when the key is absent.
    sessionConfig_.GetBool("realtime", realtime);
    if (realtime) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " cloud hwr abilities do not support realtime");
        return HWR_ERR_NOT_SUPPORTED;
    }
    return 0;
}

int HwrCloudEngine::StopSession() {
    // Close comes before the lock: taking the lock first would wait for a running request to
    // finish on its own.
    transport_.Close();
    std::lock_guard<std::mutex> lock(requestMutex_);
    RecogEngineInterface::StopSession();
    return 0;
}

int HwrCloudEngine::Recog(const int16_t *strokes, uint32_t length,
                          const qvcommon::ConfigAssistant &config, HwrRecogResult *result) {
    static const char *const kName = "HwrCloudEngine::Recog";
    QV_TRACE(QV_TAG_CLOUD, kName);
    // Held for the whole request, including the post, so StopSession's lock waits for it to
    // return.
    std::lock_guard<std::mutex> lock(requestMutex_);
    BeginUsage(config);
    QV_LOG_INFO(QV_TAG_CLOUD, kName, " get recog url.");
    const std::string url = config.Get("requesturl");
    std::string task;
    // An unsupported range returns before anything is sent or any stored state changes.
    if (int code = BuildTaskConfig(config, &task))
        return code;

    HwrResponse response(config.Get("capkey") == kGestureKey);
    RecogRequest request;
    request.appKey = GetAppKey();
    request.transport = &transport_;
    request.address = url + cloudproto::kRecognisePath;
    request.taskConfig = task;
    request.body = strokes;
    request.length = length;
    request.response = &response;
    const int code = CommitRequestProcessor().DoProcess(request);
    // On failure resultToken_ and requestAddress_ keep the last success's values, so a
    // confirmation still refers to that result.
    if (code != 0)
        return code;
    if (int fill = qvcommon::FillRecogResult(result, response.Items()))
        return fill;
    resultToken_ = response.GetResultToken();
    // The base url, not the recognise address, is kept for the confirmation.
    requestAddress_ = url;
    return 0;
}

int HwrCloudEngine::ConfirmResult(const HwrConfirmItem *item) {
    QV_TRACE(QV_TAG_CLOUD, "HwrCloudEngine::ConfirmResult");
    std::lock_guard<std::mutex> lock(requestMutex_);
    if (resultToken_.empty())
        return HWR_ERR_NO_RESULT_TO_CONFIRM;
    if (!item || !item->text)
        return HWR_ERR_INVALID_ARG;
    ConfirmRequest request;
    request.appKey = GetAppKey();
    request.confirmedText = item->text;
    request.resultToken = resultToken_;
    request.transport = &transport_;
    request.baseAddress = requestAddress_;
    if (int code = ConfirmResultAction().DoProcess(request))
        return code;  // the token stays: the confirmation may be tried again
    // Cleared only on success, so a second confirmation gets 302.
    resultToken_.clear();
    return 0;
}

}  // namespace hwrcloud
