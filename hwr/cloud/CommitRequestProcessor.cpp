/*
 * Sends one recognition request to the cloud service and turns its outcome into the kit's error
 * code. DoProcess adds the device location to the task configuration and sends it as the first
 * header, ahead of the common headers. It then posts the body through the request's transport. The
 * checks run in order: the transport's code, the XML answer, its result code, and finally the
 * response's own parsing of the answer; the first check that fails decides the code.
 */
#include "CommitRequestProcessor.h"

#include <vector>

#include "AnswerXml.h"
#include "CommonHeaders.h"
#include "ConfigAssistant.h"
#include "HwrLog.h"
#include "StringUtil.h"
#include "hwrbase/Text.h"
#include "protocol/CloudProtocol.h"
#include "vra_hwr.h"
#include "vra_sys.h"

namespace hwrcloud {

std::string WithLocation(const std::string &taskConfig) {
    double latitude = 0, longitude = 0;
    // A failed lookup and a location of exactly 0,0 both count as unknown, and the text comes back
    // unchanged.
    if (VRA_GetLocation(&latitude, &longitude) != 0 || (latitude == 0 && longitude == 0))
        return taskConfig;
    std::string text = taskConfig;
    // The separator goes only between items: an empty config becomes "latitude=...,longitude=...",
    // and "calltype=1" becomes "calltype=1,latitude=...,longitude=...".
    text += text.empty() ? "latitude=" : ",latitude=";
    text += qvcommon::DoubleToString(latitude);
    text += ",longitude=";
    text += qvcommon::DoubleToString(longitude);
    return text;
}

int CommitRequestProcessor::DoProcess(RecogRequest &request) {
    static const char *const kName = "CommitRequestProcessor::DoProcess";
    // The request keeps the extended text, so the header and the calltype lookup read the same
    // text.
    request.taskConfig = WithLocation(request.taskConfig);
    std::vector<std::string> headers;
    headers.push_back(std::string(cloudproto::kTaskConfigHeader) + ":" + request.taskConfig);

    qvcommon::ConfigAssistant task;
    task.ParseConfig(request.taskConfig);
    int callType = 0;
    task.GetInt("calltype", callType);
    AddCommonHeaders(request.appKey, callType, &headers);

    char *answer = nullptr;
    uint32_t answerLength = 0;
    const int code = request.transport->Post(request.address, headers, request.body, request.length,
                                             &answer, &answerLength);
    // The answer buffer goes back to the transport on every way out.
    struct Answer {
        char *text;
        ~Answer() { CurlHttp::FreeResponse(text); }
    } owned{answer};
    // A missing answer is read as empty text, so the trace and the parser never get null.
    const char *text = answer ? answer : "";
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " Post 's http Parse :(%s)", text);

    if (const int failed = HwrErrorOfPost(code, kName))
        return failed;

    AnswerXml xml;
    if (!xml.Parse(text)) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error(%s)", text);
        return HWR_ERR_EXCHANGE;
    }
    std::string value;
    // The textual result code is compared ignoring ASCII case, so "SUCCESS" passes as well.
    if (AnswerXml::ChildText(xml.Root(), cloudproto::kResCodeElement, &value)) {
        if (qvcommon::ToLower(value) != qvcommon::ToLower(cloudproto::kSuccess)) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error(%s)", text);
            return HWR_ERR_SERVICE;
        }
    } else if (AnswerXml::ChildText(xml.Root(), cloudproto::kNumericResCodeElement, &value)) {
        // A whole number, and it must be 0.
        long long zero = 0;
        // With both bounds 0, only a trimmed text whose value is zero passes; "1" or "0x0" is
        // reported as a service failure.
        if (!hwrbase::ParseInteger(qvcommon::Trim(value), 0, 0, &zero)) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error(%s)", text);
            return HWR_ERR_SERVICE;
        }
    } else {
        // An answer with neither result element counts as a broken exchange, not as a refusal by
        // the service.
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error(%s)", text);
        return HWR_ERR_EXCHANGE;
    }

    if (!request.response->InitFromResponse(text, static_cast<int>(answerLength))) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error(%s)", text);
        return HWR_ERR_EXCHANGE;
    }
    return 0;
}

}  // namespace hwrcloud
