// The fourteen entry points of libvra_hwr_cloud_recog.so over HwrCloudEngine: start, stop,
// recognition, the recognition result's free and confirmation; the rest answer 22.
#include "HwrCloudEngine.h"
#include "PluginFrame.h"

QV_HWR_PLUGIN(hwrcloud::HwrCloudEngine, QV_TAG_CLOUD);
