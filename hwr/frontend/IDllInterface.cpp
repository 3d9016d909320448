/*
 * Loads and unloads one plug-in library under lock_. Load opens the library once, runs the
 * plug-in's Init with the init configuration and records the file name. UnLoad runs Release and
 * then closes the library.
 */
#include "IDllInterface.h"

#include "HwrLog.h"
#include "vra_hwr.h"

int IDllInterface::Load(const std::string &fileName, const qvcommon::ConfigAssistant &initConfig) {
    static const char *kName = "IDllInterface::Load";
    QV_TRACE(QV_TAG_COMMON, kName);
    qvcommon::CQThreadMutexGuard guard(lock_);
    // An already-open handle is reused, so calling Load on a loaded library only runs Init again.
    if (!handle_) {
        handle_ = OS_LoadLibrary(fileName);
        if (!handle_) {
            QV_LOG_FAIL(QV_TAG_COMMON, kName, " Load dll %s failed.", fileName.c_str());
            return HWR_ERR_LOAD_PLUGIN;
        }
    }
    int code = Init(initConfig);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " Init dll %s failed.", fileName.c_str());
        // A failed Init closes the library again, and fileName_ is not recorded.
        UnLoad();
        return code;
    }
    fileName_ = fileName;
    return 0;
}

int IDllInterface::UnLoad() {
    static const char *kName = "IDllInterface::UnLoad";
    QV_TRACE(QV_TAG_COMMON, kName);
    qvcommon::CQThreadMutexGuard guard(lock_);
    // A Release failure is only logged: the handle is still closed, and UnLoad always returns 0.
    int code = Release();
    if (code != 0) {
        // "relase" is the line's fixed wording; log readers match it.
        QV_LOG_WARN(QV_TAG_COMMON, kName, " relase dll %s failed.", fileName_.c_str());
    }
    if (handle_) {
        OS_FreeLibrary(handle_);
        handle_ = nullptr;
    }
    return 0;
}
