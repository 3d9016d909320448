// SiteHosts: the web sites that the semantic actions open and read. Each action fixes the scheme,
// path and query of its address; which site plays each role is configuration: the section
// [Sites] of "config/sites.ini" in the program directory, one "role=host" line per role (a host
// may carry a port, "127.0.0.1:8080"). A missing file, key or empty value means the default.
#pragma once

#include <string>

struct SiteHosts {
    std::string map = "www.amap.com";             // /search?query=
    std::string stock = "gu.qq.com";              // /sh600519
    std::string webSearch = "www.baidu.com";      // /s?wd=
    std::string restaurant = "meituan.com";       // the domain under the city sub-domains
    std::string flight = "flight.qunar.com";      // /site/oneway_list.htm?...
    std::string train = "train.qunar.com";        // /stationToStation.htm?...
    std::string translation = "fanyi.baidu.com";  // /?aldtype=16047#en/zh/...
    std::string video = "so.youku.com";           // /search_video/q_
    std::string music = "music.taihe.com";        // /search?key=, /tag/
    std::string hotel = "hotel.qunar.com";        // /city/CODE/q-NAME#fromDate=, the city list
    std::string shoppingList = "list.tmall.com";  // /search_product.htm?q=
    std::string shoppingHome = "www.tmall.com";   // /
    std::string beautyShop = "www.jumei.com";     // /
    std::string electronics = "search.jd.com";    // /search?keyword=...&enc=gb2312
    std::string ipLookup = "1212.ip138.com";      // /ic.asp, the city of the caller's address
    // How long a city lookup may take, in milliseconds, before it counts as failed.
    long lookupTimeoutMs = 5000;
};

// "config/sites.ini" in the program directory.
std::string SiteHostsPath();
// The hosts of the file at `path`, the defaults where it says nothing.
SiteHosts LoadSiteHosts(const std::string &path);
