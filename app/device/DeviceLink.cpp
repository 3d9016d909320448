/*
 * Decides whether HID interfaces belong to the mouse, checking both against the two id lists
 * below: IsMousePresent scans the current listing at start-up, while DeviceMatches judges each
 * arrival or removal record.
 */
#include "DeviceLink.h"

#include "CodePage.h"
#include "Text.h"

const std::u16string g_vidList = u"0617|0D8C";
const std::u16string g_pidList = u"1004|013C";

bool IsDevicePresent(DeviceWatch &watch, std::u16string_view vendor, std::u16string_view product) {
    // Listed paths are lower case while the ids use upper-case hex, so the wanted text is lowered;
    // for example vendor 0D8C with product 013C gives vid_0d8c&pid_013c.
    const std::string wanted =
        appbase::ToLowerAscii("vid_" + WideToUtf8(vendor) + "&pid_" + WideToUtf8(product));
    std::vector<std::string> paths;
    if (!watch.PresentHidInterfaces(&paths))
        return false;
    for (const std::string &path : paths)
        if (path.find(wanted) != std::string::npos)
            return true;
    return false;
}

bool IsMousePresent(DeviceWatch &watch) {
    // The first four characters of each list give 0617 and 1004, the last four give 0D8C and 013C.
    return IsDevicePresent(watch, std::u16string_view(g_vidList).substr(0, 4),
                           std::u16string_view(g_pidList).substr(0, 4)) ||
           IsDevicePresent(watch, std::u16string_view(g_vidList).substr(g_vidList.size() - 4),
                           std::u16string_view(g_pidList).substr(g_pidList.size() - 4));
}

bool DeviceMatches(const DeviceBroadcast &record) {
    // Records of other device types carry no name: the placeholders "VID_" and "PID_" match
    // nothing.
    if (record.deviceType != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    // Notification names are upper case, matching the upper-case letters in the id lists.
    const std::string name = appbase::ToUpperAscii(record.name);
    if (name.find("HID#") == std::string::npos)
        return false;
    size_t vid = name.find("VID_"), pid = name.find("PID_");
    if (vid == std::string::npos || pid == std::string::npos)
        return false;
    vid += 4;
    size_t amp = name.find('&', vid);
    if (amp == std::string::npos)
        return false;
    const std::string vendor = name.substr(vid, amp - vid);
    const std::string product = name.substr(pid + 4, 4);
    if (vendor.empty() || product.empty())
        return false;
    // Vendor and product are looked up separately, so any accepted vendor paired with any accepted
    // product matches.
    return WideToUtf8(g_vidList).find(vendor) != std::string::npos &&
           WideToUtf8(g_pidList).find(product) != std::string::npos;
}
