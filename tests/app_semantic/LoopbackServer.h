// LoopbackServer: a real HTTP server on 127.0.0.1, on a port of its own, serving what the test
// sets up; it stops with the object.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace qvtest {

class LoopbackServer {
  public:
    LoopbackServer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: requests wait in the backlog until the loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Stopping it before its loop runs would leave the loop running for good.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    httplib::Server &operator*() { return server_; }
    httplib::Server *operator->() { return &server_; }
    // "127.0.0.1:PORT", a host as config/sites.ini takes it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace qvtest
