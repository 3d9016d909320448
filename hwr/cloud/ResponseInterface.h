// What a parsed answer of the cloud service offers its request: filling itself from the answer's
// text, and the result token that a later confirmation names.
#pragma once

#include <string>

namespace hwrcloud {

class ResponseInterface {
  public:
    virtual ~ResponseInterface() = default;
    // `text` is NUL-terminated; `length` is its byte count without the NUL.
    virtual bool InitFromResponse(const char *text, int length) = 0;
    virtual std::string GetResultToken() = 0;
};

}  // namespace hwrcloud
