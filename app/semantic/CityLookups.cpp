#include "CityLookups.h"

#include <curl/curl.h>

#include <mutex>

#include "CodePage.h"

namespace {

// What one read of the lookup page takes; the rest of the page is not read.
constexpr size_t kFirstReadBytes = 2048;
// A city list larger than this is no city list; the read stops there.
constexpr size_t kListLimit = 8 << 20;
constexpr char kAgent[] = "360";
constexpr char kIpLookupPath[] = "/ic.asp";
constexpr char kHotelListPath[] = "/render/hoteldiv.jsp?&__jscallback=XQScript_8";

struct Received {
    std::string bytes;
    size_t limit = 0;
};

size_t Receive(char *data, size_t size, size_t count, void *user) {
    auto *received = static_cast<Received *>(user);
    const size_t n = size * count;
    const size_t room = received->limit - received->bytes.size();
    received->bytes.append(data, n < room ? n : room);
    // Enough: ending the transfer here is how the read stops.
    return received->bytes.size() >= received->limit ? 0 : n;
}

// GETs http://host/path: the body's first `limit` bytes. False when nothing answers in time, or
// the server answers with an error status.
bool Fetch(const SiteHosts &hosts, const std::string &host, const char *path, size_t limit,
           std::string *body) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    Received received;
    received.limit = limit;
    const std::string url = "http://" + host + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, hosts.lookupTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // on a worker thread: no SIGALRM
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A write error is the read stopping itself once it has what it wants.
    const bool complete =
        rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && received.bytes.size() >= limit);
    // An error page (404, 500, ...) is not the page asked for.
    if (!complete || status >= 400)
        return false;
    *body = std::move(received.bytes);
    return true;
}

}  // namespace

bool FetchIpLookupPage(const SiteHosts &hosts, std::string *page) {
    std::string bytes;
    if (!Fetch(hosts, hosts.ipLookup, kIpLookupPath, kFirstReadBytes, &bytes))
        return false;
    *page = WideToUtf8(AnsiToWide(bytes));
    return true;
}

std::string CurrentCityFromPage(const std::string &page) {
    std::string text = page;
    size_t at = text.find('[');
    if (at != std::string::npos)
        text = text.substr(at + 1);
    // The province ends at "省", or at "自治区" for the autonomous regions.
    bool province = false;
    for (const std::string marker : {"省", "自治区"}) {
        at = text.find(marker);
        if (at != std::string::npos) {
            text = text.substr(at + marker.size());
            province = true;
            break;
        }
    }
    at = text.find("市");
    if (at == std::string::npos)
        return {};
    text = text.substr(0, at);
    if (province)
        return text;
    // A municipality stands without a province ("[1.2.3.4] 来自：北京市"): its name is the run
    // of Chinese characters just before "市", not everything since "[".
    std::u32string characters = Utf8ToUtf32(text);
    size_t start = characters.size();
    while (start > 0 && characters[start - 1] >= 0x4E00 && characters[start - 1] <= 0x9FFF)
        --start;
    return Utf32ToUtf8(characters.substr(start));
}

bool LookUpCurrentCity(const SiteHosts &hosts, std::string *city) {
    std::string page;
    if (!FetchIpLookupPage(hosts, &page))
        return false;
    *city = CurrentCityFromPage(page);
    return true;
}

bool HotelCityCodeFromList(const std::string &list, const std::string &city, std::string *code) {
    const size_t name = list.find(city);
    if (name == std::string::npos)
        return false;
    const size_t brace = list.rfind('{', name == 0 ? 0 : name - 1);
    if (brace == std::string::npos || brace >= name)
        return false;
    const size_t colon = list.find(":\"", brace);
    if (colon == std::string::npos)
        return false;
    const size_t start = colon + 2;
    const size_t end = list.find('"', start);
    if (end == std::string::npos)
        return false;
    *code = list.substr(start, end - start);
    return true;
}

bool LookUpHotelCityCode(const SiteHosts &hosts, std::string *city) {
    std::string bytes;
    if (!Fetch(hosts, hosts.hotel, kHotelListPath, kListLimit, &bytes))
        return false;
    // Decoded as UTF-8, so that a name is found only where whole characters match.
    std::string list = Utf32ToUtf8(Utf8ToUtf32(bytes));
    std::string code;
    if (!HotelCityCodeFromList(list, *city, &code))
        return false;
    *city = code;
    return true;
}
