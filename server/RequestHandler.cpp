/*
 * Answers the two service paths. Handle checks the path, method and body size; Authenticate then
 * matches the application key, the request date and the session key against the clock before
 * Recognise or Confirm runs. Recognise validates the strokes and task configuration, checks the
 * replay guard, runs the kit recogniser and admits the request. It answers with the candidates and
 * a signed token holding the recognition. Confirm opens such a token, checks its application and
 * age, and hands the chosen text to the store. Each refusal is a ServiceAnswer with a result code
 * and a failure body.
 */
#include "RequestHandler.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>

#include "CloudTask.h"
#include "ServiceLog.h"
#include "XmlAnswer.h"
#include "hwrbase/Utf.h"
#include "protocol/CloudProtocol.h"
#include "protocol/FormEscape.h"
#include "protocol/RequestSignature.h"
#include "vra_hwr.h"
#include "vra_sys.h"

namespace cloudd {

namespace {

// The HTTP status stays 200 unless one is given: protocol refusals travel in the body's result
// code, and only the path, method and body-size refusals use another status.
ServiceAnswer Refuse(const char *resCode, const std::string &message, int status = 200) {
    ServiceAnswer a;
    a.status = status;
    a.body = FailureAnswer(resCode, message);
    a.resCode = resCode;
    return a;
}

// An absent header reads as an empty string.
std::string Header(const ServiceRequest &r, const char *name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Measured on the steady clock, so changes to the wall clock do not distort service times.
int ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - since)
                                .count());
}

// The answer for a recognition the kit refused.
ServiceAnswer KitRefusal(int code) {
    const std::string why =
        std::string(vra_get_error_info(code)) + " (" + std::to_string(code) + ")";
    // Argument, configuration, size and not-supported codes get their own result codes; any other
    // code becomes RecogFailed, each with the kit's text and the code appended.
    switch (code) {
        case HWR_ERR_INVALID_ARG:
            return Refuse("BadStrokes", "the body is not a writing: " + why);
        case HWR_ERR_CONFIG:
            return Refuse("BadTaskConfig", "the task configuration was refused: " + why);
        case HWR_ERR_TOO_LARGE:
            return Refuse("TooLarge", why);
        case HWR_ERR_NOT_SUPPORTED:
        case HWR_ERR_RESOURCE_MISSING:
            return Refuse("Unsupported", "this recognition is not offered here: " + why);
        default:
            return Refuse("RecogFailed", why);
    }
}

}  // namespace

std::string ReplayKey(const ServiceRequest &request) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx)
        return "";
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    // Each part is preceded by its 8-byte length, so parts cannot run into each other: path "ab"
    // followed by an empty header hashes differently from path "a" followed by header "b".
    auto add = [&](const std::string &part) {
        const uint64_t n = part.size();
        EVP_DigestUpdate(ctx, &n, sizeof n);
        EVP_DigestUpdate(ctx, part.data(), part.size());
    };
    add(request.path);
    // The key covers the headers that authenticate and configure the request, so the same request
    // sent again hashes to the same key.
    for (const char *name :
         {cloudproto::kAppKeyHeader, cloudproto::kUdidHeader, cloudproto::kRequestDateHeader,
          cloudproto::kSessionKeyHeader, cloudproto::kTaskConfigHeader})
        add(Header(request, name));
    add(request.body);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    // Only the first 16 digest bytes are kept, written as 32 lowercase hex characters.
    for (unsigned int i = 0; i < 16 && i < size; ++i) {
        key.push_back(kHex[digest[i] >> 4]);
        key.push_back(kHex[digest[i] & 15]);
    }
    return key;
}

ServiceAnswer RequestHandler::Handle(const ServiceRequest &request) const {
    const bool recognise = request.path == cloudproto::kRecognisePath;
    const bool confirm = request.path == cloudproto::kConfirmPath;
    // The path is checked before the method, so an unknown path answers 404 whatever the method.
    if (!recognise && !confirm)
        return Refuse("NotFound", "no such path: " + request.path, 404);
    if (request.method != "POST")
        return Refuse("BadMethod", "only POST is answered", 405);
    if (request.body.size() > limits_.maxBody)
        return Refuse("TooLarge",
                      "the body is larger than " + std::to_string(limits_.maxBody) + " bytes", 413);
    Caller caller;
    ServiceAnswer refused = Authenticate(request, &caller);
    // Authenticate reports success with an empty result code.
    if (!refused.resCode.empty())
        return refused;
    return recognise ? Recognise(request, caller) : Confirm(request, caller);
}

