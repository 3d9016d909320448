// The dispatch of semantic answers and the address each service action opens.
#include "semantic/ServiceActions.h"

#include <gtest/gtest.h>

#include <ctime>

#include "SemanticFixture.h"
#include "semantic/SemanticDispatch.h"

namespace {

using Addresses = std::vector<std::string>;

std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// "{LOOKUP}" in an expected address stands for the loopback host, "{TODAY}" for today's date.
std::string Expand(std::string text, const std::string &lookupHost) {
    for (auto [mark, value] : {std::pair<std::string, std::string>{"{LOOKUP}", lookupHost},
                               std::pair<std::string, std::string>{"{TODAY}", Today()}}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    }
    return text;
}

struct AnswerCase {
    const char *name;
    const char *answer;
    Addresses opened;
    bool lookupsFail = false;  // the IP-lookup page answers with an error
};

void PrintTo(const AnswerCase &c, std::ostream *os) {
    *os << c.name;
}

class Dispatch : public qvtest::SemanticFixture, public testing::WithParamInterface<AnswerCase> {};

TEST_P(Dispatch, OpensTheAddressOfTheAnswer) {
    if (GetParam().lookupsFail)
        SetIpPage("");
    DispatchSemanticAnswer(GetParam().answer);
    Addresses expected;
    for (const std::string &address : GetParam().opened)
        expected.push_back(Expand(address, lookupHost_));
    EXPECT_EQ(opener_->Opened(), expected) << GetParam().answer;
}

// Answers as the speech library gives them; each row one rule of the dispatch or one edge of an
// action.
const AnswerCase kDispatchRules[] = {
    {"Website",
     R"({"rc":0,"service":"website","semantic":{"slots":{"url":"https://www.baidu.com"}}})",
     {"https://www.baidu.com"}},
    {"WebsiteUrlUnchanged",
     R"({"service":"website","semantic":{"slots":{"url":"知乎 a b?x=1#y"}}})",
     {"知乎 a b?x=1#y"}},
    {"MissingRcCountsAsZero",
     R"({"service":"stock","semantic":{"slots":{"code":"sh600519"}}})",
     {"http://stock.test/sh600519"}},
    {"NonZeroRcDoesNothing", R"({"rc":4,"service":"stock","semantic":{"slots":{"code":"x"}}})", {}},
    {"RcThatIsNoNumberDoesNothing", R"({"rc":"0","service":"stock","semantic":{"slots":{}}})", {}},
    {"RcNullDoesNothing", R"({"rc":null,"service":"stock","semantic":{"slots":{}}})", {}},
    {"UnknownServiceDoesNothing", R"({"rc":0,"service":"calendar","semantic":{"slots":{}}})", {}},
    {"ServiceCaseMatters",
     R"({"rc":0,"service":"Map","operation":"ROUTE","semantic":{"slots":{}}})",
     {}},
    {"ServiceThatIsNoString", R"({"rc":0,"service":1,"semantic":{"slots":{}}})", {}},
    {"CookbookWithoutSlotsDoesNothing",
     R"({"rc":0,"service":"cookbook","webPage":{"url":"https://recipe.test/1"}})",
     {}},
    {"NullSlotsDoNothing", R"({"rc":0,"service":"stock","semantic":{"slots":null}})", {}},
    {"NotJson", "<html><body>502 Bad Gateway</body></html>", {}},
    {"EmptyAnswer", "", {}},
    {"JsonThatIsNoObject", R"([{"rc":0,"service":"stock"}])", {}},
    {"SlotsThatAreNoObject",
     R"({"rc":0,"service":"stock","semantic":{"slots":"sh600519"}})",
     {"http://stock.test/"}},
    {"HugeRc", R"({"rc":1e400,"service":"stock","semantic":{"slots":{}}})", {}},
};
INSTANTIATE_TEST_SUITE_P(Rules, Dispatch, testing::ValuesIn(kDispatchRules),
                         [](const auto &info) { return std::string(info.param.name); });

const AnswerCase kActions[] = {
    // map
    {"MapRouteSearchesNothing",
     R"({"rc":0,"service":"map","operation":"ROUTE","semantic":{"slots":{"location":{"city":"北京","poi":"天安门"}}}})",
     {"http://map.test/search?query="}},
    {"MapPlace",
     R"({"rc":0,"service":"map","operation":"POSITION","semantic":{"slots":{"location":{"city":"北京","poi":"天安门"}}}})",
     {"http://map.test/search?query=北京天安门"}},
    {"MapCityAddrAndAreaAddrFirst",
     R"({"operation":"POSITION","service":"map","semantic":{"slots":{"location":{"cityAddr":"上海","city":"北京","areaAddr":"浦东","area":"x","poi":"机场"}}}})",
     {"http://map.test/search?query=上海浦东机场"}},
    {"MapArea",
     R"({"operation":"POSITION","service":"map","semantic":{"slots":{"location":{"area":"海淀","cityAddr":null}}}})",
     {"http://map.test/search?query=海淀"}},
    {"MapCurrentCity",
     R"({"operation":"POSITION","service":"map","semantic":{"slots":{"location":{"city":"CURRENT_CITY","poi":"火车站"}}}})",
     {"http://map.test/search?query=佛山火车站"}},
    {"MapCurrentCityLookupFails",
     R"({"operation":"POSITION","service":"map","semantic":{"slots":{"location":{"city":"CURRENT_CITY","poi":"火车站"}}}})",
     {"http://map.test/search?query=火车站"},
     true},
    // stock, weather
    {"Stock",
     R"({"service":"stock","semantic":{"slots":{"code":"hk00700"}}})",
     {"http://stock.test/hk00700"}},
    {"WeatherOfACity",
     R"({"service":"weather","semantic":{"slots":{"location":{"cityAddr":"上海"}}}})",
     {"search.test/s?wd=上海天气"}},
    {"WeatherWithoutLocation",
     R"({"service":"weather","semantic":{"slots":{}}})",
     {"search.test/s?wd=天气"}},
    // restaurant
    {"RestaurantOfACity",
     R"({"service":"restaurant","semantic":{"slots":{"location":{"city":"北京"}}}})",
     {"http://bj.food.test"}},
    {"RestaurantCityAddrFirst",
     R"({"service":"restaurant","semantic":{"slots":{"location":{"cityAddr":"佛山","city":"北京"}}}})",
     {"http://fs.food.test"}},
    {"RestaurantNearby",
     R"({"service":"restaurant","semantic":{"slots":{"location":{"city":"CURRENT_CITY"}}}})",
     {"http://fs.food.test"}},
    {"RestaurantNearbyLookupFails",
     R"({"service":"restaurant","semantic":{"slots":{"location":{"city":"CURRENT_CITY"}}}})",
     {},
     true},
    {"RestaurantCityNotInTheList",
     R"({"service":"restaurant","semantic":{"slots":{"location":{"city":"拉萨"}}}})",
     {}},
    {"RestaurantWithoutCity", R"({"service":"restaurant","semantic":{"slots":{}}})", {}},
    // flight, train
    {"FlightWithoutDateIsToday",
     R"({"service":"flight","semantic":{"slots":{"startLoc":{"city":"北京市"},"endLoc":{"city":"上海市"}}}})",
     {"http://flight.test/site/"
      "oneway_list.htm?searchDepartureAirport=北京&searchArrivalAirport=上海"
      "&searchDepartureTime={TODAY}"}},
    {"FlightToTheCurrentCity",
     R"({"service":"flight","semantic":{"slots":{"startLoc":{"city":"北京"},"endLoc":{"city":"CURRENT_CITY"},"startDate":{"date":"2025-03-05"}}}})",
     {"http://flight.test/site/"
      "oneway_list.htm?searchDepartureAirport=北京&searchArrivalAirport=佛山"
      "&searchDepartureTime=2025-03-05"}},
    {"FlightCurrentCityLookupFails",
     R"({"service":"flight","semantic":{"slots":{"startLoc":{"city":"CURRENT_CITY"},"endLoc":{"city":"上海"},"startDate":{"date":"2025-03-05"}}}})",
     {"http://flight.test/site/oneway_list.htm?searchDepartureAirport=CURRENT_CITY"
      "&searchArrivalAirport=上海&searchDepartureTime=2025-03-05"},
     true},
    {"FlightPresentNullDateIsEmpty",
     R"({"service":"flight","semantic":{"slots":{"startLoc":{"city":"北京"},"endLoc":{"city":"上海"},"startDate":null}}})",
     {"http://flight.test/site/"
      "oneway_list.htm?searchDepartureAirport=北京&searchArrivalAirport=上海"
      "&searchDepartureTime="}},
    {"FlightSlotHoldingThePlaceholder",
     R"({"service":"flight","semantic":{"slots":{"startLoc":{"city":"%s"},"endLoc":{"city":"上海"},"startDate":{"date":"d"}}}})",
     {"http://flight.test/site/oneway_list.htm?searchDepartureAirport=%s&searchArrivalAirport=上海"
      "&searchDepartureTime=d"}},
    {"TrainKeepsACityWithoutShi",
     R"({"service":"train","semantic":{"slots":{"startLoc":{"city":"重庆"},"endLoc":{"city":"成都市"},"startDate":{"date":"2025-12-01"}}}})",
     {"http://train.test/stationToStation.htm?fromStation=重庆&toStation=成都&date=2025-12-01"}},
    // translation, video, music
    {"Translation",
     R"({"service":"translation","semantic":{"slots":{"source":"en","target":"zh","content":"hello world"}}})",
     {"http://fanyi.test/?aldtype=16047#en/zh/hello+world"}},
    {"TranslationEncodesEveryOtherByte",
     R"({"service":"translation","semantic":{"slots":{"source":"zh","target":"en","content":"a-b 你好"}}})",
     {"http://fanyi.test/?aldtype=16047#zh/en/a%2Db+%E4%BD%A0%E5%A5%BD"}},
    {"VideoKeywords",
     R"({"service":"video","semantic":{"slots":{"keywords":"功夫","actor":"周星驰"}}})",
     {"http://video.test/search_video/q_功夫"}},
    {"VideoActor",
     R"({"service":"video","semantic":{"slots":{"actor":"周星驰"}}})",
     {"http://video.test/search_video/q_周星驰"}},
    {"VideoNothing",
     R"({"service":"video","semantic":{"slots":{}}})",
     {"http://video.test/search_video/q_"}},
    {"MusicCategory",
     R"({"service":"music","semantic":{"slots":{"category":"摇滚","artist":"崔健"}}})",
     {"http://music.test/tag/摇滚"}},
    {"MusicArtistAndSong",
     R"({"service":"music","semantic":{"slots":{"artist":"周杰伦","song":"稻香"}}})",
     {"http://music.test/search?key=周杰伦稻香"}},
    {"MusicSongOnly",
     R"({"service":"music","semantic":{"slots":{"song":"稻香"}}})",
     {"http://music.test/search?key=稻香"}},
    // hotel
    {"HotelCityOnTheSiteList",
     R"({"service":"hotel","semantic":{"slots":{"location":{"city":"北京"},"name":"如家","checkinDate":{"date":"2025-03-05"}}}})",
     {"http://{LOOKUP}/city/beijing_city/q-如家#fromDate=2025-03-05"}},
    {"HotelCityNotOnTheListInPinyin",
     R"({"service":"hotel","semantic":{"slots":{"location":{"city":"西安"},"checkinDate":{"date":"2025-03-05"}}}})",
     {"http://{LOOKUP}/city/xian/q-#fromDate=2025-03-05"}},
    {"HotelNearbyWithPoi",
     R"({"service":"hotel","semantic":{"slots":{"location":{"city":"CURRENT_CITY","poi":"西湖"}}}})",
     {"http://{LOOKUP}/city/foshan/q-西湖#fromDate="}},
    {"HotelAreaAddrFirst",
     R"({"service":"hotel","semantic":{"slots":{"location":{"areaAddr":"上海","city":"北京"}}}})",
     {"http://{LOOKUP}/city/shanghai_city/q-#fromDate="}},
    // web search, cookbook, shopping
    {"WebSearch",
     R"({"service":"websearch","semantic":{"slots":{"keywords":"猫"}}})",
     {"https://search.test/s?wd=猫"}},
    {"WebSearchChannel",
     R"({"service":"websearch","semantic":{"slots":{"keywords":"猫","channel":"图片"}}})",
     {"https://img.test/search?word=猫"}},
    {"WebSearchChannelOnTheElectronicsShop",
     R"({"service":"websearch","semantic":{"slots":{"keywords":"手机","channel":"京东"}}})",
     {"https://elec.test/Search?keyword=手机&enc=gb2312"}},
    {"WebSearchChannelNotInTheList",
     R"({"service":"websearch","semantic":{"slots":{"keywords":"猫","channel":"天涯"}}})",
     {}},
    {"WebSearchEmptyChannel",
     R"({"service":"websearch","semantic":{"slots":{"keywords":"猫","channel":""}}})",
     {"https://search.test/s?wd=猫"}},
    {"CookbookPage",
     R"({"service":"cookbook","webPage":{"url":"https://recipe.test/1"},"semantic":{"slots":{"dishName":"x"}}})",
     {"https://recipe.test/1"}},
    {"CookbookIngredient",
     R"({"service":"cookbook","semantic":{"slots":{"ingredient":"土豆","tag":"家常"}}})",
     {"https://search.test/s?wd=土豆"}},
    {"CookbookNothingToSearch", R"({"service":"cookbook","semantic":{"slots":{}}})", {}},
    {"ShoppingCloth",
     R"({"service":"buy_goods","semantic":{"slots":{"name":"衬衫","type":"cloth"}}})",
     {"https://list.test/search_product.htm?q=衬衫"}},
    {"ShoppingWomenIgnoresTheName",
     R"({"service":"buy_goods","semantic":{"slots":{"name":"口红","type":"women"}}})",
     {"http://beauty.test/"}},
    {"ShoppingElectric",
     R"({"service":"buy_goods","semantic":{"slots":{"name":"手机","type":"electric"}}})",
     {"http://elec.test/search?keyword=手机&enc=gb2312"}},
    {"ShoppingOtherTypeOpensTheHome",
     R"({"service":"buy_goods","semantic":{"slots":{"name":"鞋","type":"shoes"}}})",
     {"https://home.test/"}},
    {"ShoppingWithoutTypeOpensNothing",
     R"({"service":"buy_goods","semantic":{"slots":{"name":"鞋"}}})",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Actions, Dispatch, testing::ValuesIn(kActions),
                         [](const auto &info) { return std::string(info.param.name); });

class DataFiles : public qvtest::SemanticFixture {};

TEST_F(DataFiles, MissingAreaListOrChannelListOpensNothing) {
    std::filesystem::remove(program_.File("area.txt"));
    std::filesystem::remove(program_.File("webSearch.txt"));
    DispatchSemanticAnswer(
        R"({"service":"restaurant","semantic":{"slots":{"location":{"city":"北京"}}}})");
    DispatchSemanticAnswer(
        R"({"service":"websearch","semantic":{"slots":{"keywords":"猫","channel":"图片"}}})");
    EXPECT_TRUE(opener_->Opened().empty());
    DispatchSemanticAnswer(R"({"service":"websearch","semantic":{"slots":{"keywords":"猫"}}})");
    EXPECT_EQ(opener_->Opened(), Addresses{"https://search.test/s?wd=猫"})
        << "a search without a channel needs no list";
}

TEST_F(DataFiles, SitesWithoutConfigurationAreTheDefaults) {
    std::filesystem::remove(program_.File("config/sites.ini"));
    DispatchSemanticAnswer(R"({"service":"stock","semantic":{"slots":{"code":"sh600519"}}})");
    SiteHosts defaults;
    EXPECT_EQ(opener_->Opened(), Addresses{"http://" + defaults.stock + "/sh600519"});
    qvtest::WriteFile(program_.File("config/sites.ini"),
                      "[Sites]\r\nstock=\r\nmap=m.test:8080\r\n");
    SiteHosts hosts = LoadSiteHosts(SiteHostsPath());
    EXPECT_EQ(hosts.stock, defaults.stock) << "an empty value means the default";
    EXPECT_EQ(hosts.map, "m.test:8080");
    EXPECT_EQ(hosts.lookupTimeoutMs, defaults.lookupTimeoutMs);
}

struct EncodeCase {
    const char *text;
    const char *encoded;
};

class UrlEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncode, KeepsOnlyLettersAndDigits) {
    EXPECT_EQ(UrlEncodeText(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlEncode,
    testing::Values(EncodeCase{"hello world", "hello+world"}, EncodeCase{"a-b", "a%2Db"},
                    EncodeCase{"-._~", "%2D%2E%5F%7E"}, EncodeCase{"Az09", "Az09"},
                    EncodeCase{"\t\n\v\f\r ", "++++++"}, EncodeCase{"中", "%E4%B8%AD"},
                    EncodeCase{"100%", "100%25"}, EncodeCase{"", ""}, EncodeCase{"\xff", "%FF"}));

TEST(ActionHelpers, TrimCityNameCutsAtTheFirstShi) {
    EXPECT_EQ(TrimCityName("北京市"), "北京");
    EXPECT_EQ(TrimCityName("重庆"), "重庆");
    EXPECT_EQ(TrimCityName("石家庄市市"), "石家庄");
    EXPECT_EQ(TrimCityName("市中心"), "");
    EXPECT_EQ(TrimCityName(""), "");
}

TEST(ActionHelpers, FindLineValueTakesTheFirstOccurrenceUpToCrLf) {
    const std::string text = "北京,bj\r\n南京,nj\r\n京,x\r\nlast,end";
    EXPECT_EQ(FindLineValue(text, "北京,"), "bj");
    EXPECT_EQ(FindLineValue(text, "南京,"), "nj");
    EXPECT_EQ(FindLineValue(text, "京,"), "bj") << "the first occurrence anywhere";
    EXPECT_EQ(FindLineValue(text, "last,"), "end") << "the last line may lack its CR LF";
    EXPECT_EQ(FindLineValue(text, "上海,"), std::nullopt);
    EXPECT_EQ(FindLineValue("a\nb\r\n", "a"), "\nb") << "only CR LF ends a value";
}

TEST(ActionHelpers, TodayIsZeroPaddedLocalDate) {
    EXPECT_EQ(TodayDate(), Today());
    EXPECT_EQ(TodayDate().size(), 10u);
}

}  // namespace
