/*
 * Table-driven check of HidDevicePath, which builds a Windows-style HID interface path from a udev
 * HID id, a phys string and a sysfs name, in lower or upper case. Each case lists the inputs and
 * the exact path expected. An empty expected path means the id is rejected.
 */
#include "platform/devices/HidDevicePath.h"

#include <gtest/gtest.h>

namespace {

// hidId is bus, vendor and product as colon-separated hex fields. upper selects the case of the
// whole result, and path is the expected output.
struct PathCase {
    const char *hidId;
    const char *phys;
    const char *sysName;
    bool upper;
    const char *path;
};

class HidPath : public testing::TestWithParam<PathCase> {};

TEST_P(HidPath, RendersWhatUdevSays) {
    const PathCase &c = GetParam();
    EXPECT_EQ(HidDevicePath(c.hidId, c.phys, c.sysName, c.upper), c.path);
}

// Tracing the first case: vendor 00000617 gives vid_0617 and product 00001004 gives pid_1004. The
// trailing input1 of phys gives mi_01, and sysName 0003:0617:1004.0005 becomes
// 0003&0617&1004&0005. An empty phys and sysName drop the mi part and leave an empty segment
// between the two #. The last four cases are rejected: an empty id, too few fields, a vendor above
// 16 bits, and a non-hex digit.
INSTANTIATE_TEST_SUITE_P(
    Devices, HidPath,
    testing::Values(
        PathCase{"0003:00000617:00001004", "usb-0000:00:14.0-3/input1", "0003:0617:1004.0005",
                 false,
                 "\\\\?\\hid#vid_0617&pid_1004&mi_01#0003&0617&1004&0005#"
                 "{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        PathCase{"0003:00000D8C:0000013C", "usb-0000:00:14.0-2/input0", "0003:0D8C:013C.0001", true,
                 "\\\\?\\HID#VID_0D8C&PID_013C&MI_00#0003&0D8C&013C&0001#"
                 "{4D1E55B2-F16F-11CF-88CB-001111000030}"},
        // Bluetooth and virtual devices have no interface number.
        PathCase{"0005:0000046D:0000B023", "aa:bb:cc:dd:ee:ff", "0005:046D:B023.0002", false,
                 "\\\\?\\hid#vid_046d&pid_b023#0005&046d&b023&0002#"
                 "{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        PathCase{"0003:00000617:00001004", "", "", false,
                 "\\\\?\\hid#vid_0617&pid_1004##{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        // Not a HID id: no path.
        PathCase{"", "", "x", false, ""}, PathCase{"0003:0617", "", "x", false, ""},
        PathCase{"0003:00010617:00001004", "", "x", false, ""},
        PathCase{"0003:0000G617:00001004", "", "x", false, ""}));

}  // namespace
