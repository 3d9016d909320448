// CityLookups: two facts the semantic answer does not carry, read from web pages over HTTP - the
// user's city, from an IP-lookup page, and the hotel site's code for a city, from the site's city
// list. Nothing is cached and nothing is reported: a failed lookup returns false and the caller
// falls back. Each lookup gives up after SiteHosts::lookupTimeoutMs, so that an unanswered
// request never holds its semantic worker for good.
#pragma once

#include <string>

#include "SiteHosts.h"

// The IP-lookup site's page "/ic.asp": the bytes of its first read of at most 2,048 bytes,
// decoded from code page 936 to UTF-8. False when the page cannot be fetched.
bool FetchIpLookupPage(const SiteHosts &hosts, std::string *page);

// The user's city without "市": the page's text after its first "[", after the first "省" (or
// "自治区") of that, up to the first "市" (empty when there is none); a municipality, which the
// page names without a province, is the run of Chinese characters before its "市". False when
// the page cannot be fetched.
bool LookUpCurrentCity(const SiteHosts &hosts, std::string *city);

// Replaces `city` by the hotel site's code for it: the first quoted value of the object of the
// site's city list in which the name first appears. False (and `city` as it was) when the list
// cannot be fetched or does not name the city.
bool LookUpHotelCityCode(const SiteHosts &hosts, std::string *city);

// The rules by which the two lookups read their pages, for the tests.
std::string CurrentCityFromPage(const std::string &page);
bool HotelCityCodeFromList(const std::string &list, const std::string &city, std::string *code);
