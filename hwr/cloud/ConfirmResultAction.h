// The confirmation of a recognition to the cloud service: the chosen text and the recognition's
// result token as a form, with the common headers.
#pragma once

#include <string>

#include "CurlHttp.h"

namespace hwrcloud {

struct ConfirmRequest {
    std::string appKey;
    std::string confirmedText;
    std::string resultToken;
    CurlHttp *transport = nullptr;
    std::string baseAddress;  // the requesturl of the recognition; "/ConfirmResult" is added
};

class ConfirmResultAction {
  public:
    // 0 when the service answers ResCode exactly "Success"; 8, 9, 10 as for a recognition; 11
    // for any other ResCode.
    int DoProcess(const ConfirmRequest &request);
};

// "Result_Token=<escaped token>&confirm_text=<escaped text>".
std::string ConfirmBody(const std::string &token, const std::string &text);

}  // namespace hwrcloud
