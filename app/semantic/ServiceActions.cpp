/*
 * Turns the slots of a semantic answer into one web address per service and opens it, with host
 * names taken from SiteHosts. Most actions read their slots through the slots:: helpers, replace
 * CURRENT_CITY through the IP lookup, and join the pieces into a fixed address pattern without
 * encoding. The restaurant and channel web searches first look a key up in a data file of the
 * program directory. The hotel search asks the hotel site for a city code and falls back to the
 * city's pinyin. The helpers after the actions build or read the pieces those addresses need.
 */
#include "ServiceActions.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "CityLookups.h"
#include "CityPinyin.h"
#include "CodePage.h"
#include "SlotReading.h"
#include "platform/files/ProgramDirectory.h"
#include "platform/open/Opener.h"

namespace {

// The slot value that stands for the user's own location; ApplyCurrentCity and the map action
// compare city slots against it.
constexpr char kCurrentCity[] = "CURRENT_CITY";
// Each line holds a city name, a comma and the restaurant site's subdomain for that city, ending
// in CR LF, and is read through FindLineValue.
constexpr char kAreaFile[] = "area.txt";
// Each line holds a channel name followed by its search prefix, and is found by the first
// occurrence of the channel name.
constexpr char kWebSearchFile[] = "webSearch.txt";

using slots::Member;
using slots::Present;
using slots::Set;
using slots::Text;

// A city slot that says "CURRENT_CITY" becomes the city of the IP lookup; it stays as it is when
// the lookup fails.
void ApplyCurrentCity(const SiteHosts &hosts, std::string *city) {
    if (*city != kCurrentCity)
        return;
    std::string found;
    if (LookUpCurrentCity(hosts, &found))
        *city = found;
}

// The text of the first of `names` that the object has.
std::string FirstPresent(const Json::Value &object, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        if (Present(object, name))
            return Text(object, name);
    }
    return {};
}

// Serves the plain web search and the cookbook fallback; the query is appended to it as it is.
std::string WebSearchPrefix(const SiteHosts &hosts) {
    return "https://" + hosts.webSearch + "/s?wd=";
}

// Flights and trains: from, to and a date into the site's list of connections.
void OpenConnectionSearch(const Json::Value &slots, const SiteHosts &hosts,
                          const std::string &address) {
    // A missing startLoc or endLoc gives an empty city, which leaves that place in the address
    // empty.
    std::string from = Text(Member(slots, "startLoc"), "city");
    std::string to = Text(Member(slots, "endLoc"), "city");
    ApplyCurrentCity(hosts, &from);
    ApplyCurrentCity(hosts, &to);
    // Trimming comes after the CURRENT_CITY substitution, so both a slot value and a looked-up
    // name pass through it; for example, 上海市 becomes 上海.
    from = TrimCityName(from);
    to = TrimCityName(to);
    // A startDate without a date member gives an empty date, not today's date.
    const std::string date =
        Present(slots, "startDate") ? Text(Member(slots, "startDate"), "date") : TodayDate();
    std::string filled = address;
    size_t at = 0;
    // Fills the pattern's three %s in order with from, to and date. For example, with from "A" the
    // first %s becomes A, and the search for the second %s starts right after that A. Both
    // callers' patterns hold exactly three %s.
    for (const std::string *value : std::initializer_list<const std::string *>{&from, &to, &date}) {
        at = filled.find("%s", at);  // after the value before: a slot may hold "%s" itself
        filled.replace(at, 2, *value);
        at += value->size();
    }
    OpenAddress(filled);
}

}  // namespace

// Encodes byte by byte, so a multi-byte UTF-8 character becomes several %XX triples; for example,
// "a b/" becomes "a+b%2F". Bytes '\t' through '\r' count as white space, like ' '.
std::string UrlEncodeText(const std::string &text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
            out += '+';
        } else {
            out += '%';
            // c >> 4 picks the high half of the byte and c & 15 the low half; taking c as unsigned
            // char keeps bytes of 0x80 and above from giving a negative index.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string TrimCityName(const std::string &name) {
    // Searches for the UTF-8 bytes of 市; cutting at its first byte leaves the name before it as
    // whole characters.
    size_t at = name.find("市");
    return at == std::string::npos ? name : name.substr(0, at);
}

