/*
 * Builds the nine common header lines from the system library's device information, the call type
 * and a signed request date, and appends them in a fixed order.
 */
#include "CommonHeaders.h"

#include <cstdio>

#include "protocol/CloudProtocol.h"
#include "protocol/RequestSignature.h"
#include "vra_sys.h"

namespace hwrcloud {

namespace {

// There is no space after the colon: Line("x", "1") gives "x:1".
std::string Line(const char *name, const std::string &value) {
    return std::string(name) + ":" + value;
}

std::string OrEmpty(const char *text) {
    return text ? text : "";
}

}  // namespace

void AddCommonHeaders(const std::string &appKey, int callType, std::vector<std::string> *headers) {
    VraCommonHeaderInfo info{};
    if (VRA_GetCommonHeaderInfo(&info) != 0)
        info = VraCommonHeaderInfo{};
    char udidType[32];
    snprintf(udidType, sizeof udidType, "%ld", static_cast<long>(info.udidtype));
    // The udid header joins type and id: type 3 with id abc gives "3:abc".
    const std::string udid = std::string(udidType) + ":" + OrEmpty(info.udid);
    const std::string version = OrEmpty(info.version);
    const std::string tid = OrEmpty(info.tid);
    const std::string eid = OrEmpty(info.eid);
    const std::string userId = OrEmpty(info.userid);
    // The free comes only after every field has been copied into a std::string.
    VraFreeCommonHeaderInfo(&info);

    // A smart space overrides the caller's call type.
    const char *callTypeText = VRA_IsSmartSpace() ? "2" : callType == 1 ? "1" : "0";
    // The date is taken once, because the session key must sign the same date that the date header
    // carries.
    const std::string date = cloudproto::RequestDateNow();
    const std::string developerKey = OrEmpty(VRA_GetDeveloperKeyByAppKey(appKey.c_str()));

    headers->push_back(Line(cloudproto::kAppKeyHeader, appKey));
    headers->push_back(Line(cloudproto::kUdidHeader, udid));
    headers->push_back(Line(cloudproto::kSdkVersionHeader, version));
    headers->push_back(Line(cloudproto::kTidHeader, tid));
    headers->push_back(Line(cloudproto::kEidHeader, eid));
    headers->push_back(Line(cloudproto::kUserIdHeader, userId));
    headers->push_back(Line(cloudproto::kCallTypeHeader, callTypeText));
    headers->push_back(Line(cloudproto::kRequestDateHeader, date));
    headers->push_back(
        Line(cloudproto::kSessionKeyHeader, cloudproto::SessionKey(date, developerKey)));
}

}  // namespace hwrcloud
