// HwrCloudEngine and its libcurl transport against scripted servers on 127.0.0.1: how every kind
// of answer ends (the kit's codes), gzip answers, the answer-time headers in the ACCESS_TIME
// line, and the confirmation rules.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "ConfigAssistant.h"
#include "CurlHttp.h"
#include "HwrCloudEngine.h"
#include "KitTestSupport.h"
#include "LoopbackServer.h"
#include "PluginResults.h"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RawRequest;
using cloud_test::RecognitionXml;
using cloud_test::Reply;
using hwrcloud::HwrCloudEngine;

// Builds a configuration from "capkey=…,requesturl=…", adding `extra` after a comma only when it
// is not empty.
qvcommon::ConfigAssistant Config(const std::string &url, const std::string &capkey,
                                 const std::string &extra = "") {
    qvcommon::ConfigAssistant c;
    c.ParseConfig("capkey=" + capkey + ",requesturl=" + url + (extra.empty() ? "" : "," + extra));
    return c;
}

// SetUp asserts that the system library started with code 0, so every test begins with it running.
class CloudEngine : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sys.InitCode(), 0); }

    // One recognition of the letter L on a fresh engine; the candidates in *out.
    int RecogOnce(const std::string &url, const std::string &capkey,
                  std::vector<std::string> *out = nullptr) {
        // A new engine for each call, so no result token or session state passes from one row to
        // the next.
        HwrCloudEngine engine;
        EXPECT_EQ(engine.StartSession(Config(url, capkey)), 0);
        const cloud_test::Writing w = cloud_test::LetterL();
        // The zeroed result is described and freed whatever code Recog returns, so a failing row
        // reads an empty candidate list.
        HwrRecogResult result{};
        const int code = engine.Recog(w.data(), cloud_test::Bytes(w), Config(url, capkey), &result);
        if (out)
            *out = cloud_test::Describe(result);
        qvcommon::FreeRecogResult(&result);
        engine.StopSession();
        return code;
    }

    // The system session carries the app key and dev key; it lives as long as the fixture.
    kit_test::SysSession sys{"appkey=app1,devkey=dev1"};
};

// Every way an answer can go, and the code the recognition ends with.
TEST_F(CloudEngine, AnswerKindsEndInTheirCodes) {
    // The opening ResCode is followed by 5000 nested, never closed `<a>` elements; the row below
    // expects HWR_ERR_EXCHANGE for it.
    std::string deep = "<R><ResCode>Success</ResCode>";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    struct Row {
        const char *what;
        int status;  // and the body of the answer
        std::string body;
        int code;
        std::vector<std::string> candidates;
        // Most rows use the letter key; the offset rows pick a key, because a free English writing
        // keeps "|0,12,30" while a gesture drops it.
        const char *capkey = "hwr.cloud.letter";
    } rows[] = {
        {"success", 200, RecognitionXml("t1", {"L", "l"}), 0, {"L", "l"}},
        {"ResCode in lower case", 200, RecognitionXml("t1", {"L"}, "success"), 0, {"L"}},
        {"offsets",
         200,
         RecognitionXml("t1", {"ab|0,12,30"}),
         0,
         {"ab|0,12,30"},
         "hwr.cloud.freewrite.english"},
        {"offsets of a gesture are ignored",
         200,
         RecognitionXml("t1", {"8|0,12,30"}),
         0,
         {"8"},
         "hwr.cloud.gesture"},
        {"no candidate", 200, RecognitionXml("t1", {}), 0, {}},
        {"token under its other name",
         200,
         "<R><ResCode>Success</ResCode><Result_Token>t</Result_Token>"
         "<ResultCount>1</ResultCount><Result><Text>x</Text></Result></R>",
         0,
         {"x"}},
        {"HTTP 500", 500, "<R><ResCode>Success</ResCode></R>", HWR_ERR_EXCHANGE, {}},
        {"service failure", 200, RecognitionXml("t", {"L"}, "Failure"), HWR_ERR_SERVICE, {}},
        {"numeric failure", 200, "<R><res_code>7</res_code></R>", HWR_ERR_SERVICE, {}},
        // res_code 0 passes the first check, but the answer still lacks ResCode.
        {"numeric success alone", 200, "<R><res_code>0</res_code></R>", HWR_ERR_EXCHANGE, {}},
        {"no code at all", 200, "<R><ResultCount>1</ResultCount></R>", HWR_ERR_EXCHANGE, {}},
        {"not XML", 200, "ResCode=Success", HWR_ERR_EXCHANGE, {}},
        {"fewer results than counted",
         200,
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken>"
         "<ResultCount>3</ResultCount><Result><Text>a</Text></Result>"
         "<Result><Text>b</Text></Result></R>",
         HWR_ERR_EXCHANGE,
         {}},
        {"no token", 200, RecognitionXml("", {"L"}), HWR_ERR_EXCHANGE, {}},
        {"an answer nested past the limit", 200, deep, HWR_ERR_EXCHANGE, {}},
    };
    for (const Row &row : rows) {
        // Each row gets its own server, so the count of 1 shows that no kind of answer, HTTP 500
        // included, was sent again.
        LoopbackServer server(
            [&](const RawRequest &, Reply &reply) { reply.Send(row.status, row.body); });
        std::vector<std::string> candidates;
        EXPECT_EQ(RecogOnce(server.Url(), row.capkey, &candidates), row.code) << row.what;
        EXPECT_EQ(candidates, row.candidates) << row.what;
        EXPECT_EQ(server.RequestCount(), 1u) << row.what;
    }
}

