// The cloud plug-in through the kit's public interface: the real libvra_hwr.so loading the real
// libvra_hwr_cloud_recog.so, the service address from the system library, against a scripted
// server on 127.0.0.1 that keeps every request as it arrived.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "KitTestSupport.h"
#include "LoopbackServer.h"
#include "protocol/RequestSignature.h"
#include "vra_hwr.h"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RawRequest;
using cloud_test::RecognitionXml;
using cloud_test::Reply;

// server_ is declared before sys_, so it is built first and its address exists when SetUp calls
// Init; sys_ is destroyed before it.
class CloudKit : public testing::Test {
  protected:
    // The server answers /ConfirmResult with Success and any other request with the token "tok"
    // and the candidates "L|76" and "l".
    CloudKit()
        : server_([this](const RawRequest &req, Reply &r) {
              if (req.requestLine.find("/ConfirmResult") != std::string::npos)
                  r.Send(200, "<R><ResCode>Success</ResCode></R>");
              else
                  r.Send(200, RecognitionXml("tok", {"L|76", "l"}));
          }) {}

    // The system library with the service address of every hwr.cloud key, then the kit.
    void Init(const std::string &extra = "") {
        // Calling Init again releases the kit and ends the old system session before starting the
        // new one, so only one is alive at a time.
        if (sys_)
            vra_hwr_release();
        sys_.reset();
        // serviceurl.hwr.cloud points every hwr.cloud key at the loopback server; udid and
        // udidtype reappear joined in x-udid.
        sys_.emplace("serviceurl.hwr.cloud=" + server_.Url() +
                     ",appkey=app1,devkey=dev1,udid=U-1,udidtype=3,tid=T9,eid=E8,userid=user7,"
                     "version=9.8" +
                     (extra.empty() ? "" : "," + extra));
        ASSERT_EQ(sys_->InitCode(), 0);
        ASSERT_EQ(vra_hwr_init(nullptr), 0);
    }
    void SetUp() override { Init(); }
    void TearDown() override { vra_hwr_release(); }

    // Starts a session, recognises the letter L once with `call`, stops; the recognition's code.
    int RecogOnce(const std::string &session, const char *call = nullptr,
                  std::vector<std::string> *out = nullptr) {
        uint32_t id = 0;
        // A session that fails to start returns its code at once; no recognition and no request
        // follow.
        int code = vra_hwr_session_start(session.c_str(), &id);
        if (code != 0)
            return code;
        const cloud_test::Writing w = cloud_test::LetterL();
        HwrRecogResult r{};
        // A null `call` leaves the session's configuration to stand alone; otherwise its keys
        // override the session's for this recognition.
        code = vra_hwr_recog(id, w.data(), cloud_test::Bytes(w), call, &r);
        if (out)
            *out = cloud_test::Describe(r);
        vra_hwr_free_recog_result(&r);
        EXPECT_EQ(vra_hwr_session_stop(id), 0);
        return code;
    }

    RawRequest Last() const {
        const auto all = server_.Requests();
        // With no request received yet, an empty RawRequest is returned.
        return all.empty() ? RawRequest{} : all.back();
    }

    LoopbackServer server_;
    std::optional<kit_test::SysSession> sys_;
};

TEST_F(CloudKit, RecognisesAndConfirmsThroughTheKit) {
    uint32_t id = 0;
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.cloud.letter", &id), 0);
    const cloud_test::Writing w = cloud_test::LetterL();
    HwrRecogResult r{};
    ASSERT_EQ(vra_hwr_recog(id, w.data(), cloud_test::Bytes(w), nullptr, &r), 0);
    EXPECT_EQ(cloud_test::Describe(r), (std::vector<std::string>{"L|76", "l"}));
    vra_hwr_free_recog_result(&r);
    HwrConfirmItem item{"L"};
    EXPECT_EQ(vra_hwr_confirm(id, &item), 0);
    // The second confirmation finds nothing to confirm and sends nothing, so only two requests
    // reach the server.
    EXPECT_EQ(vra_hwr_confirm(id, &item), HWR_ERR_NO_RESULT_TO_CONFIRM);
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
    EXPECT_EQ(server_.RequestCount(), 2u);
    // The recognition was a usage record of its own, without data or result.
    const auto history = sys_->History();
    // One record for the recognition, with its capkey and empty data and result.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].capkey, "hwr.cloud.letter");
    EXPECT_EQ(history[0].data, "");
    EXPECT_EQ(history[0].result, "");
}

