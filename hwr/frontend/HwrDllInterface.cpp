/*
 * Wraps a loaded handwriting plug-in library. Init looks up all fourteen entry points by name,
 * refuses to go on unless every one resolved, and then hands the configuration to the plug-in's
 * own init. Release forwards to the plug-in's release entry point. Libraries load through the
 * directory list the object holds. Freeing a library first nulls all fourteen pointers, so none of
 * them outlives the code it points into.
 */
#include "HwrDllInterface.h"

#include <cstdint>

#include "HwrLog.h"
#include "OsAdapter.h"

namespace {

// Casts the untyped address to the field's own function-pointer type. A name the library lacks
// leaves the field null.
template <class F>
void Resolve(HwrDllInterface &dll, F &field, const char *name) {
    field = reinterpret_cast<F>(dll.GetProcAddress(name));
}

// Used only to print an address with %x.
template <class F>
unsigned Addr(F f) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(f));
}

}  // namespace

int HwrDllInterface::Init(const qvcommon::ConfigAssistant &initConfig) {
    // Without a loaded library no lookup is tried.
    if (!handle_)
        return HWR_ERR_LOAD_PLUGIN;
    Resolve(*this, VraHwrInit, "VraHwrInit");
    Resolve(*this, VraHwrGetPinyin, "VraHwrGetPinyin");
    Resolve(*this, VraHwrFreePinyinResult, "VraHwrFreePinyinResult");
    Resolve(*this, VraHwrFreeAssociateResult, "VraHwrFreeAssociateResult");
    Resolve(*this, VraHwrAssociateAdjustWords, "VraHwrAssociateAdjustWords");
    Resolve(*this, VraHwrGetAssociateWords, "VraHwrGetAssociateWords");
    Resolve(*this, VraHwrGetPenscript, "VraHwrGetPenscript");
    Resolve(*this, VraHwrFreePenscriptResult, "VraHwrFreePenscriptResult");
    Resolve(*this, VraHwrStartSession, "VraHwrStartSession");
    Resolve(*this, VraHwrRecog, "VraHwrRecog");
    Resolve(*this, VraHwrFreeRecogResult, "VraHwrFreeRecogResult");
    Resolve(*this, VraHwrConfirmResult, "VraHwrConfirmResult");
    Resolve(*this, VraHwrStopSession, "VraHwrStopSession");
    Resolve(*this, VraHwrRelease, "VraHwrRelease");
    // All fourteen lookups run before this check, so a single failure still logs the address of
    // every entry point, with the missing ones shown as 0.
    if (!VraHwrInit || !VraHwrGetPinyin || !VraHwrFreePinyinResult || !VraHwrFreeAssociateResult ||
        !VraHwrAssociateAdjustWords || !VraHwrGetAssociateWords || !VraHwrGetPenscript ||
        !VraHwrFreePenscriptResult || !VraHwrStartSession || !VraHwrRecog ||
        !VraHwrFreeRecogResult || !VraHwrConfirmResult || !VraHwrStopSession || !VraHwrRelease) {
        // The line's text is fixed: the tab runs, the "...Ex" names of the two association entry
        // points and the addresses cut to 32 bits included.
        QV_LOG_FAIL(QV_TAG_COMMON, "HwrDllInterface::Init",
                    " Load function from lib failed \t\t\t\t VraHwrInitFunc[%x] \t\t\t\t "
                    "VraHwrGetPinyinFunc[%x] \t\t\t\t VraHwrFreePinyinResultFunc[%x] \t\t\t\t "
                    "VraHwrFreeAssociateResultFunc[%x] \t\t\t\t VraHwrGetPenscriptFunc[%x] "
                    "\t\t\t\t VraHwrFreePenscriptResultFunc[%x] \t\t\t\t "
                    "VraHwrStartSessionFunc[%x] \t\t\t\t VraHwrRecogFunc[%x] \t\t\t\t "
                    "VraHwrGetAssociateWordsExFunc[%x] \t\t\t\t "
                    "VraHwrAssociateAdjustWordsExFunc[%x] \t\t\t\t "
                    "VraHwrFreeRecogResultFunc[%x] \t\t\t\t VraHwrConfirmResultFunc[%x] "
                    "\t\t\t\t VraHwrStopSessionFunc[%x] \t\t\t\t VraHwrReleaseFunc[%x]",
                    Addr(VraHwrInit), Addr(VraHwrGetPinyin), Addr(VraHwrFreePinyinResult),
                    Addr(VraHwrFreeAssociateResult), Addr(VraHwrGetPenscript),
                    Addr(VraHwrFreePenscriptResult), Addr(VraHwrStartSession), Addr(VraHwrRecog),
                    Addr(VraHwrGetAssociateWords), Addr(VraHwrAssociateAdjustWords),
                    Addr(VraHwrFreeRecogResult), Addr(VraHwrConfirmResult), Addr(VraHwrStopSession),
                    Addr(VraHwrRelease));
        return HWR_ERR_LOAD_PLUGIN;
    }
    // The plug-in's init sees the configuration only after every entry point has resolved, and its
    // code is returned unchanged.
    return VraHwrInit(&initConfig);
}

int HwrDllInterface::Release() {
    // Once the pointers are cleared, or if Init never resolved them, release reports
    // HWR_ERR_LOAD_PLUGIN instead of calling through a null pointer.
    return VraHwrRelease ? VraHwrRelease() : HWR_ERR_LOAD_PLUGIN;
}

void *HwrDllInterface::OS_LoadLibrary(const std::string &fileName) {
    // Searches the directories this object was built with.
    return OsAdapter::OS_LoadLibrary(fileName, searchDirs_);
}

void *HwrDllInterface::GetProcAddress(const char *name) {
    return OsAdapter::OS_GetProcAddress(handle_, name);
}

bool HwrDllInterface::OS_FreeLibrary(void *handle) {
    // The entry points die with the library.
    ClearEntryPoints();
    return OsAdapter::OS_FreeLibrary(handle);
}

// These are the same fourteen pointers Init resolves, so after this no entry point remains
// callable.
void HwrDllInterface::ClearEntryPoints() {
    VraHwrInit = nullptr;
    VraHwrGetPinyin = nullptr;
    VraHwrFreePinyinResult = nullptr;
    VraHwrFreeAssociateResult = nullptr;
    VraHwrGetAssociateWords = nullptr;
    VraHwrAssociateAdjustWords = nullptr;
    VraHwrGetPenscript = nullptr;
    VraHwrFreePenscriptResult = nullptr;
    VraHwrStartSession = nullptr;
    VraHwrRecog = nullptr;
    VraHwrFreeRecogResult = nullptr;
    VraHwrConfirmResult = nullptr;
    VraHwrStopSession = nullptr;
    VraHwrRelease = nullptr;
}