ServiceAnswer RequestHandler::Authenticate(const ServiceRequest &request, Caller *caller) const {
    const std::string appKey = Header(request, cloudproto::kAppKeyHeader);
    std::string developerKey;
    if (appKey.empty() || !keys_.DeveloperKey(appKey, &developerKey))
        return Refuse("UnknownAppKey", "x-app-key names no application of this service");
    const std::string dateText = Header(request, cloudproto::kRequestDateHeader);
    std::time_t date = 0;
    if (!cloudproto::ParseRequestDate(dateText, &date))
        return Refuse("BadDate", "x-request-date is not a date written YYYY-MM-DD hh:mm:ss");
    // The session key is recomputed from the date text exactly as sent and compared in constant
    // time; the signature is checked before the date's freshness.
    const std::string expected = cloudproto::SessionKey(dateText, developerKey);
    if (!cloudproto::ConstantTimeEquals(Header(request, cloudproto::kSessionKeyHeader), expected))
        return Refuse("BadSignature", "x-session-key does not sign x-request-date");
    const std::time_t now = std::time(nullptr);
    // With clockSkewSeconds at 300, a date 300 s from now passes and one 301 s away is refused.
    if (std::llabs(static_cast<long long>(date) - static_cast<long long>(now)) >
        limits_.clockSkewSeconds)
        return Refuse("StaleRequest", "x-request-date is more than " +
                                          std::to_string(limits_.clockSkewSeconds) +
                                          " s from this service's clock (local time)");
    caller->appKey = appKey;
    caller->date = date;
    return ServiceAnswer{};
}

ServiceAnswer RequestHandler::Recognise(const ServiceRequest &request, const Caller &caller) const {
    const std::string &ink = request.body;
    if (ink.size() > kMaxStrokeBytes)
        return Refuse("TooLarge", "a writing is at most 65536 bytes");
    // Each point is two 16-bit values, so the length must be a multiple of 4: 12 bytes pass and 10
    // are refused.
    if (ink.empty() || ink.size() % 4 != 0)
        return Refuse("BadStrokes", "the body is not stroke data (pairs of 16-bit values)");
    const std::string taskText = Header(request, cloudproto::kTaskConfigHeader);
    CloudTask task;
    switch (ReadCloudTask(taskText, &task)) {
        case TaskFault::kNone:
            break;
        case TaskFault::kMalformed:
            return Refuse("BadTaskConfig", "x-task-config is not a configuration");
        case TaskFault::kNoCapkey:
            return Refuse("BadTaskConfig", "x-task-config names no capkey");
        case TaskFault::kUnsupported:
            return Refuse("Unsupported", "this service does not recognise " + task.cloudCapkey);
        case TaskFault::kBadPrefix:
            return Refuse("BadTaskConfig", "resPrefix may hold letters, digits, '_' and '-'");
    }

    const std::string key = ReplayKey(request);
    const int64_t now = std::time(nullptr);
    // A quick look before a session is spent on a known replay; Admit below gives the binding
    // answer.
    if (replays_.Seen(key, now))
        return Refuse("Replayed", "this request was answered before");

    const auto started = std::chrono::steady_clock::now();
    std::vector<Candidate> candidates;
    const int code = recogniser_.Recognise(task, ink, &candidates);
    const int spent = ElapsedMs(started);
    // A kit refusal returns before Admit, so the same request may be tried again.
    if (code != 0) {
        ServiceAnswer a = KitRefusal(code);
        a.serviceTimeMs = spent;
        return a;
    }
    // Admitted only once answered: a request whose first attempt died with its instance is
    // answered by the next one.
    switch (replays_.Admit(key, static_cast<int64_t>(caller.date) + limits_.clockSkewSeconds + 1,
                           now)) {
        // The key is kept until the request date plus clockSkewSeconds plus 1. For date 1000 and a
        // skew of 300 that is 1301, the moment the date check starts refusing the request as
        // stale; now was taken before the recognition.
        case ReplayGuard::Admission::kAdmitted:
            break;
        case ReplayGuard::Admission::kReplayed:
            return Refuse("Replayed", "this request was answered before");
        // A guard that cannot tell refuses the request as Busy, and the recognition already done
        // is discarded.
        case ReplayGuard::Admission::kFailed:
            return Refuse("Busy", "the replay guard cannot take the request now");
    }

    // The token carries everything the store needs at confirmation, including the ink and the task
    // text as received.
    TokenContent content;
    content.id = NewRecognitionId();
    content.issuedMs = NowMs();
    content.appKey = caller.appKey;
    content.capkey = task.cloudCapkey;
    content.taskConfig = taskText;
    content.ink = ink;
    for (const Candidate &c : candidates)
        content.candidates.push_back({c.text, c.values});
    ServiceAnswer a;
    // The candidates go into the answer both inside the signed token and as the visible list.
    a.body = RecognitionAnswer(signer_.Sign(content), candidates);
    a.serviceTimeMs = spent;
    a.resCode = cloudproto::kSuccess;
    return a;
}

