#include "CurlHttp.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CurlProcessData.h"
#include "HwrLog.h"
#include "StringUtil.h"
#include "protocol/CloudProtocol.h"
#include "vra_hwr.h"

namespace hwrcloud {

namespace {

// libcurl's failures that have a line of their own in the log, and the code Post returns for
// them; every other failure is logged with its number and is kConnectFailed.
struct CurlFailure {
    CURLcode result;
    const char *logText;
    int code;
};
constexpr CurlFailure kCurlFailures[] = {
    {CURLE_COULDNT_CONNECT, "HTTP_ERROR_CONNECT_FAILED", CurlHttp::kConnectFailed},
    {CURLE_OPERATION_TIMEDOUT, "HTTP_ERROR_ACCEPT_TIMEOUT", CurlHttp::kTimedOut},
    {CURLE_UNSUPPORTED_PROTOCOL, "CURLE_UNSUPPORTED_PROTOCOL", CurlHttp::kConnectFailed},
    {CURLE_COULDNT_RESOLVE_HOST, "CURLE_COULDNT_RESOLVE_HOST", CurlHttp::kConnectFailed},
};

// Handles and objects in the trace lines: their low 32 bits, as the lines have always shown them.
unsigned Addr(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Milliseconds of a monotonic clock: every interval the transport measures (the retry window, the
// timing line) is taken with it, so a change of the wall clock or its wrap cannot cut a retry
// window short or make a duration negative.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Failures that happen before anything reaches the service; only these are tried again. Any
// other failure may have delivered the request, and sending it once more would have the service
// act on it twice.
bool NothingWasSent(CURLcode result) {
    return result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST ||
           result == CURLE_COULDNT_RESOLVE_PROXY;
}

}  // namespace

CurlHttp::CurlHttp() {
    QV_LOG_TRACE(QV_TAG_COMMON, "CurlHttp::CurlHttp", " CurlHttp ctor, addr = 0x%x", Addr(this));
}

CurlHttp::~CurlHttp() {
    QV_LOG_TRACE(QV_TAG_COMMON, "CurlHttp::~CurlHttp", " CurlHttp dtor, addr = 0x%x", Addr(this));
    qvcommon::CQThreadMutexGuard guard(lock_);
    CurlCleanup_i();
}

void CurlHttp::FreeResponse(char *answer) {
    free(answer);
}

void CurlHttp::Interrupt() {
    interrupted_ = true;
    std::lock_guard<std::mutex> lock(multiMutex_);
    if (activeMulti_)
        curl_multi_wakeup(activeMulti_);
}

void CurlHttp::Close() {
    closed_ = true;
    Interrupt();
}

int CurlHttp::Post(const std::string &address, const std::vector<std::string> &headers,
                   const void *body, uint32_t length, char **answer, uint32_t *answerLength) {
    static const char *const kName = "CurlHttp::Post";
    qvcommon::CQThreadMutexGuard guard(lock_);
    if (answer)
        *answer = nullptr;
    if (answerLength)
        *answerLength = 0;
    if (closed_)
        return kInterrupted;
    if (int code = CurlInit())
        return code;

    curl_easy_setopt(handle_, CURLOPT_URL, address.c_str());
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " http url:%s", address.c_str());

    for (const std::string &line : headers) {
        curl_slist *grown = curl_slist_append(headerList_, line.c_str());
        if (!grown) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " curl slist append error.");
            break;
        }
        headerList_ = grown;
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " header:%s", line.c_str());
    }
    // libcurl would otherwise hold back bodies over 1 KiB until the service answers "100
    // Continue": a round trip more for every line of writing. An empty "Expect:" removes the
    // header; nothing is added to the request.
    if (curl_slist *grown = curl_slist_append(headerList_, "Expect:"))
        headerList_ = grown;
    if (headerList_) {
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerList_);
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl slist init, list = 0x%x", Addr(headerList_));
    }

    curl_easy_setopt(handle_, CURLOPT_POST, 1L);
    if (body && length != 0) {
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    } else {
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }

    received_.Clear();
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &ReceiveTable::WriteCallback);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &received_);

    int code = CurlPerform();

    char *joined = received_.Join();
    if (!joined)
        QV_LOG_FAIL(QV_TAG_COMMON, "CurlHttp::UpdateResponseFormRecvBuff", " fail to alloc mem");
    const uint32_t joinedLength = joined ? static_cast<uint32_t>(received_.Total()) : 0;
    received_.Clear();

    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http response xml[%s]", joined ? joined : "");
        free(joined);
    } else {
        if (answer)
            *answer = joined;
        else
            free(joined);
        if (answerLength)
            *answerLength = joinedLength;
    }
    CurlCleanup_i();
    return code;
}

