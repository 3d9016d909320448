/*
 * Keeps the kit-wide state under lock_: loaded libraries by file name, capability keys mapped to
 * libraries, session slots and counts, and the init configuration. Init parses its configuration
 * and loads the plug-ins of initcapkeys through PrepareForCapkey. StartSession prepares the
 * capkey's library, creates and starts a session, and puts it in the lowest free slot. StopSession
 * takes a session out of its slot, stops and deletes it, and only then lowers the count. Release
 * refuses while sessions are open, then UnloadAll clears everything Init set, so Init can run
 * again.
 */
#include "SdkInterface.h"

#include <algorithm>

#include "HwrLog.h"
#include "IDllInterface.h"
#include "LibraryContext.h"
#include "SessionInterface.h"
#include "StringUtil.h"
#include "vra_hwr.h"
#include "vra_sys.h"

using qvcommon::ConfigAssistant;
using qvcommon::CQThreadMutexGuard;

SdkInterface::~SdkInterface() {
    // Release refuses while sessions are open, but UnloadAll then unloads the libraries
    // regardless.
    Release();
    UnloadAll();
}

int SdkInterface::Init(const std::string &config) {
    CQThreadMutexGuard guard(lock_);
    // Two threads may both have passed the caller's check; only one initialises.
    if (initialised_)
        return HWR_ERR_ALREADY_INITED;
    // Each Init reads the limit from the system library again, which undoes any raise for local
    // keys made by StartSession.
    maxSessions_ = VRA_GetMaxSessionCount();
    sessionCount_ = 0;
    for (SessionInterface *&slot : slots_)
        slot = nullptr;
    initConfig_.Clear();
    initConfig_.ParseConfig(config);
    fileFlag_ = initConfig_.Get("fileflag");
    dataPath_ = qvcommon::NormalizeDataPath(initConfig_.Get("datapath"));
    pluginPath_ = initConfig_.Get("pluginpath");
    // Keys are separated by ';', and empty keys are skipped.
    for (const std::string &raw : qvcommon::Tokenize(initConfig_.Get("initcapkeys"), ";")) {
        std::string key = qvcommon::Trim(raw);
        // The speech dialog key may stand among the init keys: it is skipped, not refused.
        if (key.empty() || key.find("asr.local.dialog") != std::string::npos)
            continue;
        // scratch only catches a cloud key's requesturl; Init just wants the library loaded.
        ConfigAssistant scratch;
        int code = PrepareForCapkey(key, scratch);
        if (code != 0) {
            // One failing key unloads the libraries loaded for the earlier keys, so a failed Init
            // leaves none loaded.
            UnloadAll();
            return code;
        }
    }
    initialised_ = true;
    VRA_SDKLogIn(moduleCode_);
    return 0;
}

int SdkInterface::Release() {
    CQThreadMutexGuard guard(lock_);
    if (!initialised_)
        return 0;
    // The count also covers sessions still being stopped, whose slots StopSession has already
    // emptied.
    if (sessionCount_ != 0)
        return HWR_ERR_SESSIONS_OPEN;
    for (SessionInterface *slot : slots_) {
        if (slot)
            return HWR_ERR_SESSIONS_OPEN;
    }
    sessionCount_ = 0;
    UnloadAll();
    VRA_SDKLogOut(moduleCode_);
    return 0;
}

int SdkInterface::StartSession(const ConfigAssistant &config, uint32_t *id) {
    static const char *kName = "SdkInterface::StartSession";
    // The copy is needed because PrepareForCapkey may add requesturl to it before Start receives
    // it.
    ConfigAssistant copy = config;
    std::string capkey;
    if (!copy.GetValue("capkey", capkey))
        return HWR_ERR_NO_CAPKEY;
    CQThreadMutexGuard guard(lock_);
    if (!initialised_)
        return HWR_ERR_NOT_INITED;  // released by another thread meanwhile
    // Local keys allow five sessions whatever the system library says, until the next init.
    if (capkey.find("hwr.local") != std::string::npos)
        maxSessions_ = 5;
    // A negative maximum counts as 0, which refuses every start. For example, a count of 5 with a
    // maximum of 5 is refused.
    if (sessionCount_ >= static_cast<uint32_t>(maxSessions_ < 0 ? 0 : maxSessions_)) {
        // The line's text is fixed, four blanks before the first '[' included.
        QV_LOG_FAIL(QV_TAG_COMMON, kName,
                    " Too Many Session    [SessionCount : %d],[MaxSessionCount : %d]",
                    static_cast<int>(sessionCount_), maxSessions_);
        return HWR_ERR_TOO_MANY_SESSIONS;
    }
    int code = PrepareForCapkey(capkey, copy);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " PrepareForCapkey(%s) return %d", capkey.c_str(), code);
        return code;
    }
    auto found = capabilities_.find(capkey);
    if (found == capabilities_.end()) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " %s can not found dll", capkey.c_str());
        return HWR_ERR_NO_RECOGNIZER;
    }
    SessionInterface *session = nullptr;
    code = CreateSession(session);
    if (code != 0)
        return code;
    // The session is bound to the library mapped to its capkey.
    session->SetDllInterface(found->second);
    code = session->Start(copy);
    // The session never reached a slot or the count, so deleting it is all the cleanup needed.
    if (code != 0) {
        delete session;
        return code;
    }
    // Slots are searched lowest first, up to min(kSlots, maxSessions_); for example, a maximum of
    // 5 searches slots 0 to 4.
    const uint32_t limit = std::min<uint32_t>(kSlots, static_cast<uint32_t>(maxSessions_));
    for (uint32_t i = 0; i < limit; ++i) {
        if (!slots_[i]) {
            slots_[i] = session;
            session->SetId(i);
            *id = i;
            ++sessionCount_;
            return 0;
        }
    }
    // No slot although the count allowed one: the plug-in session must not be left behind.
    session->Stop();
    delete session;
    return HWR_ERR_TOO_MANY_SESSIONS;
}