// An answer that arrives in more pieces than the receive table holds ends as libcurl's write
// error: the transport's code 11, which the recognition reports as 8, and the request is not sent
// again (the service has acted on it already).
TEST_F(CloudEngine, AnswerInMoreThan1024PiecesIsAWriteErrorNotRetried) {
    LoopbackServer server([](const RawRequest &, Reply &r) {
        // Every byte of the body is sent as its own one-byte chunk. The XML holds a 1200-character
        // candidate, so there are more chunks than the 1024 pieces named in the test.
        std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n"
            "Connection: close\r\n\r\n";
        std::string body;
        const std::string xml = RecognitionXml("t", {std::string(1200, 'x')});
        for (char c : xml)
            body += "1\r\n" + std::string(1, c) + "\r\n";
        r.Write(head + body + "0\r\n\r\n");
    });
    // Calls the transport directly first, and then the same answer through the engine.
    hwrcloud::CurlHttp http;
    char *answer = nullptr;
    // The length starts at 7 so that the check below shows the failed Post reset it to 0.
    uint32_t length = 7;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(http.Post(server.Url() + "/Recognise", {}, "x", 1, &answer, &length),
              hwrcloud::CurlHttp::kConnectFailed);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(length, 0u);
    // The failure comes back within 5 seconds rather than after waiting.
    EXPECT_LT(cloud_test::SecondsSince(started), 5.0);
    // Code 23 is libcurl's write error.
    EXPECT_TRUE(sys.LogContains("[CurlHttp::MultiPerfrom] Curl Error: [23]"));
    EXPECT_EQ(RecogOnce(server.Url(), "hwr.cloud.letter"), HWR_ERR_CONNECT);
    // One request from the direct Post and one from the engine.
    EXPECT_EQ(server.RequestCount(), 2u);  // once from each, never again
}

// With the same answer in fewer pieces, the whole of it arrives.
TEST_F(CloudEngine, AnswerInManySmallPiecesWithinTheTableArrivesWhole) {
    const std::string xml = RecognitionXml("t", {std::string(600, 'y')});
    // Guards the premise: one chunk per byte stays within the table only while the XML is under
    // 1024 bytes.
    ASSERT_LT(xml.size(), 1024u);
    LoopbackServer server([&](const RawRequest &, Reply &r) {
        std::string chunks;
        for (char c : xml)
            chunks += "1\r\n" + std::string(1, c) + "\r\n";
        r.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                chunks + "0\r\n\r\n");
    });
    std::vector<std::string> candidates;
    EXPECT_EQ(RecogOnce(server.Url(), "hwr.cloud.letter", &candidates), 0);
    EXPECT_EQ(candidates, std::vector<std::string>{std::string(600, 'y')});
}

