// The two city lookups against a real web server on loopback.
#include "semantic/CityLookups.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "SemanticFixture.h"

namespace {

class CityLookups : public qvtest::SemanticFixture {
  protected:
    SiteHosts Hosts() { return LoadSiteHosts(SiteHostsPath()); }

    // A TCP socket bound to a free port of 127.0.0.1, with the sites file pointing both lookups
    // at that port. -1 when it cannot be had.
    int BindAndPointSitesAtIt() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        WriteSites("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
        return fd;
    }
};

struct PageCase {
    const char *page;
    const char *city;
};

class CurrentCityPage : public testing::TestWithParam<PageCase> {};

TEST_P(CurrentCityPage, IsReadByItsMarkers) {
    EXPECT_EQ(CurrentCityFromPage(GetParam().page), GetParam().city) << GetParam().page;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CurrentCityPage,
    testing::Values(PageCase{"您的IP是：[1.2.3.4] 来自：广东省佛山市 电信", "佛山"},
                    // A municipality stands without a province.
                    PageCase{"您的IP是：[1.2.3.4] 来自：北京市 联通", "北京"},
                    PageCase{"[1.2.3.4] 来自：广西壮族自治区南宁市 电信", "南宁"},
                    PageCase{"[1.2.3.4] 来自：广东省 电信", ""},   // no 市: no city
                    PageCase{"no brackets 浙江省杭州市", "杭州"},  // without "[" the whole text
                    PageCase{"", ""}));

TEST_F(CityLookups, ReadsTheCityFromTheLookupPageInCodePage936) {
    std::string city;
    ASSERT_TRUE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_EQ(city, "佛山");
}

TEST_F(CityLookups, SendsTheAgentName) {
    std::string city;
    ASSERT_TRUE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_EQ(LastAgent(), "360");
}

TEST_F(CityLookups, OnlyTheFirst2048BytesOfTheLookupPageCount) {
    // A page in code page 936 whose city stands after its first 2,048 bytes.
    const std::string head = "<html>您的IP是：[1.2.3.4] ";
    std::string page = head + std::string(2048, ' ') + "来自：广东省佛山市 电信</html>";
    SetIpPage(page);
    std::string text;
    ASSERT_TRUE(FetchIpLookupPage(Hosts(), &text));
    EXPECT_EQ(text.find("佛山"), std::string::npos);
    EXPECT_EQ(text.rfind(head, 0), 0u);
    std::string city = "unchanged";
    ASSERT_TRUE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_EQ(city, "") << "the first read holds no 市";

    SetIpPage(std::string(2000, ' ') + "[1.2.3.4] 来自：广东省佛山市");
    ASSERT_TRUE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_EQ(city, "佛山") << "within the first read";
}

TEST_F(CityLookups, AnErrorPageIsAFailedLookup) {
    SetIpPage("");  // status 500
    std::string city = "unchanged";
    EXPECT_FALSE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_EQ(city, "unchanged");
}

TEST_F(CityLookups, ClosedPortIsAFailedLookup) {
    // A port that was free a moment ago: nothing listens there.
    const int probe = BindAndPointSitesAtIt();
    ASSERT_GE(probe, 0);
    close(probe);
    std::string city = "北京";
    EXPECT_FALSE(LookUpCurrentCity(Hosts(), &city));
    EXPECT_FALSE(LookUpHotelCityCode(Hosts(), &city));
    EXPECT_EQ(city, "北京");
}

TEST_F(CityLookups, AServerThatNeverAnswersIsGivenUpOnAtTheTimeLimit) {
    // Listens (connections are taken into the backlog) but never reads or answers.
    const int silent = BindAndPointSitesAtIt();
    ASSERT_GE(silent, 0);
    ASSERT_EQ(listen(silent, 8), 0);
    SiteHosts hosts = Hosts();
    hosts.lookupTimeoutMs = 300;

    const auto start = std::chrono::steady_clock::now();
    std::string city = "北京";
    EXPECT_FALSE(LookUpCurrentCity(hosts, &city));
    EXPECT_FALSE(LookUpHotelCityCode(hosts, &city));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    // Without a limit both would wait for as long as the server keeps quiet.
    EXPECT_LT(seconds.count(), 30.0);
    EXPECT_EQ(city, "北京");
    close(silent);
}

TEST_F(CityLookups, HotelCodeIsTheFirstQuotedValueOfTheCitysObject) {
    std::string city = "佛山";
    ASSERT_TRUE(LookUpHotelCityCode(Hosts(), &city));
    EXPECT_EQ(city, "foshan");
}

TEST_F(CityLookups, HotelListWithoutTheCityLeavesTheName) {
    std::string city = "拉萨";
    EXPECT_FALSE(LookUpHotelCityCode(Hosts(), &city));
    EXPECT_EQ(city, "拉萨");
}

struct ListCase {
    const char *list;
    const char *city;
    const char *code;  // null: not found
};

class HotelList : public testing::TestWithParam<ListCase> {};

TEST_P(HotelList, IsReadByItsMarkers) {
    std::string code;
    const bool found = HotelCityCodeFromList(GetParam().list, GetParam().city, &code);
    EXPECT_EQ(found, GetParam().code != nullptr) << GetParam().list;
    if (GetParam().code)
        EXPECT_EQ(code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HotelList,
    testing::Values(ListCase{R"({"c":"foshan","n":"佛山"})", "佛山", "foshan"},
                    ListCase{R"([{"c":"a","n":"北京"},{"c":"b","n":"南京"}])", "南京", "b"},
                    // The first occurrence of the name counts, wherever it stands.
                    ListCase{R"({"c":"x","d":"去北京"},{"c":"beijing","n":"北京"})", "北京", "x"},
                    ListCase{R"("n":"北京")", "北京", nullptr},      // no "{" before it
                    ListCase{R"({c:1,"n":"北京")", "北京", "北京"},  // the first :" after the "{"
                    ListCase{R"({"c":"unterminated)", "unterminated", nullptr},
                    ListCase{R"({"c":"x"})", "", nullptr}, ListCase{"", "北京", nullptr}));

}  // namespace
