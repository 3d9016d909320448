// The header lines every cloud request carries after its own ones: the application key, the
// device's identity from the system library, the call type, the request date and its signature.
#pragma once

#include <string>
#include <vector>

namespace hwrcloud {

// Appends, in this order: x-app-key, x-udid, x-sdk-version, x-tid, x-eid, x-userid, x-call-type,
// x-request-date, x-session-key. x-call-type is 2 in a smart space, else 1 when callType is 1,
// else 0.
void AddCommonHeaders(const std::string &appKey, int callType, std::vector<std::string> *headers);

}  // namespace hwrcloud