TEST_F(CloudEngine, GzipAnswersAreAskedForAndDecoded) {
    const std::string xml = RecognitionXml("t", {"L", "C"});
    LoopbackServer server([&](const RawRequest &req, Reply &r) {
        // A plain answer goes to a request that did not ask for gzip, so equal candidates alone
        // prove nothing; the header check at the end shows it was asked for.
        if (req.Header("Accept-Encoding").find("gzip") == std::string::npos) {
            r.Send(200, xml);
            return;
        }
        r.Send(200, cloud_test::Gzip(xml), {"Content-Encoding: gzip"});
    });
    std::vector<std::string> candidates;
    EXPECT_EQ(RecogOnce(server.Url(), "hwr.cloud.letter", &candidates), 0);
    EXPECT_EQ(candidates, (std::vector<std::string>{"L", "C"}));
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_NE(server.Requests()[0].Header("Accept-Encoding").find("gzip"), std::string::npos);
}

// The service's time_used and the gateway's ngreq-time end up in the transfer's timing line;
// 0.042 s is 42 ms (read as a float, as the header always was).
TEST_F(CloudEngine, AnswerTimeHeadersAppearInTheAccessTimeLine) {
    LoopbackServer server([](const RawRequest &, Reply &r) {
        // time_used 35 should appear as "svc":35, and ngreq-time 0.042 s as "ngx":42.
        r.Send(200, RecognitionXml("t", {"L"}), {"time_used: 35", "ngreq-time: 0.042"});
    });
    EXPECT_EQ(RecogOnce(server.Url(), "hwr.cloud.letter"), 0);
    // Group 1 (cuz) must equal the bytes of the writing sent, and group 2 (cdz) the length of the
    // XML answer; "stc" must be 0 and "chc" 200.
    const std::regex line(
        R"(\[qvcommon\]\[CurlHttp::MultiPerfrom\] ACCESS_TIME:\{"tkn":"curlhttp","idx":-1,)"
        R"("chc":200,"cds":\d+,"ccn":\d+,"cpt":\d+,"cst":\d+,"cnt":\d+,"cuz":(\d+),"cdz":(\d+),)"
        R"("snt":\d+,"ngx":42,"svc":35,"spl":\d+,"spc":\d+,"stc":0\})");
    bool found = false;
    for (const std::string &l : sys.LogLines()) {
        std::smatch m;
        if (std::regex_match(l, m, line)) {
            found = true;
            EXPECT_EQ(std::stoul(m[1]), cloud_test::Bytes(cloud_test::LetterL()));
            EXPECT_EQ(std::stoul(m[2]), RecognitionXml("t", {"L"}).size());
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CloudEngine, EmptyAnswerTimeHeadersReadAsZero) {
    LoopbackServer server([](const RawRequest &, Reply &r) {
        // Headers with empty values are logged as null and count as 0 in the timing line.
        r.Send(200, RecognitionXml("t", {"L"}), {"time_used:", "ngreq-time:"});
    });
    EXPECT_EQ(RecogOnce(server.Url(), "hwr.cloud.letter"), 0);
    EXPECT_TRUE(sys.Logged("[qvcommon][CurlHttp::HttpHeaderCallBack] time_used value is null"));
    EXPECT_TRUE(sys.Logged("[qvcommon][CurlHttp::HttpHeaderCallBack] ngreq-time value is null"));
    EXPECT_TRUE(sys.LogContains("\"ngx\":0,\"svc\":0,"));
}

// One recognition is confirmed at most once; a failed confirmation keeps the token so that it may
// be tried again; a failed recognition leaves the last successful one to be confirmed.
TEST_F(CloudEngine, ConfirmationRules) {
    // Confirmations alternate between these answers by count: the first gets lower-case "success",
    // the second "Success".
    std::vector<std::string> confirmAnswers = {"success", "Success"};
    size_t confirms = 0;
    bool failRecognition = false;
    LoopbackServer server([&](const RawRequest &req, Reply &r) {
        if (req.requestLine.find("/ConfirmResult") != std::string::npos) {
            r.Send(200, "<R><ResCode>" + confirmAnswers[confirms++ % 2] + "</ResCode></R>");
        } else if (failRecognition) {
            r.Send(200, RecognitionXml("other", {"x"}, "Failure"));
        } else {
            // The token holds a dash, a space and a non-ASCII letter, so that the encoded
            // confirmation body below can be checked.
            r.Send(200, RecognitionXml("tok-1 é", {"L"}));
        }
    });
    const std::string url = server.Url();
    HwrCloudEngine engine;
    ASSERT_EQ(engine.StartSession(Config(url, "hwr.cloud.letter")), 0);
    HwrConfirmItem item{"Lé 1"};
    // Before any recognition there is nothing to confirm, and no request is made.
    EXPECT_EQ(engine.ConfirmResult(&item), HWR_ERR_NO_RESULT_TO_CONFIRM);
    EXPECT_EQ(server.RequestCount(), 0u);

    const cloud_test::Writing w = cloud_test::LetterL();
    HwrRecogResult result{};
    ASSERT_EQ(
        engine.Recog(w.data(), cloud_test::Bytes(w), Config(url, "hwr.cloud.letter"), &result), 0);
    qvcommon::FreeRecogResult(&result);
    // The second recognition fails; the token of the first stays, as the next check shows.
    failRecognition = true;
    EXPECT_EQ(
        engine.Recog(w.data(), cloud_test::Bytes(w), Config(url, "hwr.cloud.letter"), &result),
        HWR_ERR_SERVICE);
    EXPECT_EQ(engine.ResultToken(), "tok-1 é");

    // "success" is not "Success" for a confirmation.
    EXPECT_EQ(engine.ConfirmResult(&item), HWR_ERR_SERVICE);
    EXPECT_TRUE(sys.Logged("[qvcommon][ConfirmResultAction::DoProcess] http rescode success.xml"));
    EXPECT_EQ(engine.ConfirmResult(&item), 0);
    EXPECT_EQ(engine.ConfirmResult(&item), HWR_ERR_NO_RESULT_TO_CONFIRM);

    const std::vector<RawRequest> requests = server.Requests();
    // Four requests: the good recognition, the failed one, the refused confirmation and the
    // accepted one; the third is the first confirmation.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].requestLine, "POST /ConfirmResult HTTP/1.1");
    // The token and the text are percent-encoded byte by byte: '-' as %2D, space as %20, and é as
    // its UTF-8 bytes %C3%A9.
    EXPECT_EQ(requests[2].body, "Result_Token=tok%2D1%20%C3%A9&confirm_text=L%C3%A9%201");
    // A confirmation carries no task configuration header.
    EXPECT_FALSE(requests[2].Has("x-task-config"));
    engine.StopSession();
}

TEST_F(CloudEngine, RealtimeSessionsAreRefused) {
    struct Row {
        const char *extra;
        int code;
    } rows[] = {{"realtime=yes", HWR_ERR_NOT_SUPPORTED}, {"realtime=no", 0}, {"", 0}};
    for (const Row &r : rows) {
        HwrCloudEngine engine;
        EXPECT_EQ(engine.StartSession(Config("http://127.0.0.1:1", "hwr.cloud.letter", r.extra)),
                  r.code)
            << r.extra;
    }
    EXPECT_TRUE(sys.Logged(
        "[vra_hwr_cloud][HwrCloudEngine::StartSession] cloud hwr abilities do not support "
        "realtime"));
}

}  // namespace
