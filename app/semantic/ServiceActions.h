// ServiceActions: what each semantic service does - build one address on a web site from the
// answer's slots and open it (OpenAddress). Actions report nothing: a missing slot leaves its
// piece of the address empty. They run on the semantic worker's thread, read the data files
// "area.txt" and "webSearch.txt" of the program directory (code page 936) each time they need
// them, and may block on the city lookups of CityLookups.h.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>

#include "SiteHosts.h"

// The actions. The map and cookbook actions take the whole answer, the others its
// "semantic"."slots" object.
void OpenMapSearch(const Json::Value &answer, const SiteHosts &hosts);
void OpenStockPage(const Json::Value &slots, const SiteHosts &hosts);
void OpenWeatherSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenRestaurantCity(const Json::Value &slots, const SiteHosts &hosts);
void OpenFlightSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenTrainSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenTranslation(const Json::Value &slots, const SiteHosts &hosts);
void OpenVideoSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenMusicSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenHotelSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenWebSearch(const Json::Value &slots, const SiteHosts &hosts);
void OpenCookbookSearch(const Json::Value &answer, const SiteHosts &hosts);
void OpenShoppingSearch(const Json::Value &slots, const SiteHosts &hosts);

// The UTF-8 bytes of `text` for a query: ASCII letters and digits as they are, white space as
// "+", every other byte as "%" and two upper-case hexadecimal digits.
std::string UrlEncodeText(const std::string &text);
// The name before its first "市"; the whole name when it has none (北京市: 北京, 重庆: 重庆).
std::string TrimCityName(const std::string &name);
// The text after the first occurrence of `key` in `text`, up to the first CR LF after it (or the
// end); nothing when `key` does not occur.
std::optional<std::string> FindLineValue(const std::string &text, const std::string &key);
// A data file of the program directory, decoded from code page 936; nothing when it cannot be
// read.
std::optional<std::string> ReadDataFile(const std::string &name);
// Today's local date, "YYYY-MM-DD".
std::string TodayDate();
