/*
 * Adds one fixed mouse path to a real watch's listings.
 */
#include "AssumeConnectedWatch.h"

#include "platform/devices/HidDevicePath.h"

const char *AssumeConnectedWatch::AssumedPath() {
    static const std::string path =
        std::string("\\\\?\\hid#vid_0617&pid_1004#assumed#") + kHidInterfaceClass;
    return path.c_str();
}

// Reports success even when the real listing failed, so the mouse always counts as present.
bool AssumeConnectedWatch::PresentHidInterfaces(std::vector<std::string> *paths) {
    m_real->PresentHidInterfaces(paths);
    paths->push_back(AssumedPath());
    return true;
}
