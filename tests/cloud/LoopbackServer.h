// A scripted HTTP/1.1 server on 127.0.0.1 for the transport's tests: it keeps every request as it
// arrived (header lines in their order, the body byte for byte) and answers through a handler
// that writes raw bytes, so that a test controls status, headers, pieces and pace exactly.
// One connection at a time; every answer closes its connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace cloud_test {

struct RawRequest {
    std::string requestLine;                                   // "POST /Recognise HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
    std::string body;

    // The first header of that name (case-insensitive), "" when absent.
    std::string Header(std::string_view name) const;
    bool Has(std::string_view name) const;
};

class Reply {
  public:
    explicit Reply(int fd) : fd_(fd) {}
    // Raw bytes onto the connection; false once the peer has gone.
    bool Write(std::string_view bytes);
    // A whole answer with Content-Length and "Connection: close"; `headers` are extra lines
    // without their CRLF.
    bool Send(int status, std::string_view body, const std::vector<std::string> &headers = {},
              std::string_view contentType = "text/xml");
    // True once the client has closed its side (or reset), waiting up to `ms`.
    bool PeerClosed(int ms);

  private:
    int fd_;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(const RawRequest &, Reply &)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<RawRequest> Requests() const;
    size_t RequestCount() const;
    // Lets handlers that wait in WaitReleased go on (teardown calls it too).
    void Release();
    // For handlers: waits until Release or `ms` have passed; true when released.
    bool WaitReleased(int ms);

  private:
    void Serve();
    void HandleConnection(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<RawRequest> requests_;
};

// A port on 127.0.0.1 that refuses connections (bound, never listened on, kept for the object's
// life so that nothing else takes it).
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// The XML answer of a successful recognition with candidates "text" or "text|v,v,v".
std::string RecognitionXml(const std::string &token, const std::vector<std::string> &candidates,
                           const char *resCode = "Success");

}  // namespace cloud_test
