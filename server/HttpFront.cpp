#include "HttpFront.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "ServiceLog.h"
#include "XmlAnswer.h"
#include "hwrbase/Text.h"
#include "protocol/CloudProtocol.h"

namespace cloudd {

namespace {

constexpr char kXml[] = "text/xml; charset=utf-8";

ServiceRequest FromHttp(const httplib::Request &req) {
    ServiceRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto &[name, value] : req.headers)
        r.headers.emplace(hwrbase::ToLower(name), value);  // the first of a repeated name wins
    return r;
}

void SetTimes(httplib::Response &res, int serviceMs,
              std::chrono::steady_clock::time_point started) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char text[32];
    snprintf(text, sizeof text, "%.3f", seconds);
    res.set_header(cloudproto::kServiceTimeHeader, std::to_string(serviceMs));
    res.set_header(cloudproto::kGatewayTimeHeader, text);
}

}  // namespace

HttpFront::HttpFront(const RequestHandler &handler, HttpOptions options)
    : handler_(handler), options_(options), server_(std::make_unique<httplib::Server>()) {
    httplib::Server &s = *server_;
    const int threads = options_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_payload_max_length(options_.maxBody);
    s.set_keep_alive_timeout(options_.keepAliveSeconds);
    s.set_read_timeout(options_.readTimeoutSeconds, 0);
    s.set_write_timeout(options_.readTimeoutSeconds, 0);
    s.set_tcp_nodelay(true);

    // The body is read through a content reader: a POST without its own Content-Type (libcurl
    // calls that a form) would otherwise be parsed as a form by cpp-httplib, which refuses forms
    // over 8 KiB whatever the payload limit, and so every writing larger than that. The payload
    // limit (--max-body) still holds while reading.
    auto serve = [this](const httplib::Request &req, httplib::Response &res,
                        const httplib::ContentReader &content) {
        const auto started = std::chrono::steady_clock::now();
        ServiceRequest request = FromHttp(req);
        const bool whole = content([&request](const char *data, size_t length) {
            request.body.append(data, length);
            return true;
        });
        if (!whole) {  // over the limit (cpp-httplib set 413), or the body did not all come
            const bool tooLarge = res.status == 413;
            res.status = tooLarge ? 413 : 400;
            res.set_content(FailureAnswer(tooLarge ? "TooLarge" : "BadRequest",
                                          "HTTP status " + std::to_string(res.status)),
                            kXml);
            return;
        }
        const ServiceAnswer a = handler_.Handle(request);
        res.status = a.status;
        res.set_content(a.body, kXml);
        SetTimes(res, a.serviceTimeMs, started);
        if (a.resCode != cloudproto::kSuccess)
            Log(kLogInfo, "%s %s from %s: %s", req.method.c_str(), req.path.c_str(),
                req.remote_addr.c_str(), a.resCode.c_str());
    };
    s.Post(cloudproto::kRecognisePath, serve);
    s.Post(cloudproto::kConfirmPath, serve);
    s.Get("/health", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("ok\n", "text/plain");
    });
    // What the routes do not answer (a wrong path or method, a body over the limit) still gets an
    // XML failure, in the form every answer has.
    s.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (!res.body.empty())
            return;
        const char *code = res.status == 404   ? "NotFound"
                           : res.status == 413 ? "TooLarge"
                           : res.status == 405 ? "BadMethod"
                                               : "BadRequest";
        res.set_content(FailureAnswer(code, "HTTP status " + std::to_string(res.status)), kXml);
        Log(kLogInfo, "%s %s from %s: HTTP %d", req.method.c_str(), req.path.c_str(),
            req.remote_addr.c_str(), res.status);
    });
    s.set_exception_handler([](const httplib::Request &, httplib::Response &res,
                               std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        Log(kLogFailure, "request failed: %s", what.c_str());
        res.status = 500;
        res.set_content(FailureAnswer("InternalError", "the request could not be answered"), kXml);
    });
}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string &host, int port) {
    if (port == 0)
        return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool HttpFront::Run() {
    return server_->listen_after_bind();
}

void HttpFront::Stop() {
    server_->stop();
}

}  // namespace cloudd
