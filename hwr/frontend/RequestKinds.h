// The front end's requests in one table: the name their log lines carry, whether they write an
// Enter/Leave trace of their own, whether they log their outcome, and the keys of their call
// configuration. Which requests trace is fixed by contract and irregular; it is written only here.
#pragma once

#include <optional>

#include "HwrLog.h"
#include "KeyTables.h"

enum class Request {
    kInit,
    kRelease,
    kStartSession,
    kStopSession,
    kRecog,
    kFreeRecogResult,
    kGetPinYin,
    kFreePinYinResult,
    kGetWords,
    kWordsAdjust,
    kFreeAssociateWordsResult,
    kGetPenScript,
    kFreePenScriptResult,
    kConfirmResult,
};

struct RequestKind {
    Request request;
    const char *name;              // "HwrSdk::Recog"
    bool traced;                   // writes "[VRA_HWR][name]Enter" and "...Leave" around itself
    bool logsOutcome;              // FAILED when the session refuses, SUCCESS when it is done
    const KeyTables::Table *keys;  // the call configuration's key table, or null
};

const RequestKind &KindOf(Request request);

// One request under way: its kind's trace (if it has one) encloses it.
class RequestScope {
  public:
    explicit RequestScope(Request request);
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

    const RequestKind &Kind() const { return kind_; }
    // Writes "[VRA_HWR][name] FAILED(code:text)"; returns `code`.
    int Fail(int code) const;
    // The end of a request that reached its session or record: 0 gets the SUCCESS line and
    // another code the FAILED line, both only where the kind logs its outcome. Returns `code`.
    int Outcome(int code) const;

  private:
    const RequestKind &kind_;
    std::optional<qvcommon::TraceScope> trace_;
};
