// SemanticFixture: a program directory with config/sites.ini naming test hosts, small area.txt
// and webSearch.txt in code page 936, a recording opener, and a web server on loopback that
// plays the IP-lookup site and the hotel site.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "CodePage.h"
#include "LoopbackServer.h"
#include "TempProgramDirectory.h"
#include "platform/open/RecordingOpener.h"

namespace qvtest {

class SemanticFixture : public testing::Test {
  protected:
    SemanticFixture() {
        previous_ = SetOpener(opener_);
        WriteFile(program_.File("area.txt"), Utf8ToAnsi("北京,bj\r\n佛山,fs\r\n"));
        WriteFile(program_.File("webSearch.txt"),
                  Utf8ToAnsi("图片https://img.test/search?word=\r\n"
                             "京东https://elec.test/Search?keyword=\r\n"));
        SetIpPage("您的IP是：[1.2.3.4] 来自：广东省佛山市 电信");
        (*server_).Get(
            "/ic.asp", [this](const httplib::Request &request, httplib::Response &response) {
                std::lock_guard lock(mutex_);
                lastAgent_ = request.get_header_value("User-Agent");
                if (ipPage_.empty())
                    response.status = 500;
                else
                    response.set_content(Utf8ToAnsi(ipPage_), "text/html; charset=gb2312");
            });
        (*server_).Get("/render/hoteldiv.jsp",
                       [this](const httplib::Request &request, httplib::Response &response) {
                           // The site answers its own script only.
                           if (request.get_param_value("__jscallback") != "XQScript_8") {
                               response.status = 404;
                               return;
                           }
                           response.set_content(hotelList_, "text/javascript; charset=utf-8");
                       });
        WriteSites(server_.Host());
    }
    ~SemanticFixture() override { SetOpener(previous_); }

    // config/sites.ini with the test hosts; the IP-lookup and hotel sites at `lookupHost`.
    void WriteSites(const std::string &lookupHost) {
        lookupHost_ = lookupHost;
        std::filesystem::create_directories(program_.File("config"));
        WriteFile(program_.File("config/sites.ini"),
                  "[Sites]\r\nmap=map.test\r\nstock=stock.test\r\nwebsearch=search.test\r\n"
                  "restaurant=food.test\r\nflight=flight.test\r\ntrain=train.test\r\n"
                  "translation=fanyi.test\r\nvideo=video.test\r\nmusic=music.test\r\n"
                  "hotel=" +
                      lookupHost +
                      "\r\nshopping_list=list.test\r\n"
                      "shopping_home=home.test\r\nbeauty_shop=beauty.test\r\n"
                      "electronics=elec.test\r\nip_lookup=" +
                      lookupHost + "\r\nlookup_timeout_ms=3000\r\n");
    }
    // The IP-lookup page (UTF-8 here, served in code page 936); an empty text: the page fails.
    void SetIpPage(const std::string &page) {
        std::lock_guard lock(mutex_);
        ipPage_ = page;
    }
    // The User-Agent of the last request for the IP-lookup page.
    std::string LastAgent() {
        std::lock_guard lock(mutex_);
        return lastAgent_;
    }

    TempProgramDirectory program_{"qv-semantic"};
    std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
    std::shared_ptr<Opener> previous_;
    std::mutex mutex_;
    std::string ipPage_;
    std::string lastAgent_;
    std::string lookupHost_;
    std::string hotelList_ =
        "XQScript_8({\"hotCity\":[{\"c\":\"beijing_city\",\"n\":\"北京\"},"
        "{\"c\":\"foshan\",\"n\":\"佛山\"},{\"c\":\"shanghai_city\",\"n\":\"上海\"}]})";
    // Last: it stops (and its handlers end) before what they read goes.
    LoopbackServer server_;
};

}  // namespace qvtest
