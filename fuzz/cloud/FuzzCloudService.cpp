// hwr-cloudd's request handling with arbitrary requests: the real handler, the kit with the
// shipped resources, an SQLite store in memory. Input: a flags byte (the path and method, whether
// the request is signed, so that the fuzzer reaches past the signature check, and whether a
// confirmation names a token the service really made), a length byte and the task text, two
// length bytes (little-endian) and the body, then "name:value" header lines for an unsigned one.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppKeys.h"
#include "ConfirmStore.h"
#include "KitRecogniser.h"
#include "ReplayGuard.h"
#include "RequestHandler.h"
#include "ResultToken.h"
#include "ServiceLog.h"
#include "protocol/FormEscape.h"
#include "protocol/RequestSignature.h"

namespace {

struct Service {
    cloudd::AppKeys keys;
    std::unique_ptr<cloudd::ConfirmStore> store;
    std::unique_ptr<cloudd::KitRecogniser> recogniser;
    cloudd::MemoryReplayGuard replays;
    cloudd::TokenSigner signer{std::string(32, 'k')};
    std::unique_ptr<cloudd::RequestHandler> handler;
    std::string token;  // of a real recognition
};

Service *g_service = nullptr;

// Free writing costs the recogniser one frame per unit of pen travel (bounding that is the
// recogniser's business): its writings stay below 256 in both coordinates here, so that an input
// takes milliseconds. Negative values (the markers) pass unchanged.
void ShrinkForFreeWriting(std::string *body) {
    for (size_t i = 0; i + 1 < body->size(); i += 2) {
        if (((*body)[i + 1] & 0x80) == 0)
            (*body)[i + 1] = 0;
    }
}

std::map<std::string, std::string> SignedHeaders(const std::string &task) {
    const std::string date = cloudproto::RequestDateNow();
    std::map<std::string, std::string> h = {{"x-app-key", "app"},
                                            {"x-request-date", date},
                                            {"x-session-key", cloudproto::SessionKey(date, "dev")}};
    if (!task.empty())
        h["x-task-config"] = task;
    return h;
}

// `lengthBytes` little-endian bytes of length, then that many bytes (fewer when the input ends),
// taken off `rest`.
std::string Take(std::string &rest, int lengthBytes) {
    size_t n = 0;
    for (int i = 0; i < lengthBytes && !rest.empty(); ++i) {
        n |= static_cast<size_t>(static_cast<uint8_t>(rest[0])) << (8 * i);
        rest.erase(0, 1);
    }
    std::string piece = rest.substr(0, n);
    rest.erase(0, piece.size());
    return piece;
}

}  // namespace

// The service keeps the kit's sessions open for the life of the process, as hwr-cloudd does; at
// exit the tables that reach them are gone before the sanitizer's exit-time check, which would call
// them lost. What one input leaks is still caught after that input.
extern "C" const char *__lsan_default_options() {
    return "leak_check_at_exit=0";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    cloudd::SetLogLevel(0);
    std::string error;
    if (cloudd::KitRecogniser::StartKit(QV_SHIPPED_DATA_DIR, "loglevel=0", &error) != 0)
        abort();
    g_service = new Service();
    g_service->keys.Add("app", "dev");
    g_service->store = cloudd::OpenStore(":memory:", &error);
    if (!g_service->store)
        abort();
    g_service->recogniser = std::make_unique<cloudd::KitRecogniser>(2);
    g_service->handler = std::make_unique<cloudd::RequestHandler>(
        g_service->keys, *g_service->recogniser, *g_service->store, g_service->replays,
        g_service->signer, cloudd::ServiceLimits{});
    // One real recognition, whose token the confirmations may name.
    const int16_t letter[] = {20, 20, 20, 150, 20, 300, 110, 300, 200, 300, -1, 0, -1, -1};
    cloudd::ServiceRequest r;
    r.method = "POST";
    r.path = "/Recognise";
    r.headers = SignedHeaders("capkey=hwr.cloud.letter");
    r.body.assign(reinterpret_cast<const char *>(letter), sizeof letter);
    const cloudd::ServiceAnswer a = g_service->handler->Handle(r);
    const size_t open = a.body.find("<ResultToken>"), close = a.body.find("</ResultToken>");
    if (open == std::string::npos || close == std::string::npos)
        abort();
    g_service->token = a.body.substr(open + 13, close - open - 13);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    cloudd::ServiceRequest r;
    r.method = (flags & 0x40) ? "GET" : "POST";
    r.path = (flags & 0x20) ? "/Elsewhere" : (flags & 1) ? "/ConfirmResult" : "/Recognise";
    const std::string task = Take(rest, 1);
    r.body = Take(rest, 2);
    if (task.find("freewrite") != std::string::npos)
        ShrinkForFreeWriting(&r.body);
    if (flags & 2) {
        r.headers = SignedHeaders(task);
    } else {
        // "name:value" lines of the fuzzer's own.
        std::string lines = rest;
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            const std::string line = lines.substr(start, end - start);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                r.headers.emplace(line.substr(0, colon), line.substr(colon + 1));
            start = end + 1;
        }
    }
    if ((flags & 1) && (flags & 4))
        r.body = "Result_Token=" + cloudproto::EscapeFormValue(g_service->token) +
                 "&confirm_text=" + cloudproto::EscapeFormValue(r.body);
    const cloudd::ServiceAnswer a = g_service->handler->Handle(r);
    if (a.body.empty() || a.body.find("<ResCode>") == std::string::npos)
        __builtin_trap();
    return 0;
}