int CurlHttp::CurlInit() {
    static const char *const kName = "CurlHttp::CurlInit";
    interrupted_ = false;
    serviceTime_ = 0;
    gatewayTime_ = 0;
    handle_ = curl_easy_init();
    if (!handle_)
        return kEasyInitFailed;
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl easy init, handle = 0x%x", Addr(handle_));

    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_) * 1000);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_) * 1000);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlHttp::HttpHeaderCallBack);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    // The service's certificate is not checked: the kit has always trusted its configured
    // address. Put a verifying proxy in front when that matters.
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
    if (CurlProcessData::HasZlib())
        curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "gzip");

    CurlProcessData::ShareDNSHandle(handle_);
    CurlProcessData::SetHttpProxy(handle_);
    return 0;
}

int CurlHttp::CurlPerform() {
    static const char *const kName = "CurlHttp::CurlPerform";
    CURLM *multi = curl_multi_init();
    if (!multi)
        return kMultiFailed;
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl multi init, handle = 0x%x", Addr(multi));
    {
        std::lock_guard<std::mutex> lock(multiMutex_);
        activeMulti_ = multi;
    }
    const int64_t start = NowMs();
    int code = 0;
    bool added = false;
    for (;;) {
        if (curl_multi_add_handle(multi, handle_) != CURLM_OK) {
            code = kMultiFailed;
            break;
        }
        added = true;
        lastResult_ = CURLE_OK;
        code = MultiPerform(multi);
        if (code != kConnectFailed || !NothingWasSent(lastResult_))
            break;
        const int64_t elapsed = NowMs() - start;
        QV_LOG_TRACE(QV_TAG_COMMON, kName,
                     " curl multi perform failed, handle = 0x%x, errer code:%d, total used "
                     "time:%d, wait time:%d",
                     Addr(multi), code, static_cast<int>(elapsed), timeout_ * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        curl_multi_remove_handle(multi, handle_);
        added = false;
        if (!(elapsed >= 0 && elapsed < static_cast<int64_t>(timeout_) * 1000))
            break;
        // A refused connection fails before the transfer loop looks at the flag.
        if (Stopped()) {
            QV_LOG_FAIL(QV_TAG_COMMON, "CurlHttp::MultiPerfrom", " curl was interrupted");
            code = kInterrupted;
            break;
        }
    }
    if (added)
        curl_multi_remove_handle(multi, handle_);
    {
        std::lock_guard<std::mutex> lock(multiMutex_);
        activeMulti_ = nullptr;
    }
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl multi clean up, handle = 0x%x", Addr(multi));
    curl_multi_cleanup(multi);
    return code;
}

int CurlHttp::MultiPerform(CURLM *multi) {
    // The name these lines have always carried.
    static const char *const kName = "CurlHttp::MultiPerfrom";
    const int64_t start = NowMs();
    const int64_t limit = static_cast<int64_t>(timeout_) * 1000;
    int running = 0;
    auto checkStop = [&]() -> int {
        if (Stopped()) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " curl was interrupted");
            return kInterrupted;
        }
        if (NowMs() - start > limit) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " errMsg: HTTP_ERROR_ACCEPT_TIMEOUT");
            return kTimedOut;
        }
        return 0;
    };

    CURLMcode rc = curl_multi_perform(multi, &running);
    while (rc == CURLM_CALL_MULTI_PERFORM) {
        if (int stop = checkStop())
            return stop;
        rc = curl_multi_perform(multi, &running);
    }
    while (rc == CURLM_OK && running) {
        if (int stop = checkStop())
            return stop;
        // curl_multi_poll rather than curl_multi_wait: Interrupt wakes it at once, and it does not
        // return early when libcurl has no descriptor to watch, so no spinning needs a sleep.
        int numfds = 0;
        CURLMcode w = curl_multi_poll(multi, nullptr, 0, 1000, &numfds);
        if (w != CURLM_OK) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " curl_multi_wait failed, return: %d.",
                        static_cast<int>(w));
            break;
        }
        rc = curl_multi_perform(multi, &running);
    }
    if (rc != CURLM_OK) {
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " http request curl perform not return ok(%d)",
                     static_cast<int>(rc));
        return kConnectFailed;
    }
    if (Stopped()) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " curl was interrupted");
        return kInterrupted;
    }

    int queued = 0;
    CURLMsg *msg = curl_multi_info_read(multi, &queued);
    // A transfer that has not finished has no answer to give: a failure, never a success with
    // whatever part of the answer had arrived.
    if (!msg) {
        lastResult_ = CURLE_RECV_ERROR;
        return kConnectFailed;
    }
    const int64_t end = NowMs();
    if (msg->msg != CURLMSG_DONE)
        return kConnectFailed;

    int code = 0;
    bool mapped = false;
    const CURLcode result = msg->data.result;
    lastResult_ = result;
    if (result != CURLE_OK) {
        mapped = true;
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " http request curl perform return %d",
                     static_cast<int>(result));
        const CurlFailure *known = nullptr;
        for (const CurlFailure &f : kCurlFailures)
            if (f.result == result)
                known = &f;
        if (known)
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " Curl Error: %s", known->logText);
        else
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " Curl Error: [%d]", static_cast<int>(result));
        code = known ? known->code : kConnectFailed;
    }

    LogAccessTime(start, end);

    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    if (!mapped && (status < 200 || status > 299)) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " HTTP_ERROR_RESPONSE_FAILED, curl_http_code : [%d]",
                    static_cast<int>(status));
        return kHttpStatus;
    }
    return code;
}

