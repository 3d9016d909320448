// The cloud plug-in's HTTP transport: one POST at a time on libcurl's multi interface, so that a
// transfer can be interrupted from another thread and a refused connection retried, returning the
// whole answer as one NUL-terminated buffer. Each session's engine owns one.
//
// libcurl is the system's own (libcurl.so.4, linked normally); builds for other platforms
// shipped it under the file name libvra_curl, which changes nothing here.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "CQThreadMutex.h"
#include "ReceiveTable.h"

namespace hwrcloud {

class CurlHttp {
  public:
    // Codes of Post.
    static constexpr int kOk = 0;
    static constexpr int kEasyInitFailed = 6;  // the transfer handle cannot be created
    static constexpr int kMultiFailed = 7;     // the multi handle cannot be created or used
    static constexpr int kConnectFailed = 11;  // no connection, and every other libcurl failure
    static constexpr int kTimedOut = 12;
    static constexpr int kHttpStatus = 14;  // the answer's status is outside 200 to 299
    static constexpr int kInterrupted = -1;

    // Both limits are seconds; a refused connection is retried until the first has passed.
    static constexpr int kTimeoutSeconds = 10;
    static constexpr int kConnectTimeoutSeconds = 10;

    CurlHttp();
    ~CurlHttp();
    CurlHttp(const CurlHttp &) = delete;
    CurlHttp &operator=(const CurlHttp &) = delete;

    // POSTs `length` bytes of `body` (none when null or 0) to `address` with the header lines
    // ("name:value") in order. On 0, *answer is a malloc'ed NUL-terminated buffer of
    // *answerLength bytes (plus the NUL) that the caller gives to FreeResponse; on any other code
    // *answer is null and *answerLength 0. Runs under the object's lock.
    int Post(const std::string &address, const std::vector<std::string> &headers, const void *body,
             uint32_t length, char **answer, uint32_t *answerLength);
    static void FreeResponse(char *answer);

    // Ends the running transfer with -1 within moments (safe from any thread); the next Post
    // starts afresh.
    void Interrupt();
    // Ends the running transfer and every later one (-1): the session is going away.
    void Close();

    // Of the last transfer: the answer headers time_used (ms) and ngreq-time (s, kept as ms).
    int ServiceTime() const { return serviceTime_; }
    int GatewayTime() const { return gatewayTime_; }

  private:
    int CurlInit();
    int CurlPerform();
    int MultiPerform(CURLM *multi);
    void CurlCleanup_i();
    void LogAccessTime(int64_t startMs, int64_t endMs);
    bool Stopped() const { return interrupted_.load() || closed_.load(); }
    static size_t HttpHeaderCallBack(char *data, size_t size, size_t count, void *self);

    qvcommon::CQThreadMutex lock_;
    CURL *handle_ = nullptr;
    curl_slist *headerList_ = nullptr;
    int timeout_ = kTimeoutSeconds;
    int connectTimeout_ = kConnectTimeoutSeconds;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> closed_{false};
    int serviceTime_ = 0;
    int gatewayTime_ = 0;

    ReceiveTable received_;
    // The libcurl result of the last finished attempt: only attempts that never reached the
    // service are retried.
    CURLcode lastResult_ = CURLE_OK;
    // The multi handle of the running transfer, so that Interrupt can wake its wait.
    std::mutex multiMutex_;
    CURLM *activeMulti_ = nullptr;
};

// The kit's code for what Post returned (0 for kOk): HWR_ERR_CONNECT, HWR_ERR_TIMEOUT or
// HWR_ERR_EXCHANGE, with the failure line of `who` in the log.
int HwrErrorOfPost(int postCode, const char *who);

}  // namespace hwrcloud
