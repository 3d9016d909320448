// The HTTP side of the service: cpp-httplib with a pool of worker threads, routing "/Recognise"
// and "/ConfirmResult" to the request handler and "/health" to a plain "ok" (for load balancers),
// each answer with the headers time_used (the recognition's milliseconds) and ngreq-time (the
// whole request's seconds).
#pragma once

#include <memory>
#include <string>

#include "RequestHandler.h"

namespace httplib {
class Server;
}

namespace cloudd {

struct HttpOptions {
    int threads = 16;
    size_t maxBody = 262144;
    int keepAliveSeconds = 2;  // idle connections are not left holding workers
    int readTimeoutSeconds = 10;
};

class HttpFront {
  public:
    HttpFront(const RequestHandler &handler, HttpOptions options);
    ~HttpFront();

    // Binds HOST:PORT (port 0: any free one); the port bound, or -1.
    int Bind(const std::string &host, int port);
    // Serves until Stop; false when the server cannot run.
    bool Run();
    // From any thread (a signal watcher).
    void Stop();

  private:
    const RequestHandler &handler_;
    HttpOptions options_;
    std::unique_ptr<httplib::Server> server_;
};

}  // namespace cloudd
