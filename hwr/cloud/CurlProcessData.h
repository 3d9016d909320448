// What every transfer of the cloud plug-in shares in the process: one libcurl share object for
// DNS data (so that repeated requests skip name resolution), libcurl's version information, read
// once, and the optional proxy and DNS-server settings, which this system never fills.
#pragma once

#include <curl/curl.h>

#include <string>

namespace hwrcloud {

struct CurlNetworkSettings {
    bool proxyDisabled = false;
    std::string proxyHost;  // no proxy when empty
    long proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    std::string dnsServers;  // libcurl's CURLOPT_DNS_SERVERS list; none when empty
};

class CurlProcessData {
  public:
    // libcurl's version information (age 3), read at the first call.
    static const curl_version_info_data *VersionInfo();
    // True when libcurl decodes gzip answers (built with zlib).
    static bool HasZlib();

    // Makes the easy handle use the process's DNS share, creating the share at first use, and
    // keeps resolved names for a day.
    static void ShareDNSHandle(CURL *easy);
    // Sets the configured proxy on the easy handle; nothing without one.
    static void SetHttpProxy(CURL *easy);

    // Frees the share object. Only when no transfer runs: the library's release, after its
    // engines are gone. A later transfer makes a new one.
    static void ReleaseShare();

    static const CurlNetworkSettings &Settings();

    // Keeps libcurl, and the libraries under it, loaded for the life of the process when this
    // plug-in is unloaded: they keep process-wide state (OpenSSL, LDAP, SASL set-ups) that is not
    // made to be unloaded and loaded again.
    static void KeepLibcurlLoaded();
};

}  // namespace hwrcloud