std::optional<std::string> FindLineValue(const std::string &text, const std::string &key) {
    // The key is matched anywhere in the text, not only at the start of a line, and the first
    // match wins.
    size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    at += key.size();
    // Without a later CR LF the value runs to the end: in "北京,bj\r\n上海,sh" the key "上海," gives
    // "sh". A bare LF does not end the value.
    size_t end = text.find("\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::optional<std::string> ReadDataFile(const std::string &name) {
    std::ifstream in(GetProgramDirectory() + name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    // Decoded to UTF-8 so that keys built from the UTF-8 slots compare byte for byte with the
    // file's lines.
    return WideToUtf8(AnsiToWide(bytes.str()));
}

std::string TodayDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own tm, so concurrent workers do not share the static buffer
    // that std::localtime uses.
    localtime_r(&now, &local);
    char date[32];
    // tm_year counts from 1900 and tm_mon from 0; the zero padding keeps the form YYYY-MM-DD.
    std::snprintf(date, sizeof date, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return date;
}

void OpenMapSearch(const Json::Value &answer, const SiteHosts &hosts) {
    const std::string address = "http://" + hosts.map + "/search?query=";
    // Only a place search has a query; a route request searches nothing.
    if (Text(answer, "operation") != "POSITION") {
        OpenAddress(address);
        return;
    }
    const Json::Value &location = Member(Member(Member(answer, "semantic"), "slots"), "location");
    std::string city;
    // cityAddr takes precedence over city. Only the city branch replaces CURRENT_CITY, and when
    // that lookup fails the city is left out, so the marker itself never reaches the map search.
    if (Set(location, "cityAddr")) {
        city = Text(location, "cityAddr");
    } else if (Set(location, "city")) {
        city = Text(location, "city");
        if (city == kCurrentCity && !LookUpCurrentCity(hosts, &city))
            city.clear();
    }
    std::string area;
    if (Set(location, "areaAddr"))
        area = Text(location, "areaAddr");
    else if (Set(location, "area"))
        area = Text(location, "area");
    const std::string poi = Set(location, "poi") ? Text(location, "poi") : std::string();
    // The pieces are joined with no separator or encoding; for example, 北京, 海淀区 and 大学 give
    // query=北京海淀区大学.
    OpenAddress(address + city + area + poi);
}

void OpenStockPage(const Json::Value &slots, const SiteHosts &hosts) {
    // The code slot becomes the path, so a missing code opens the site's root.
    OpenAddress("http://" + hosts.stock + "/" + Text(slots, "code"));
}

void OpenWeatherSearch(const Json::Value &slots, const SiteHosts &hosts) {
    const Json::Value &location = Member(slots, "location");
    // Only cityAddr is read, so a location that has just a city searches the weather with no
    // place.
    const std::string query =
        Set(location, "cityAddr") ? Text(location, "cityAddr") + "天气" : std::string("天气");
    // Without a scheme: the desktop's handler takes it for a web address.
    OpenAddress(hosts.webSearch + "/s?wd=" + query);
}

void OpenRestaurantCity(const Json::Value &slots, const SiteHosts &hosts) {
    std::string city;
    if (Set(slots, "location"))
        city = FirstPresent(Member(slots, "location"), {"cityAddr", "city"});
    ApplyCurrentCity(hosts, &city);
    // Without a city the key "," would find the first line of the list, a city nobody asked for.
    if (city.empty())
        return;
    const std::optional<std::string> areas = ReadDataFile(kAreaFile);
    if (!areas)
        return;
    // The key is the city followed by a comma; for example, 北京 with a line "北京,bj" gives bj, and
    // the page opened is bj followed by a dot and the restaurant host.
    const std::optional<std::string> subDomain = FindLineValue(*areas, city + ",");
    if (!subDomain)
        return;  // a city the list does not have: no page to open
    OpenAddress("http://" + *subDomain + "." + hosts.restaurant);
}

void OpenFlightSearch(const Json::Value &slots, const SiteHosts &hosts) {
    // The three %s are filled in order with the departure city, the arrival city and the date.
    OpenConnectionSearch(slots, hosts,
                         "http://" + hosts.flight +
                             "/site/oneway_list.htm?searchDepartureAirport=%s"
                             "&searchArrivalAirport=%s&searchDepartureTime=%s");
}

void OpenTrainSearch(const Json::Value &slots, const SiteHosts &hosts) {
    OpenConnectionSearch(
        slots, hosts,
        "http://" + hosts.train + "/stationToStation.htm?fromStation=%s&toStation=%s&date=%s");
}

void OpenTranslation(const Json::Value &slots, const SiteHosts &hosts) {
    // Only the content is URL-encoded; source and target go after the # as they are.
    OpenAddress("http://" + hosts.translation + "/?aldtype=16047#" + Text(slots, "source") + "/" +
                Text(slots, "target") + "/" + UrlEncodeText(Text(slots, "content")));
}

void OpenVideoSearch(const Json::Value &slots, const SiteHosts &hosts) {
    // The first present of keywords, actor and director is the query, appended without encoding.
    OpenAddress("http://" + hosts.video + "/search_video/q_" +
                FirstPresent(slots, {"keywords", "actor", "director"}));
}

void OpenMusicSearch(const Json::Value &slots, const SiteHosts &hosts) {
    const std::string site = "http://" + hosts.music;
    // A category takes precedence over artist and song and opens its tag page; otherwise artist
    // and song are joined with nothing between them.
    if (Present(slots, "category")) {
        OpenAddress(site + "/tag/" + Text(slots, "category"));
        return;
    }
    const std::string artist = Present(slots, "artist") ? Text(slots, "artist") : std::string();
    const std::string song = Present(slots, "song") ? Text(slots, "song") : std::string();
    OpenAddress(site + "/search?key=" + artist + song);
}

void OpenHotelSearch(const Json::Value &slots, const SiteHosts &hosts) {
    const Json::Value &location = Member(slots, "location");
    // areaAddr comes before cityAddr and city, so a district name can become the name looked up on
    // the hotel site.
    std::string city = FirstPresent(location, {"areaAddr", "cityAddr", "city"});
    ApplyCurrentCity(hosts, &city);
    const std::string date = Text(Member(slots, "checkinDate"), "date");
    std::string name;
    if (Present(slots, "name"))
        name = Text(slots, "name");
    else if (Present(location, "poi"))
        name = Text(location, "poi");
    std::string code = city;
    // The city code replaces the name only on success. Otherwise the pinyin of the city is used,
    // or nothing when the pinyin would be empty; for example, 北京 without a listed code gives
    // beijing.
    if (!LookUpHotelCityCode(hosts, &code))
        code = CityNameToPinyin(city).value_or(std::string());
    OpenAddress("http://" + hosts.hotel + "/city/" + code + "/q-" + name + "#fromDate=" + date);
}

void OpenWebSearch(const Json::Value &slots, const SiteHosts &hosts) {
    std::string prefix = WebSearchPrefix(hosts);
    const std::string channel = Text(slots, "channel");
    // An empty channel falls through to the plain web search prefix.
    if (Set(slots, "channel") && !channel.empty()) {
        const std::optional<std::string> channels = ReadDataFile(kWebSearchFile);
        if (!channels)
            return;
        const std::optional<std::string> channelPrefix = FindLineValue(*channels, channel);
        if (!channelPrefix)
            return;  // a channel the list does not have: no page to open
        // The prefix from the file replaces the whole start of the address, host included.
        prefix = *channelPrefix;
    }
    const std::string keywords = Text(slots, "keywords");
    // The electronics shop's search reads its query in code page 936 unless told otherwise.
    if (prefix.find(hosts.electronics) != std::string::npos)
        OpenAddress(prefix + keywords + "&enc=gb2312");
    else
        OpenAddress(prefix + keywords);
}

void OpenCookbookSearch(const Json::Value &answer, const SiteHosts &hosts) {
    // An answer with a webPage opens its url directly; the slots are consulted only when there is
    // none.
    if (Present(answer, "webPage")) {
        OpenAddress(Text(Member(answer, "webPage"), "url"));
        return;
    }
    const Json::Value &slots = Member(Member(answer, "semantic"), "slots");
    // The first present of dishName, ingredient and tag is searched; with none of them, nothing
    // opens.
    for (const char *name : {"dishName", "ingredient", "tag"}) {
        if (Present(slots, name)) {
            OpenAddress(WebSearchPrefix(hosts) + Text(slots, name));
            return;
        }
    }
}

void OpenShoppingSearch(const Json::Value &slots, const SiteHosts &hosts) {
    // Both name and type must be set, or nothing opens.
    if (!Set(slots, "name") || !Set(slots, "type"))
        return;
    const std::string name = Text(slots, "name");
    const std::string type = Text(slots, "type");
    // Cloth, food and others search the shopping list by name, women opens the beauty shop,
    // electric searches the electronics shop, and any other type opens the shopping home page;
    // names are appended unencoded.
    if (type == "cloth" || type == "food" || type == "others")
        OpenAddress("https://" + hosts.shoppingList + "/search_product.htm?q=" + name);
    else if (type == "women")
        OpenAddress("http://" + hosts.beautyShop + "/");
    else if (type == "electric")
        OpenAddress("http://" + hosts.electronics + "/search?keyword=" + name + "&enc=gb2312");
    else
        OpenAddress("https://" + hosts.shoppingHome + "/");
}
