// The transport's ten-second rules, each taking about ten seconds: a refused connection is tried
// again until ten seconds after the first attempt (then 8), and an answer that does not come
// within ten seconds ends the transfer (9).
#include <gtest/gtest.h>

#include <string>

#include "CloudTestSupport.h"
#include "ConfigAssistant.h"
#include "HwrCloudEngine.h"
#include "KitTestSupport.h"
#include "LoopbackServer.h"
#include "PluginResults.h"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RawRequest;
using cloud_test::Reply;

int RecogOnce(const std::string &url) {
    qvcommon::ConfigAssistant c;
    c.ParseConfig("capkey=hwr.cloud.letter,requesturl=" + url);
    hwrcloud::HwrCloudEngine engine;
    EXPECT_EQ(engine.StartSession(c), 0);
    const cloud_test::Writing w = cloud_test::LetterL();
    HwrRecogResult result{};
    const int code = engine.Recog(w.data(), cloud_test::Bytes(w), c, &result);
    qvcommon::FreeRecogResult(&result);
    engine.StopSession();
    return code;
}

TEST(CloudTimeouts, RefusedConnectionIsRetriedForTenSecondsThenFailsWithConnect) {
    kit_test::SysSession sys("appkey=a,devkey=d");
    cloud_test::RefusingPort port;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RecogOnce(port.Url()), HWR_ERR_CONNECT);
    const double seconds = cloud_test::SecondsSince(started);
    EXPECT_GE(seconds, 9.9);
    EXPECT_LT(seconds, 13.0);
    int attempts = 0;
    for (const std::string &line : sys.LogLines())
        attempts +=
            line.find("[CurlHttp::CurlPerform] curl multi perform failed") != std::string::npos;
    // Every attempt fails at once on loopback; 10 ms apart, hundreds fit into ten seconds.
    EXPECT_GT(attempts, 50);
    EXPECT_TRUE(
        sys.Logged("[qvcommon][CurlHttp::MultiPerfrom] Curl Error: HTTP_ERROR_CONNECT_FAILED"));
    EXPECT_TRUE(sys.Logged("[qvcommon][CommitRequestProcessor::DoProcess] http connect failed."));
}

TEST(CloudTimeouts, AnswerLaterThanTenSecondsFailsWithTimeout) {
    kit_test::SysSession sys("appkey=a,devkey=d");
    LoopbackServer server([&](const RawRequest &, Reply &r) {
        // Holds the answer until the client gives up (or the test ends).
        for (int i = 0; i < 150 && !r.PeerClosed(100);)
            ++i;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RecogOnce(server.Url()), HWR_ERR_TIMEOUT);
    const double seconds = cloud_test::SecondsSince(started);
    EXPECT_GE(seconds, 9.9);
    EXPECT_LT(seconds, 12.0);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(sys.Logged("[qvcommon][CommitRequestProcessor::DoProcess] http accept timeout."));
}

}  // namespace
