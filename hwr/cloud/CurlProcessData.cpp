/*
 * Implements the process-wide libcurl state: a DNS share object made lazily under its own mutex
 * and handed to each easy handle, per-data-kind locks that libcurl calls back into, cached version
 * information, proxy and DNS-server options read from a default-constructed settings object, and a
 * dlopen that pins libcurl in memory. GetShare records a failed set-up so later calls stop
 * retrying until ReleaseShare clears both the share and that flag, so ReleaseShare must run only
 * after every transfer using the share has ended.
 */
#include "CurlProcessData.h"

#include <dlfcn.h>

#include <array>
#include <mutex>

#include "HwrLog.h"

namespace hwrcloud {

namespace {

// One lock per kind of data that libcurl may share; transfers of several sessions run at once
// and libcurl requires the lock callbacks for a share used from several threads.
std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> &ShareLocks() {
    // One mutex per curl_lock_data value, indexed by that value, so every value from 0 to
    // CURL_LOCK_DATA_LAST has its own slot.
    static std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks;
    return locks;
}

// The access kind is ignored, so shared and single access both take the exclusive mutex; values
// outside the array's range are skipped rather than indexed.
void LockShare(CURL *, curl_lock_data data, curl_lock_access, void *) {
    if (data >= 0 && data <= CURL_LOCK_DATA_LAST)
        ShareLocks()[data].lock();
}

// Must release the same mutex LockShare took for this data kind, hence the identical range check.
void UnlockShare(CURL *, curl_lock_data data, void *) {
    if (data >= 0 && data <= CURL_LOCK_DATA_LAST)
        ShareLocks()[data].unlock();
}

// The failed flag stops GetShare from retrying a set-up that already failed; mutex guards creation
// and release alike.
struct ShareState {
    std::mutex mutex;
    CURLSH *share = nullptr;
    bool failed = false;  // the share could not be set up: handles go without it
};

ShareState &Share() {
    static ShareState state;
    return state;
}

// The share object, made at the first call; null when it cannot be set up.
CURLSH *GetShare() {
    static const char *const kName = "CurlHttp::ShareDNSHandle";
    ShareState &s = Share();
    std::lock_guard<std::mutex> lock(s.mutex);
    // After a recorded failure this returns null at once, without trying again; only ReleaseShare
    // resets failed.
    if (s.share || s.failed)
        return s.share;
    QV_LOG_TRACE(QV_TAG_COMMON, kName, " libcurl version:%s", curl_version());
    CURLSH *share = curl_share_init();
    if (!share) {
        s.failed = true;
        return nullptr;
    }
    // The lock callbacks are installed before the share is used by any handle, so shared DNS data
    // is guarded from the start.
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    CURLSHcode rc = curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    // On failure the share is discarded and marked failed, so every later handle resolves names
    // with its own cache.
    if (rc != CURLSHE_OK) {
        QV_LOG_FAIL(QV_TAG_COMMON, kName, " curl setopt CURLSHOPT_SHARE %d failed:%d",
                    static_cast<int>(CURL_LOCK_DATA_DNS), static_cast<int>(rc));
        curl_share_cleanup(share);
        s.failed = true;
        return nullptr;
    }
    s.share = share;
    return share;
}

}  // namespace

const curl_version_info_data *CurlProcessData::VersionInfo() {
    // Function-local static: curl_version_info runs once, on the first call, and every later call
    // returns the same pointer.
    static const curl_version_info_data *info = curl_version_info(CURLVERSION_FOURTH);
    return info;
}

bool CurlProcessData::HasZlib() {
    const curl_version_info_data *info = VersionInfo();
    // False also when no version information was returned.
    return info && (info->features & CURL_VERSION_LIBZ) != 0;
}

const CurlNetworkSettings &CurlProcessData::Settings() {
    // Default-constructed and never filled here: no proxy and no DNS servers.
    static const CurlNetworkSettings settings;
    return settings;
}

void CurlProcessData::ShareDNSHandle(CURL *easy) {
    static const char *const kName = "CurlHttp::ShareDNSHandle";
    CURLSH *share = GetShare();
    if (!share)
        return;
    // A failure is only logged; the cache timeout below is still set.
    CURLcode rc = curl_easy_setopt(easy, CURLOPT_SHARE, share);
    if (rc != CURLE_OK)
        QV_LOG_WARN(QV_TAG_COMMON, kName, " curl setopt CURLOPT_SHARE 0x%x failed:%d",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(share)),
                    static_cast<int>(rc));
    // 86400 seconds, so a resolved name stays cached for 24 hours.
    const long kDay = 86400;
    rc = curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, kDay);
    if (rc != CURLE_OK)
        QV_LOG_WARN(QV_TAG_COMMON, kName, " curl setopt CURLOPT_DNS_CACHE_TIMEOUT %d failed:%d",
                    static_cast<int>(kDay), static_cast<int>(rc));
    const std::string &servers = Settings().dnsServers;
    // With an empty list libcurl's default resolver set-up is kept.
    if (!servers.empty()) {
        rc = curl_easy_setopt(easy, CURLOPT_DNS_SERVERS, servers.c_str());
        if (rc != CURLE_OK)
            QV_LOG_WARN(QV_TAG_COMMON, kName, " curl setopt CURLOPT_DNS_SERVERS %s, failed:%d",
                        servers.c_str(), static_cast<int>(rc));
    }
}