void CurlHttp::LogAccessTime(int64_t startMs, int64_t endMs) {
    long status = 0;
    curl_off_t lookup = 0, connect = 0, pretransfer = 0, starttransfer = 0, total = 0;
    curl_off_t uploaded = 0, downloaded = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle_, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
    curl_easy_getinfo(handle_, CURLINFO_CONNECT_TIME_T, &connect);
    curl_easy_getinfo(handle_, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_easy_getinfo(handle_, CURLINFO_STARTTRANSFER_TIME_T, &starttransfer);
    curl_easy_getinfo(handle_, CURLINFO_TOTAL_TIME_T, &total);
    curl_easy_getinfo(handle_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(handle_, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    // libcurl's times are microseconds; the line carries whole milliseconds.
    auto ms = [](curl_off_t us) { return static_cast<int>(us / 1000); };
    const int spent = static_cast<int>(endMs - startMs);
    char head[64];
    char stages[256];
    char tail[192];
    snprintf(head, sizeof head, "\"tkn\":\"%s\",\"idx\":%d,", "curlhttp", -1);
    snprintf(stages, sizeof stages,
             "\"chc\":%d,\"cds\":%d,\"ccn\":%d,\"cpt\":%d,\"cst\":%d,\"cnt\":%d,\"cuz\":%d,"
             "\"cdz\":%d,",
             static_cast<int>(status), ms(lookup), ms(connect), ms(pretransfer), ms(starttransfer),
             ms(total), static_cast<int>(uploaded), static_cast<int>(downloaded));
    snprintf(tail, sizeof tail, "\"snt\":%d,\"ngx\":%d,\"svc\":%d,\"spl\":%d,\"spc\":%d,\"stc\":%d",
             spent, gatewayTime_, serviceTime_, spent, spent, 0);
    const std::string line = std::string("{") + head + stages + tail + "}";
    QV_LOG_TRACE(QV_TAG_COMMON, "CurlHttp::MultiPerfrom", " ACCESS_TIME:%s", line.c_str());
}

void CurlHttp::CurlCleanup_i() {
    static const char *const kName = "CurlHttp::CurlCleanup_i";
    if (handle_) {
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl easy clean up, handle = 0x%x", Addr(handle_));
        curl_easy_cleanup(handle_);
        handle_ = nullptr;
    }
    if (headerList_) {
        QV_LOG_TRACE(QV_TAG_COMMON, kName, " curl slist free all, list = 0x%x", Addr(headerList_));
        curl_slist_free_all(headerList_);
        headerList_ = nullptr;
    }
}

size_t CurlHttp::HttpHeaderCallBack(char *data, size_t size, size_t count, void *self) {
    static const char *const kName = "CurlHttp::HttpHeaderCallBack";
    const size_t bytes = size * count;
    if (!data || !self)
        return bytes;
    auto *http = static_cast<CurlHttp *>(self);
    const std::string line(data, bytes);
    // What follows the first ':' of the trimmed line, as it stands.
    auto valueOf = [](const std::string &raw) {
        const std::string trimmed = qvcommon::Trim(raw);
        const size_t colon = trimmed.find(':');
        return colon == std::string::npos ? std::string() : trimmed.substr(colon + 1);
    };
    if (line.find(cloudproto::kServiceTimeHeader) != std::string::npos) {
        const std::string value = valueOf(line);
        if (value.empty()) {
            http->serviceTime_ = 0;
            QV_LOG_WARN(QV_TAG_COMMON, kName, " time_used value is null");
        } else {
            // "%d" as the header has always been read, without its overflow: strtol clamps.
            char *end = nullptr;
            const long v = strtol(value.c_str(), &end, 10);
            http->serviceTime_ = end == value.c_str() ? 0
                                                      : static_cast<int>(v > INT_MAX   ? INT_MAX
                                                                         : v < INT_MIN ? INT_MIN
                                                                                       : v);
        }
    } else if (line.find(cloudproto::kGatewayTimeHeader) != std::string::npos) {
        const std::string value = valueOf(line);
        float seconds = 0;
        if (value.empty()) {
            http->gatewayTime_ = 0;
            QV_LOG_WARN(QV_TAG_COMMON, kName, " ngreq-time value is null");
        } else if (sscanf(value.c_str(), "%f", &seconds) == 1) {
            // In float, as read: 0.042 s is 42 ms here (the same product in double is 41.99...).
            const float ms = seconds * 1000.0f;
            http->gatewayTime_ = (ms < 2e9f && ms > -2e9f) ? static_cast<int>(ms) : 0;
        } else {
            http->gatewayTime_ = 0;
        }
    }
    return bytes;
}

int HwrErrorOfPost(int postCode, const char *who) {
    if (postCode == CurlHttp::kOk)
        return 0;
    if (postCode == CurlHttp::kConnectFailed) {
        QV_LOG_FAIL(QV_TAG_COMMON, who, " http connect failed.");
        return HWR_ERR_CONNECT;
    }
    if (postCode == CurlHttp::kTimedOut) {
        QV_LOG_FAIL(QV_TAG_COMMON, who, " http accept timeout.");
        return HWR_ERR_TIMEOUT;
    }
    QV_LOG_FAIL(QV_TAG_COMMON, who, " http failed.Err:%d", postCode);
    return HWR_ERR_EXCHANGE;
}

}  // namespace hwrcloud