// The request as it goes out: the address, the writing byte for byte, x-task-config (the merged
// configuration without requesturl), then the common headers in their order.
TEST_F(CloudKit, RequestCarriesTheTaskTextAndTheCommonHeadersInOrder) {
    ASSERT_EQ(RecogOnce("capkey=hwr.cloud.letter,candnum=5"), 0);
    const RawRequest req = Last();
    EXPECT_EQ(req.requestLine, "POST /Recognise HTTP/1.1");
    EXPECT_EQ(req.body, cloud_test::AsBody(cloud_test::LetterL()));
    EXPECT_FALSE(req.Has("Expect"));
    std::vector<std::string> names;
    // Headers are kept in arrival order; only those starting with "x-" are compared.
    for (const auto &[n, v] : req.headers) {
        if (n.rfind("x-", 0) == 0)
            names.push_back(n);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"x-task-config", "x-app-key", "x-udid",
                                               "x-sdk-version", "x-tid", "x-eid", "x-userid",
                                               "x-call-type", "x-request-date", "x-session-key"}));
    // The keys come in alphabetical order with the defaults filled in, and requesturl is left out.
    EXPECT_EQ(req.Header("x-task-config"),
              "candnum=5,capkey=hwr.cloud.letter,dispcode=nochange,fullhalf=half,openslant=no,"
              "realtime=no,splitmode=line,wordmode=mixed");
    EXPECT_EQ(req.Header("x-app-key"), "app1");
    // x-udid is the udid type, a colon, then the udid.
    EXPECT_EQ(req.Header("x-udid"), "3:U-1");
    EXPECT_EQ(req.Header("x-sdk-version"), "9.8");
    EXPECT_EQ(req.Header("x-tid"), "T9");
    EXPECT_EQ(req.Header("x-eid"), "E8");
    EXPECT_EQ(req.Header("x-userid"), "user7");
    EXPECT_EQ(req.Header("x-call-type"), "0");
    const std::string date = req.Header("x-request-date");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << date;
    std::time_t when = 0;
    ASSERT_TRUE(cloudproto::ParseRequestDate(date, &when));
    // The date must lie within 5 seconds of the test's own clock.
    EXPECT_LE(std::llabs(static_cast<long long>(when - std::time(nullptr))), 5);
    // The session key is the MD5 hex of the request date followed by the dev key.
    EXPECT_EQ(req.Header("x-session-key"), cloudproto::Md5Hex(date + "dev1"));
}

// What the task text holds, key by key, and what a free writing in English may ask for.
TEST_F(CloudKit, TaskTextAndRecognitionRanges) {
    struct Row {
        const char *session;
        const char *call;
        int code;
        // Rows that send are checked only when a task is given; the row with spaces around "lower
        // + punct" must be accepted and sent, but its text is not compared.
        const char *task;  // null: nothing was sent
    } rows[] = {
        {"capkey=hwr.cloud.letter,candnum=5", "candnum=3", 0,
         "candnum=3,capkey=hwr.cloud.letter,dispcode=nochange,fullhalf=half,openslant=no,"
         "realtime=no,splitmode=line,wordmode=mixed"},
        {"capkey=hwr.cloud.freewrite.english", "recogrange=number+upper", 0,
         "candnum=10,capkey=hwr.cloud.freewrite.english,dispcode=nochange,fullhalf=half,"
         "openslant=no,realtime=no,recogrange=number+upper,splitmode=line,wordmode=mixed,"
         "lang=english"},
        {"capkey=hwr.cloud.freewrite.english,recogrange=all", nullptr, 0,
         "candnum=10,capkey=hwr.cloud.freewrite.english,dispcode=nochange,fullhalf=half,"
         "openslant=no,realtime=no,recogrange=all,splitmode=line,wordmode=mixed,lang=english"},
        {"capkey=hwr.cloud.freewrite.english", "recogrange= lower + punct ", 0, nullptr},
        {"capkey=hwr.cloud.freewrite.english", "recogrange=gb", HWR_ERR_NOT_SUPPORTED, nullptr},
        {"capkey=hwr.cloud.freewrite.english", "recogrange=upper+gb", HWR_ERR_NOT_SUPPORTED,
         nullptr},
        {"capkey=hwr.cloud.letter", "recogrange=gb", 0,
         "candnum=10,capkey=hwr.cloud.letter,dispcode=nochange,fullhalf=half,openslant=no,"
         "realtime=no,recogrange=gb,splitmode=line,wordmode=mixed"},
        {"capkey=hwr.cloud.letter,calltype=1", nullptr, 0,
         "calltype=1,candnum=10,capkey=hwr.cloud.letter,dispcode=nochange,fullhalf=half,"
         "openslant=no,realtime=no,splitmode=line,wordmode=mixed"},
    };
    for (const Row &r : rows) {
        const size_t before = server_.RequestCount();
        EXPECT_EQ(RecogOnce(r.session, r.call), r.code) << r.session << " / " << r.call;
        const bool sent = server_.RequestCount() > before;
        // A recognition is sent exactly when it succeeds; a refused recognition range never
        // reaches the server.
        EXPECT_EQ(sent, r.code == 0) << r.session;
        if (sent && r.task) {
            EXPECT_EQ(Last().Header("x-task-config"), r.task) << r.session;
        }
    }
}

