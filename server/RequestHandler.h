// The service's answer to one HTTP request, apart from the HTTP server that carries it (so that
// tests and the fuzzer drive it directly).
//
// Every request must be signed by a known application: x-app-key in the keys file, x-request-date
// within the allowed skew of this machine's clock (both read as local time), x-session-key the
// MD5 of the date and the application's developer key. A recognition seen before while its date
// is still accepted is refused as a replay. /Recognise takes up to 65536 bytes of stroke data
// with the task configuration in x-task-config; /ConfirmResult takes the form of a result token
// this service (or another instance with the same secret) signed and the chosen text. Refusals are
// XML answers with ResCode naming the reason (HTTP 200), except a wrong path (404), method (405)
// or a body over the limit (413).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "AppKeys.h"
#include "ConfirmStore.h"
#include "KitRecogniser.h"
#include "ReplayGuard.h"
#include "ResultToken.h"

namespace cloudd {

struct ServiceRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct ServiceAnswer {
    int status = 200;
    std::string body;       // XML
    int serviceTimeMs = 0;  // the recognition or the store's time: the time_used header
    std::string resCode;    // for the log
};

struct ServiceLimits {
    size_t maxBody = 262144;
    int clockSkewSeconds = 300;
    int64_t tokenLifetimeSeconds = 86400;
};

class RequestHandler {
  public:
    static constexpr size_t kMaxStrokeBytes = 65536;
    static constexpr size_t kMaxConfirmText = 2048;  // a confirmed text must be shorter

    RequestHandler(const AppKeys &keys, KitRecogniser &recogniser, ConfirmStore &store,
                   ReplayGuard &replays, const TokenSigner &signer, ServiceLimits limits)
        : keys_(keys),
          recogniser_(recogniser),
          store_(store),
          replays_(replays),
          signer_(signer),
          limits_(limits) {}

    ServiceAnswer Handle(const ServiceRequest &request) const;

  private:
    struct Caller {
        std::string appKey;
        std::time_t date = 0;
    };
    // An empty ResCode when the request is signed and in time; else the refusal.
    ServiceAnswer Authenticate(const ServiceRequest &request, Caller *caller) const;
    ServiceAnswer Recognise(const ServiceRequest &request, const Caller &caller) const;
    ServiceAnswer Confirm(const ServiceRequest &request, const Caller &caller) const;

    const AppKeys &keys_;
    KitRecogniser &recogniser_;
    ConfirmStore &store_;
    ReplayGuard &replays_;
    const TokenSigner &signer_;
    ServiceLimits limits_;
};

// The digest that identifies a request for the replay guard: its path, its signed headers, its
// task configuration and its body.
std::string ReplayKey(const ServiceRequest &request);

}  // namespace cloudd
