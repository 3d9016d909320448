// One recognition request to the cloud service: the task configuration and the common headers,
// the POST of the stroke data, and the answer's checks, ending in the kit's code.
#pragma once

#include <cstdint>
#include <string>

#include "CurlHttp.h"
#include "HwrResponse.h"

namespace hwrcloud {

struct RecogRequest {
    std::string appKey;
    CurlHttp *transport = nullptr;
    std::string address;     // requesturl + "/Recognise"
    std::string taskConfig;  // the task configuration text; the location is added on sending
    const void *body = nullptr;
    uint32_t length = 0;
    HwrResponse *response = nullptr;
};

class CommitRequestProcessor {
  public:
    // 0 with the response filled; 8 no connection, 9 no answer in time, 10 any other failure of
    // the exchange or an unusable answer, 11 the service reported a failure.
    int DoProcess(RecogRequest &request);
};

// The task text with the system library's location, when it knows one: ",latitude=...",
// ",longitude=..." ("%lf"), without the first comma when the text is empty.
std::string WithLocation(const std::string &taskConfig);

}  // namespace hwrcloud
