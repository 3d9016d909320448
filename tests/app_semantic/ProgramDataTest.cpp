// The data files the program ships for its semantic actions: every city of the gazetteer and
// every search channel of the grammar can be found in them the way the actions look.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "CodePage.h"
#include "TempDir.h"
#include "semantic/ServiceActions.h"
#include "semantic/SiteHosts.h"

namespace {

const std::string kSource = QV_SOURCE_DIR;

std::string ReadGbk(const std::string &path) {
    return WideToUtf8(AnsiToWide(qvtest::ReadFile(path)));
}

// The rows (columns split at tabs) of a UTF-8 table with '#' comments.
std::vector<std::vector<std::string>> Rows(const std::string &path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(qvtest::ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> columns;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            columns.push_back(cell);
        rows.push_back(columns);
    }
    return rows;
}

TEST(ProgramData, EveryCityOfTheGazetteerHasItsOwnRestaurantSubDomain) {
    const std::string areas = ReadGbk(kSource + "/app/res/area.txt");
    ASSERT_FALSE(areas.empty());
    ASSERT_EQ(areas.substr(areas.size() - 2), "\r\n") << "the last line ends with CR LF too";
    std::set<std::string> subDomains;
    int cities = 0;
    for (const auto &row : Rows(kSource + "/resources/msc/cities.tsv")) {
        ASSERT_GE(row.size(), 2u);
        if (row[1] == "province")
            continue;
        ++cities;
        const std::optional<std::string> sub = FindLineValue(areas, row[0] + ",");
        ASSERT_TRUE(sub) << row[0];
        EXPECT_TRUE(subDomains.insert(*sub).second) << row[0] << " shares " << *sub;
        EXPECT_FALSE(sub->empty()) << row[0];
        for (char c : *sub)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << row[0] << ": " << *sub;
    }
    EXPECT_GE(cities, 340) << "every prefecture-level city and municipality at least";
    EXPECT_EQ(FindLineValue(areas, "北京,"), "bj");
    EXPECT_EQ(FindLineValue(areas, "上海,"), "sh");
}

TEST(ProgramData, EverySearchChannelOfTheGrammarHasASearchPage) {
    const std::string channels = ReadGbk(kSource + "/app/res/webSearch.txt");
    int count = 0;
    for (const auto &row : Rows(kSource + "/msc/data/search-channels.tsv")) {
        ASSERT_GE(row.size(), 2u);
        ++count;
        const std::optional<std::string> prefix = FindLineValue(channels, row[1]);
        ASSERT_TRUE(prefix) << row[1];
        EXPECT_EQ(prefix->rfind("https://", 0), 0u) << row[1] << ": " << *prefix;
        // The first occurrence of the name must be its own line, not inside another's address.
        EXPECT_EQ(
            channels.find(row[1]) == 0 || channels.substr(channels.find(row[1]) - 2, 2) == "\r\n",
            true)
            << row[1];
    }
    EXPECT_GE(count, 12);
}

TEST(ProgramData, ShippedSitesFileAgreesWithTheBuiltInDefaults) {
    const std::string path = kSource + "/app/res/config/sites.ini";
    const std::string sites = qvtest::ReadFile(path);
    for (const char *key :
         {"map", "stock", "websearch", "restaurant", "flight", "train", "translation", "video",
          "music", "hotel", "shopping_list", "shopping_home", "beauty_shop", "electronics",
          "ip_lookup", "lookup_timeout_ms"})
        EXPECT_NE(sites.find(std::string("\n") + key + "="), std::string::npos) << key;
    const SiteHosts shipped = LoadSiteHosts(path);
    const SiteHosts defaults;
    const std::string SiteHosts::*roles[] = {
        &SiteHosts::map,         &SiteHosts::stock,        &SiteHosts::webSearch,
        &SiteHosts::restaurant,  &SiteHosts::flight,       &SiteHosts::train,
        &SiteHosts::translation, &SiteHosts::video,        &SiteHosts::music,
        &SiteHosts::hotel,       &SiteHosts::shoppingList, &SiteHosts::shoppingHome,
        &SiteHosts::beautyShop,  &SiteHosts::electronics,  &SiteHosts::ipLookup};
    for (auto role : roles)
        EXPECT_EQ(shipped.*role, defaults.*role);
    EXPECT_EQ(shipped.lookupTimeoutMs, defaults.lookupTimeoutMs);
}

}  // namespace