int SdkInterface::StopSession(uint32_t id) {
    SessionInterface *session = nullptr;
    {
        // Looked up and taken out in one step: two stops of one id cannot both succeed.
        CQThreadMutexGuard guard(lock_);
        if (id >= kSlots || !slots_[id])
            return HWR_ERR_NO_SESSION;
        session = slots_[id];
        slots_[id] = nullptr;
    }
    // If PreStop fails, Stop is skipped, but the session is deleted either way.
    int code = session->PreStop();
    if (code == 0)
        code = session->Stop();
    // The id is free either way; the plug-in keeps an engine whose stop failed until release.
    delete session;
    // The session counts as open until its plug-in stop has returned: a release on another
    // thread must not unload the library underneath that stop.
    CQThreadMutexGuard guard(lock_);
    --sessionCount_;
    return code;
}

bool SdkInterface::IsInited() {
    CQThreadMutexGuard guard(lock_);
    return initialised_;
}

// Each library is unloaded before it is deleted. capabilities_ only points into libraries_, so
// both maps are cleared together.
void SdkInterface::UnloadAll() {
    CQThreadMutexGuard guard(lock_);
    initialised_ = false;
    for (auto &[file, dll] : libraries_) {
        dll->UnLoad();
        delete dll;
    }
    libraries_.clear();
    capabilities_.clear();
    dataPath_.clear();
    fileFlag_.clear();
    pluginPath_.clear();
    initConfig_.Clear();
}

IDllInterface *SdkInterface::FindDllInterface(const std::string &fileName) {
    CQThreadMutexGuard guard(lock_);
    auto it = libraries_.find(fileName);
    return it == libraries_.end() ? nullptr : it->second;
}

SessionInterface *SdkInterface::GetSession(uint32_t id) {
    // kSlots is fixed, so the range check needs no lock.
    if (id >= kSlots)
        return nullptr;
    CQThreadMutexGuard guard(lock_);
    return slots_[id];
}

int SdkInterface::PrepareForCapkey(const std::string &capkey, ConfigAssistant &config) {
    static const char *kName = "SdkInterface::PrepareForCapkey";
    CQThreadMutexGuard guard(lock_);
    if (!IsHwrCapkey(capkey))
        return HWR_ERR_NOT_HWR_CAPKEY;
    // The second dot-separated piece chooses cloud or local. For example, "hwr.cloud.letter" gets
    // a requesturl, while "hwr.local.letter" needs a datapath from Init.
    std::vector<std::string> pieces = qvcommon::Tokenize(capkey, ".");
    // A cloud key fetches its service address on every call, even when its library is already
    // mapped.
    if (pieces.size() >= 2 && pieces[1] == "cloud") {
        std::string address;
        int code = ApplyServiceUrl(capkey, address);
        if (code != 0)
            return code;
        config.AddItem("requesturl", address);
    } else if (dataPath_.empty()) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " local capkey(%s) but no datapath", capkey.c_str());
        return HWR_ERR_NO_DATAPATH;
    }
    // A key already mapped to a library needs nothing more.
    if (capabilities_.count(capkey))
        return 0;
    std::string file;
    int code = GetDllName(capkey, file);
    if (code != 0)
        return code;
    // Several keys may name one library file; it is then mapped again rather than loaded a second
    // time.
    if (IDllInterface *loaded = FindDllInterface(file)) {
        capabilities_[capkey] = loaded;
        return 0;
    }
    IDllInterface *dll = CreateDllInterface();
    if (!dll)
        return HWR_ERR_NO_MEMORY;
    code = dll->Load(file, initConfig_);
    // Load has already closed the library if its Init failed, so only the object is left to
    // delete.
    if (code != 0) {
        delete dll;
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " Load(%s) return %d", capkey.c_str(), code);
        return code;
    }
    libraries_[file] = dll;
    capabilities_[capkey] = dll;
    return 0;
}

int SdkInterface::ApplyServiceUrl(const std::string &capkey, std::string &address) {
    static const char *kName = "SdkInterface::ApplyServiceUrl";
    QV_TRACE(QV_TAG_COMMON, kName);
    // The buffer is zeroed, and its last byte is forced to NUL below, so the address is at most
    // 255 characters and always terminated.
    char buffer[256] = {0};
    // A null default app key is passed on as an empty text.
    const char *appkey = VRA_GetDefaultAppKey();
    int code = VRA_ApplyServiceUrlSynch(appkey ? appkey : "", capkey.c_str(), buffer,
                                        static_cast<int>(sizeof buffer));
    if (code != 0) {
        QV_LOG_INFO(QV_TAG_COMMON, kName, " VRA_ApplyServiceUrlSynch %d", code);
        return code;
    }
    buffer[sizeof buffer - 1] = '\0';
    address = buffer;
    return 0;
}
