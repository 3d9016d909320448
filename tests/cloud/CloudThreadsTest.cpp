// The cloud engine across threads: a stop from another thread ends the session's running
// transfer at once and waits for its request; sessions on several threads share the process's
// DNS cache (with libcurl's lock callbacks) while their transfers run together.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CloudTestSupport.h"
#include "ConfigAssistant.h"
#include "HwrCloudEngine.h"
#include "KitTestSupport.h"
#include "LoopbackServer.h"
#include "PluginResults.h"

namespace {

using cloud_test::LoopbackServer;
using cloud_test::RawRequest;
using cloud_test::RecognitionXml;
using cloud_test::Reply;

// Parses a fresh configuration naming the letter capability and the server's URL, so StartSession
// and each Recog get their own copy.
qvcommon::ConfigAssistant Config(const std::string &url) {
    qvcommon::ConfigAssistant c;
    c.ParseConfig("capkey=hwr.cloud.letter,requesturl=" + url);
    return c;
}

TEST(CloudThreads, StopFromAnotherThreadEndsTheRunningTransferWithinASecond) {
    kit_test::SysSession sys("appkey=a,devkey=d");
    std::atomic<bool> arrived{false};
    LoopbackServer server([&](const RawRequest &, Reply &r) {
        arrived = true;
        // The handler never answers. It polls up to 100 times for 100 ms each, about ten seconds,
        // for the client to close, so the transfer stays running until something ends it.
        for (int i = 0; i < 100 && !r.PeerClosed(100);)
            ++i;
    });
    hwrcloud::HwrCloudEngine engine;
    ASSERT_EQ(engine.StartSession(Config(server.Url())), 0);
    std::atomic<int> code{-100};
    std::chrono::steady_clock::time_point ended;
    std::thread recog([&] {
        const cloud_test::Writing w = cloud_test::LetterL();
        HwrRecogResult result{};
        code = engine.Recog(w.data(), cloud_test::Bytes(w), Config(server.Url()), &result);
        ended = std::chrono::steady_clock::now();
        qvcommon::FreeRecogResult(&result);
    });
    // The request must have reached the server, and 200 ms more let the transfer settle into
    // waiting for the answer, before the stop is sent.
    while (!arrived)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.StopSession(), 0);
    // The stop returns only once the request it interrupted has returned.
    EXPECT_EQ(code.load(), HWR_ERR_EXCHANGE);
    recog.join();
    // ended is written by the recognising thread and read only after join. Under a second from
    // stop to return shows the transfer ended at once rather than when the handler gave up.
    EXPECT_LT(std::chrono::duration<double>(ended - stopped).count(), 1.0);
    EXPECT_TRUE(sys.Logged("[qvcommon][CurlHttp::MultiPerfrom] curl was interrupted"));
    EXPECT_TRUE(sys.Logged("[qvcommon][CommitRequestProcessor::DoProcess] http failed.Err:-1"));
}

// An interruption ends only the transfer that runs: the next one starts afresh.
TEST(CloudThreads, InterruptionEndsOnlyTheRunningTransfer) {
    kit_test::SysSession sys("appkey=a,devkey=d");
    std::atomic<int> served{0};
    LoopbackServer server([&](const RawRequest &, Reply &r) {
        // Only the first request is held open; every later one is answered at once with the single
        // candidate "L".
        if (served++ == 0) {
            for (int i = 0; i < 100 && !r.PeerClosed(100);)
                ++i;
            return;
        }
        r.Send(200, RecognitionXml("t", {"L"}));
    });
    hwrcloud::CurlHttp http;
    std::atomic<int> code{-100};
    std::thread post([&] {
        char *answer = nullptr;
        uint32_t length = 0;
        // Posts through the test's one CurlHttp object, so the interruption and the later post act
        // on the same transport.
        code = http.Post(server.Url() + "/Recognise", {}, "x", 1, &answer, &length);
        hwrcloud::CurlHttp::FreeResponse(answer);
    });
    while (served == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Sent only after the held request has arrived, so it hits a transfer that is running.
    http.Interrupt();
    post.join();
    EXPECT_EQ(code.load(), hwrcloud::CurlHttp::kInterrupted);
    char *answer = nullptr;
    uint32_t length = 0;
    // The same object posts again after the interruption and receives the whole answer, so the
    // interrupted state does not carry into the next transfer.
    EXPECT_EQ(http.Post(server.Url() + "/Recognise", {}, "x", 1, &answer, &length), 0);
    EXPECT_EQ(std::string(answer, length), RecognitionXml("t", {"L"}));
    hwrcloud::CurlHttp::FreeResponse(answer);
}

TEST(CloudThreads, SessionsOnSeveralThreadsRecogniseTogether) {
    kit_test::SysSession sys("appkey=a,devkey=d");
    LoopbackServer server(
        [](const RawRequest &, Reply &r) { r.Send(200, RecognitionXml("t", {"L"})); });
    // By name, so that the transfers resolve it through the shared DNS cache.
    const std::string url = "http://localhost:" + std::to_string(server.Port());
    // Six threads of fifteen recognitions each; every one must return the single candidate "L", 90
    // in all.
    constexpr int kThreads = 6, kEach = 15;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread starts its own engine and session, so the threads meet only in what the
            // engine keeps per process.
            hwrcloud::HwrCloudEngine engine;
            // A failed start drops that thread's fifteen successes, which the final total then
            // reveals.
            if (engine.StartSession(Config(url)) != 0)
                return;
            const cloud_test::Writing w = cloud_test::LetterL();
            for (int i = 0; i < kEach; ++i) {
                HwrRecogResult result{};
                if (engine.Recog(w.data(), cloud_test::Bytes(w), Config(url), &result) == 0 &&
                    cloud_test::Describe(result) == std::vector<std::string>{"L"})
                    ++ok;
                // Freed whether or not the recognition succeeded.
                qvcommon::FreeRecogResult(&result);
            }
            engine.StopSession();
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(ok.load(), kThreads * kEach);
}

}  // namespace