ServiceAnswer RequestHandler::Confirm(const ServiceRequest &request, const Caller &caller) const {
    std::map<std::string, std::string> form;
    if (!cloudproto::ParseForm(request.body, &form))
        return Refuse("BadForm", "the body is not a form");
    auto token = form.find(cloudproto::kTokenField);
    auto text = form.find(cloudproto::kConfirmTextField);
    if (token == form.end() || text == form.end())
        return Refuse("BadForm", "the form lacks Result_Token or confirm_text");
    const std::string &chosen = text->second;
    // The text must be non-empty, shorter than kMaxConfirmText bytes, valid UTF-8 and free of NUL
    // bytes.
    if (chosen.empty() || chosen.size() >= kMaxConfirmText || !hwrbase::IsValidUtf8(chosen) ||
        chosen.find('\0') != std::string::npos)
        return Refuse("BadForm", "confirm_text is 1 to 2047 bytes of UTF-8 text");
    ConfirmationRecord record;
    // Only a token that this service's signer opens is accepted, and only from the application it
    // was issued to.
    if (!signer_.Open(token->second, &record.recognition))
        return Refuse("BadToken", "Result_Token is not a token of this service");
    if (record.recognition.appKey != caller.appKey)
        return Refuse("WrongApplication", "the recognition belongs to another application");
    record.confirmedMs = NowMs();
    // The age is measured in milliseconds from the token's issue to now, and it is checked before
    // the store is touched.
    if (record.confirmedMs - record.recognition.issuedMs > limits_.tokenLifetimeSeconds * 1000)
        return Refuse("TokenExpired", "the recognition is too old to be confirmed");
    record.confirmedText = chosen;

    const auto started = std::chrono::steady_clock::now();
    std::string error;
    const ConfirmOutcome outcome = store_.Confirm(record, &error);
    const int spent = ElapsedMs(started);
    ServiceAnswer a;
    switch (outcome) {
        case ConfirmOutcome::kStored:
        // A repeat with the same text is answered as a success, so a resent confirmation gets the
        // same answer as the first.
        case ConfirmOutcome::kRepeated:
            a.body = ConfirmationAnswer();
            a.resCode = cloudproto::kSuccess;
            break;
        case ConfirmOutcome::kConflict:
            a = Refuse("AlreadyConfirmed", "this recognition was confirmed with another text");
            break;
        case ConfirmOutcome::kFailed:
            // The store's own words stay in the service's log.
            Log(kLogFailure, "store: %s", error.c_str());
            a = Refuse("StoreFailed", "the confirmation cannot be kept now");
            break;
    }
    // The service time covers only the store call.
    a.serviceTimeMs = spent;
    return a;
}

}  // namespace cloudd
