// The program's command layer as the controller uses it, on the real speech library: custom
// command words first, then semantic understanding, whose detached worker opens the address.
#include "shell/CommandLayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "ScopedEnv.h"
#include "SemanticFixture.h"
#include "commands/CustomCommands.h"
#include "msc.h"
#include "semantic/SemanticRequest.h"

namespace {

using namespace std::chrono_literals;
using Addresses = std::vector<std::string>;

std::string Tomorrow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday += 1;
    local.tm_isdst = -1;
    std::mktime(&local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

class CommandLayerTest : public qvtest::SemanticFixture {
  protected:
    // Logs in with the scripted engine and `script` (searches the script does not name are
    // understood by the library's grammar).
    void Login(const std::string &script = "") {
        qvtest::WriteFile(program_.File("script.txt"), script);
        mscParams_.Set(("engine = scripted, script = " + program_.File("script.txt")).c_str());
        ASSERT_EQ(
            MSPLogin(nullptr, nullptr, ("appid = 7d3e21a9, work_dir = " + program_.Path()).c_str()),
            0);
        loggedIn_ = true;
    }
    ~CommandLayerTest() override {
        if (loggedIn_)
            MSPLogout();
        g_customCommands.clear();
    }

    // What the recording opener holds once `count` addresses have come (the worker is detached).
    Addresses OpenedAfter(size_t count) {
        opener_->WaitForOpened(count, 10s);
        return opener_->Opened();
    }

    qvtest::ScopedEnv mscParams_{"MSC_PARAMS", nullptr};
    bool loggedIn_ = false;
    std::unique_ptr<CommandLayer> layer_ = CreateCommandLayer();
};

TEST_F(CommandLayerTest, ChineseFlightRequestOpensTheFlightList) {
    Login();
    std::string answer;
    ASSERT_TRUE(layer_->SendSemanticRequest(Utf8ToAnsi("明天北京到上海的机票"), &answer));
    EXPECT_NE(answer.find("\"flight\""), std::string::npos) << answer;
    layer_->StartSemanticWorker(answer);
    EXPECT_EQ(OpenedAfter(1),
              Addresses{"http://flight.test/site/oneway_list.htm?searchDepartureAirport=北京"
                        "&searchArrivalAirport=上海&searchDepartureTime=" +
                        Tomorrow()});
}

TEST_F(CommandLayerTest, EnglishRequestsOpenTheirPages) {
    Login();
    const std::pair<const char *, const char *> requests[] = {
        {"weather in shanghai", "search.test/s?wd=上海天气"},
        {"translate good morning into japanese",
         "http://fanyi.test/?aldtype=16047#en/ja/good+morning"},
    };
    size_t count = 0;
    for (const auto &[request, address] : requests) {
        std::string answer;
        ASSERT_TRUE(layer_->SendSemanticRequest(request, &answer)) << request;
        layer_->StartSemanticWorker(answer);
        ASSERT_TRUE(opener_->WaitForOpened(++count, 10s)) << request << ": " << answer;
        EXPECT_EQ(opener_->Opened().back(), address) << answer;
    }
}

TEST_F(CommandLayerTest, ChatterOpensNothing) {
    Login();
    std::string answer;
    ASSERT_TRUE(layer_->SendSemanticRequest(Utf8ToAnsi("今天心情不错"), &answer));
    EXPECT_NE(answer.find("\"rc\":4"), std::string::npos) << answer;
    EXPECT_EQ(SemanticWorker(answer), 0);
    EXPECT_TRUE(opener_->Opened().empty());
}

TEST_F(CommandLayerTest, FailedSearchIsLoggedAndStartsNothing) {
    Login("search *\nfail 10116\n");
    std::string answer = "stale";
    std::string error;
    EXPECT_FALSE(SendSemanticRequest(Utf8ToAnsi("北京天气"), &answer, &error));
    EXPECT_EQ(error, "MSPSearch failed:10116");
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(layer_->SendSemanticRequest(Utf8ToAnsi("北京天气"), &answer));
    EXPECT_NE(program_.WordLog().find("\tMSPSearch failed:10116\r\r\n"), std::string::npos);
}

TEST_F(CommandLayerTest, RequestGoesToTheLibraryInUtf8) {
    Login(
        "search 打开知乎\nanswer "
        "{\"rc\":0,\"service\":\"website\",\"semantic\":{\"slots\":{\"url\":\"https://"
        "zhihu.test\"}}}\n");
    std::string answer;
    ASSERT_TRUE(layer_->SendSemanticRequest(Utf8ToAnsi("打开知乎"), &answer));
    layer_->StartSemanticWorker(answer);
    EXPECT_EQ(OpenedAfter(1), Addresses{"https://zhihu.test"});
}

TEST_F(CommandLayerTest, CustomWordsComeFromTheCommandFileWhichIsCreatedWhenMissing) {
    const std::string path = program_.File("default_self.grm");
    layer_->LoadCustomCommands(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(g_customCommands.empty());

    qvtest::WriteFile(path, Utf8ToAnsi("打开音乐,0,http://music.example/|1,/home/u/音乐\r\n"));
    layer_->LoadCustomCommands(path);
    EXPECT_TRUE(layer_->MatchLocalCommand(Utf8ToAnsi("打开音乐！")));
    EXPECT_EQ(opener_->Opened(), (Addresses{"/home/u/音乐", "http://music.example/"}))
        << "targets read back to front, opened in list order";
    EXPECT_FALSE(layer_->MatchLocalCommand(Utf8ToAnsi("打开视频")));
}

}  // namespace
