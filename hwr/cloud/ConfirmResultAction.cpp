/*
 * Confirms a recognised text to the cloud service. ConfirmBody builds the form body, and DoProcess
 * posts it with the common headers to the confirmation path under the recognition's base address.
 * DoProcess then maps the transport's code and checks the answer's result code.
 */
#include "ConfirmResultAction.h"

#include <vector>

#include "AnswerXml.h"
#include "CommonHeaders.h"
#include "HwrLog.h"
#include "protocol/CloudProtocol.h"
#include "protocol/FormEscape.h"
#include "vra_hwr.h"

namespace hwrcloud {

// The field names come from the protocol constants; only the two values pass through
// EscapeFormValue.
std::string ConfirmBody(const std::string &token, const std::string &text) {
    return std::string(cloudproto::kTokenField) + "=" + cloudproto::EscapeFormValue(token) + "&" +
           cloudproto::kConfirmTextField + "=" + cloudproto::EscapeFormValue(text);
}

int ConfirmResultAction::DoProcess(const ConfirmRequest &request) {
    static const char *const kName = "ConfirmResultAction::DoProcess";
    const std::string address = request.baseAddress + cloudproto::kConfirmPath;
    const std::string body = ConfirmBody(request.resultToken, request.confirmedText);
    std::vector<std::string> headers;
    // Call type 0 is passed, so the header reads "0", or "2" in a smart space.
    AddCommonHeaders(request.appKey, 0, &headers);

    char *answer = nullptr;
    uint32_t answerLength = 0;
    const int code = request.transport->Post(
        address, headers, body.data(), static_cast<uint32_t>(body.size()), &answer, &answerLength);
    struct Answer {
        char *text;
        ~Answer() { CurlHttp::FreeResponse(text); }
    } owned{answer};
    // The transport's failure is mapped before the answer is traced, so a failed post logs no
    // answer here.
    if (const int failed = HwrErrorOfPost(code, kName))
        return failed;
    const char *text = answer ? answer : "";
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " http response xml[%s]", text);
    AnswerXml xml;
    if (!xml.Parse(text)) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http Parse error");
        return HWR_ERR_EXCHANGE;
    }
    std::string resCode;
    if (!AnswerXml::ChildText(xml.Root(), cloudproto::kResCodeElement, &resCode)) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http ResCode no found.");
        return HWR_ERR_EXCHANGE;
    }
    // This comparison is exact, case included, unlike the ResCode check of a recognition.
    if (resCode != cloudproto::kSuccess) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " http rescode %s.xml", resCode.c_str());
        return HWR_ERR_SERVICE;
    }
    return 0;
}

}  // namespace hwrcloud