void CurlProcessData::SetHttpProxy(CURL *easy) {
    static const char *const kName = "CurlHttp::SetHttpProxy";
    const CurlNetworkSettings &s = Settings();
    // With the default settings proxyHost is empty, so nothing is set.
    if (s.proxyDisabled || s.proxyHost.empty())
        return;
    // Logs each option's result at info on success and warn on failure, showing the value given.
    auto report = [&](const char *value, CURLcode rc) {
        if (rc == CURLE_OK)
            QV_LOG_INFO(QV_TAG_COMMON, kName, " curl set curlopt_proxy (%s) return %d", value,
                        static_cast<int>(rc));
        else
            QV_LOG_WARN(QV_TAG_COMMON, kName, " curl set curlopt_proxy (%s) return %d", value,
                        static_cast<int>(rc));
    };
    report(s.proxyHost.c_str(), curl_easy_setopt(easy, CURLOPT_PROXY, s.proxyHost.c_str()));
    CURLcode rc = curl_easy_setopt(easy, CURLOPT_PROXYPORT, s.proxyPort);
    if (rc == CURLE_OK)
        QV_LOG_INFO(QV_TAG_COMMON, kName, " curl set curlopt_proxy (%d) return %d",
                    static_cast<int>(s.proxyPort), static_cast<int>(rc));
    else
        QV_LOG_WARN(QV_TAG_COMMON, kName, " curl set curlopt_proxy (%d) return %d",
                    static_cast<int>(s.proxyPort), static_cast<int>(rc));
    if (!s.proxyUser.empty())
        report(s.proxyUser.c_str(),
               curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, s.proxyUser.c_str()));
    // The password is logged as a mask, never its value.
    if (!s.proxyPassword.empty())
        report("******", curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, s.proxyPassword.c_str()));
}

void CurlProcessData::KeepLibcurlLoaded() {
    Dl_info info{};
    // dladdr finds the file holding curl_version, the loaded libcurl; RTLD_NOLOAD only adds a
    // reference to it without loading anything, and RTLD_NODELETE keeps it mapped after dlclose.
    if (dladdr(reinterpret_cast<void *>(&curl_version), &info) && info.dli_fname) {
        // The handle is dropped on purpose: RTLD_NODELETE is what is wanted of it.
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

void CurlProcessData::ReleaseShare() {
    ShareState &s = Share();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.share)
        curl_share_cleanup(s.share);
    s.share = nullptr;
    // Clearing failed lets the next GetShare try to build a share again.
    s.failed = false;
}

}  // namespace hwrcloud
