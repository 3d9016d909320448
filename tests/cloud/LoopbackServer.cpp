/*
 * Runs the test HTTP server. A listening socket on a free loopback port is served by one
 * background thread: it accepts a connection, reads the head up to the blank line, splits the
 * header lines, reads the body up to Content-Length, records the request under the mutex and hands
 * it to the test's handler with a Reply wrapping the socket. After the handler returns, the write
 * side is shut down and the socket closed. Release and WaitReleased let a handler block until the
 * test or the destructor frees it. Also builds the recognition answers the tests send.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstring>
#include <stdexcept>

namespace cloud_test {

namespace {

// Binds with port 0 so the kernel picks a free port, then reads that port back with getsockname.
// The caller owns the descriptor.
int BoundSocket(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind failed");
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Appends what arrives on `fd` within five seconds to `to`; false when nothing does (or the
// client has closed).
bool ReceiveMore(int fd, std::string *to) {
    char buf[65536];
    pollfd p{fd, POLLIN, 0};
    // Waits at most five seconds. A timeout, an error or an orderly close (recv returning 0) all
    // give false, and HandleConnection then drops the connection unrecorded.
    if (poll(&p, 1, 5000) <= 0)
        return false;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    to->append(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

std::string RawRequest::Header(std::string_view name) const {
    for (const auto &[n, v] : headers) {
        // Lengths are compared first, so strncasecmp over that length is a whole-name,
        // case-insensitive match.
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return v;
    }
    return "";
}

bool RawRequest::Has(std::string_view name) const {
    for (const auto &[n, v] : headers) {
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return true;
    }
    return false;
}

bool Reply::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop resends the rest. MSG_NOSIGNAL turns a
        // write to a closed peer into a failure instead of a SIGPIPE.
        ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool Reply::Send(int status, std::string_view body, const std::vector<std::string> &headers,
                 std::string_view contentType) {
    // The reason phrase is "Status" whatever the code. Extra headers follow the fixed ones, and
    // the body comes after the blank line.
    std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    head += "Content-Type: " + std::string(contentType) + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const std::string &h : headers)
        head += h + "\r\n";
    head += "\r\n";
    // The body is written only when the head went out whole.
    return Write(head) && Write(body);
}

bool Reply::PeerClosed(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // No readability within ms means the client is still there. When readable, a one-byte peek
    // returns 0 on an orderly close or a negative value on a reset. Data pending from a live
    // client counts as not closed and stays unread.
    if (poll(&p, 1, ms) <= 0)
        return false;
    char c;
    return recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = BoundSocket(&port_);
    // A backlog of 16 holds further clients while Serve handles one connection at a time.
    if (listen(listenFd_, 16) != 0)
        throw std::runtime_error("listen failed");
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // stop_ ends Serve's loop within one 50 ms poll. Release must come first to free a handler
    // blocked in WaitReleased, or join would wait on it.
    stop_ = true;
    Release();
    thread_.join();
    close(listenFd_);
}

std::vector<RawRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy taken under the lock, so the test can read it while the server thread appends.
    return requests_;
}

size_t LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void LoopbackServer::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
}

bool LoopbackServer::WaitReleased(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes a Release that came before the wait count at once and rides out spurious
    // wakeups. isReleased_ is never reset, so every later wait returns true at once.
    return released_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return isReleased_; });
}

void LoopbackServer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms poll lets the loop see stop_ even when no client comes.
        if (poll(&p, 1, 50) <= 0)
            continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Handled on this thread, so a handler that blocks also holds later connections in the
        // backlog.
        HandleConnection(fd);
        close(fd);
    }
}

void LoopbackServer::HandleConnection(int fd) {
    std::string data;
    size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head; a head split across several reads is joined
    // in data.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!ReceiveMore(fd, &data))
            return;
    RawRequest req;
    const std::string head = data.substr(0, headEnd);
    size_t at = head.find("\r\n");
    req.requestLine = head.substr(0, at);
    // Each pass takes the text between one CRLF and the next. A line without a colon is skipped,
    // and spaces after the colon are dropped, so "Host: a" gives ("Host", "a").
    while (at != std::string::npos && at < head.size()) {
        size_t next = head.find("\r\n", at + 2);
        const std::string line =
            head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            req.headers.emplace_back(line.substr(0, colon), line.substr(v));
        }
        at = next;
    }
    size_t length = 0;
    // Without Content-Length the expected body is empty. Bytes already read past the head still
    // become the start of the body.
    if (req.Has("Content-Length"))
        length = std::stoul(req.Header("Content-Length"));
    req.body = data.substr(headEnd + 4);
    while (req.body.size() < length)
        if (!ReceiveMore(fd, &req.body))
            return;
    {
        // Recorded before the handler runs, so RequestCount already counts a request whose handler
        // is still waiting.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
    }
    Reply reply(fd);
    handler_(req, reply);
    // Shutting down writing signals end of stream to the client, and Serve then closes the socket.
    shutdown(fd, SHUT_WR);
}

RefusingPort::RefusingPort() {
    // Bound but never listened on, so connections to this port are refused while the object holds
    // it.
    fd_ = BoundSocket(&port_);
}

RefusingPort::~RefusingPort() {
    close(fd_);
}

std::string RecognitionXml(const std::string &token, const std::vector<std::string> &candidates,
                           const char *resCode) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Response><ResCode>";
    xml += resCode;
    xml += "</ResCode><ResultToken>" + token + "</ResultToken><ResultCount>" +
           std::to_string(candidates.size()) + "</ResultCount>";
    for (const std::string &c : candidates) {
        // A candidate is split at its first '|': the text comes before it and the Offset after.
        // Without a '|' no Offset element is written, and "d|" gives an empty one. ResultCount is
        // the number of candidates, and the token and texts go in unescaped.
        const size_t bar = c.find('|');
        xml += "<Result><Text>" + c.substr(0, bar) + "</Text>";
        if (bar != std::string::npos)
            xml += "<Offset>" + c.substr(bar + 1) + "</Offset>";
        xml += "</Result>";
    }
    return xml + "</Response>";
}

}  // namespace cloud_test