TEST_F(CloudKit, CallTypeHeader) {
    ASSERT_EQ(RecogOnce("capkey=hwr.cloud.letter,calltype=1"), 0);
    // calltype=1 gives "1" and calltype=2 gives "0"; with smartspace=yes in the system
    // configuration, calltype=1 gives "2".
    EXPECT_EQ(Last().Header("x-call-type"), "1");
    ASSERT_EQ(RecogOnce("capkey=hwr.cloud.letter,calltype=2"), 0);
    EXPECT_EQ(Last().Header("x-call-type"), "0");
    // Restarts the kit with smartspace=yes.
    Init("smartspace=yes");
    ASSERT_EQ(RecogOnce("capkey=hwr.cloud.letter,calltype=1"), 0);
    EXPECT_EQ(Last().Header("x-call-type"), "2");
    // A confirmation reads the call type as 0.
    Init();
    uint32_t id = 0;
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.cloud.letter,calltype=1", &id), 0);
    const cloud_test::Writing w = cloud_test::LetterL();
    HwrRecogResult r{};
    ASSERT_EQ(vra_hwr_recog(id, w.data(), cloud_test::Bytes(w), nullptr, &r), 0);
    vra_hwr_free_recog_result(&r);
    HwrConfirmItem item{"L"};
    ASSERT_EQ(vra_hwr_confirm(id, &item), 0);
    // Even in a calltype=1 session, the confirmation sends "0".
    EXPECT_EQ(Last().Header("x-call-type"), "0");
    vra_hwr_session_stop(id);
}

TEST_F(CloudKit, KnownLocationIsAddedToTheTaskText) {
    Init("latitude=31.2,longitude=-121.5");
    ASSERT_EQ(RecogOnce("capkey=hwr.cloud.gesture"), 0);
    // The location is written with six decimals (31.2 becomes 31.200000) and comes after the
    // sorted keys.
    EXPECT_EQ(Last().Header("x-task-config"),
              "candnum=10,capkey=hwr.cloud.gesture,dispcode=nochange,fullhalf=half,openslant=no,"
              "realtime=no,splitmode=line,wordmode=mixed,latitude=31.200000,"
              "longitude=-121.500000");
}

TEST_F(CloudKit, RealtimeSessionStartFails) {
    uint32_t id = 0;
    // realtime=yes fails at session start, before any recognition.
    EXPECT_EQ(vra_hwr_session_start("capkey=hwr.cloud.letter,realtime=yes", &id),
              HWR_ERR_NOT_SUPPORTED);
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.cloud.letter,realtime=no", &id), 0);
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// The plug-in offers recognition and confirmation only.
TEST_F(CloudKit, OtherRequestsAreNotOffered) {
    uint32_t id = 0;
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.cloud.letter", &id), 0);
    HwrAssociateResult words{};
    EXPECT_EQ(vra_hwr_associate_words(id, nullptr, "hello", &words), HWR_ERR_NOT_SUPPORTED);
    HwrPinyinResult pinyin{};
    EXPECT_EQ(vra_hwr_pinyin(id, nullptr, "x", &pinyin), HWR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
    // Neither refused call sends anything to the server.
    EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
