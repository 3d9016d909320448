/*
 * Holds the table of request kinds, with one row per Request value at that value's index, and
 * RequestScope, which acts on a row. The RequestScope constructor opens an Enter/Leave trace when
 * the kind is traced. Fail always logs a FAILED line with the error's text. Outcome logs FAILED or
 * SUCCESS only for kinds that log their outcome. KindOf indexes the table directly, and the
 * static_assert keeps that indexing correct.
 */
#include "RequestKinds.h"

#include <iterator>

#include "vra_sys.h"

namespace {

// In the order of Request. Of the fourteen requests, Init, StopSession, GetWords, WordsAdjust
// and ConfirmResult write no trace of their own (the exported function's trace is always there);
// only Recog and FreeRecogResult log their outcome.
constexpr RequestKind kKinds[] = {
    {Request::kInit, "HwrSdk::Init", false, false, &KeyTables::kInit},
    {Request::kRelease, "HwrSdk::Release", true, false, nullptr},
    {Request::kStartSession, "HwrSdk::StartSession", true, false, &KeyTables::kSession},
    {Request::kStopSession, "HwrSdk::StopSession", false, false, nullptr},
    {Request::kRecog, "HwrSdk::Recog", true, true, &KeyTables::kRecog},
    {Request::kFreeRecogResult, "HwrSdk::FreeRecogResult", true, true, nullptr},
    {Request::kGetPinYin, "HwrSdk::GetPinYin", true, false, &KeyTables::kPinyin},
    {Request::kFreePinYinResult, "HwrSdk::FreePinYinResult", true, false, nullptr},
    {Request::kGetWords, "HwrSdk::GetWords", false, false, &KeyTables::kAssociate},
    {Request::kWordsAdjust, "HwrSdk::WordsAdjust", false, false, nullptr},
    {Request::kFreeAssociateWordsResult, "HwrSdk::FreeAssociateWordsResult", true, false, nullptr},
    {Request::kGetPenScript, "HwrSdk::GetPenScript", true, false, nullptr},
    {Request::kFreePenScriptResult, "HwrSdk::FreePenScriptResult", true, false, nullptr},
    {Request::kConfirmResult, "HwrSdk::ConfirmResult", false, false, nullptr},
};

// Being constexpr, this runs at compile time, so a row moved out of order breaks the build.
constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<size_t>(kKinds[i].request) != i)
            return false;
    return true;
}
// Row i holds request i, and the row count is the last enum value plus one, so KindOf stays inside
// the table for every Request.
static_assert(InOrder() && std::size(kKinds) == static_cast<size_t>(Request::kConfirmResult) + 1,
              "one row per request, in the order of Request");

}  // namespace

const RequestKind &KindOf(Request request) {
    return kKinds[static_cast<size_t>(request)];
}

RequestScope::RequestScope(Request request) : kind_(KindOf(request)) {
    // trace_ stays empty for untraced kinds. When it is filled, the trace lives exactly as long as
    // this scope.
    if (kind_.traced)
        trace_.emplace(QV_TAG_FRONTEND, kind_.name);
}

int RequestScope::Fail(int code) const {
    // Unlike Outcome, Fail logs whatever the kind's logsOutcome flag says.
    QV_LOG_FAIL(QV_TAG_FRONTEND, kind_.name, " FAILED(%d:%s)", code, vra_get_error_info(code));
    return code;
}

int RequestScope::Outcome(int code) const {
    if (!kind_.logsOutcome)
        return code;
    // For example, Recog returning 1 logs FAILED(1:text) and returns 1, while GetPinYin returning
    // 1 logs nothing and returns 1.
    if (code != 0)
        return Fail(code);
    QV_LOG_INFO(QV_TAG_FRONTEND, kind_.name, " SUCCESS");
    return 0;
}
