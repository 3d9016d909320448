// Sessions of the real local plug-in driven from several threads through the public interface:
// two recognising at once on one shared V7 engine (also with writings long enough that each
// network uses a second thread), and a release racing the last session stop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"
#include "SyntheticInk.h"
#include "vra_hwr.h"

namespace {

// Two V7 sessions of one shared engine recognise the writings `p1` and `p2`, first each alone,
// then both at once `rounds` times: each gets what it got alone. Call in ASSERT_NO_FATAL_FAILURE.
void ExpectConcurrentAsAlone(const std::vector<int32_t> &p1, const std::vector<int32_t> &p2,
                             int rounds) {
    kit_test::SysSession sys;
    ASSERT_EQ(vra_hwr_init(("datapath=" + std::string(QV_SHIPPED_DATA_DIR)).c_str()), 0);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.local.freestylus.v7", &a), 0);
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.local.freestylus.v7", &b), 0);
    const std::vector<int16_t> s1(p1.begin(), p1.end()), s2(p2.begin(), p2.end());
    const auto alone1 = kit_test::RecogTexts(a, s1), alone2 = kit_test::RecogTexts(b, s2);
    ASSERT_FALSE(alone1.empty());
    ASSERT_FALSE(alone2.empty());
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> got1, got2;
        std::thread t1([&] { got1 = kit_test::RecogTexts(a, s1); });
        std::thread t2([&] { got2 = kit_test::RecogTexts(b, s2); });
        t1.join();
        t2.join();
        EXPECT_EQ(got1, alone1) << round;
        EXPECT_EQ(got2, alone2) << round;
    }
    EXPECT_EQ(vra_hwr_session_stop(a), 0);
    EXPECT_EQ(vra_hwr_session_stop(b), 0);
    EXPECT_EQ(vra_hwr_release(), 0);
}

TEST(LocalThreads, SessionsOnOneEngineRecogniseConcurrently) {
    ASSERT_NO_FATAL_FAILURE(ExpectConcurrentAsAlone(SyntheticLine(4, 11), SyntheticLine(5, 12), 1));
}

// Writings long enough that each session's network runs the two directions of every level on
// a thread of its own: two sessions at once keep four threads busy in one shared engine, and
// each gets what it gets alone.
TEST(LocalThreads, SessionsWhoseNetworksUseSecondThreadsRecogniseConcurrently) {
    // 12 and 14 letters: about 3,400 frames each in three segments of 850 to 1,400 frames, over
    // the 512 from which a segment's network offers work to its second thread.
    ASSERT_NO_FATAL_FAILURE(
        ExpectConcurrentAsAlone(SyntheticLine(12, 31, 4), SyntheticLine(14, 32, 5), 3));
}

// One thread starts letter sessions, recognises a writing in each and stops it, while another
// releases the kit whenever it can and initialises it again. A release must never unload the
// plug-in under a stop that is still in it (that was a double free or a crash within a few
// thousand rounds; ThreadSanitizer reports it in every run). The writing gives each stop a usage
// record to hand to the history, which keeps the stop in the plug-in long enough to be raced.
TEST(LocalThreads, ReleaseRacingTheLastSessionStopNeverUnloadsUnderIt) {
    kit_test::SysSession sys("loglevel=0");
    const std::string init = "datapath=" + std::string(QV_SHIPPED_DATA_DIR);
    ASSERT_EQ(vra_hwr_init(init.c_str()), 0);
    constexpr int kRounds = 10000;
    const std::vector<int16_t> writing = kit_test::Polyline({{10, 10}, {20, 40}});
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            uint32_t id = 0;
            const int code = vra_hwr_session_start("capkey=hwr.local.letter", &id);
            // 300: the kit was released just then; a later round finds it initialised again.
            if (code == 300)
                continue;
            if (code != 0) {
                ++unexpected;
                continue;
            }
            HwrRecogResult result{};
            if (vra_hwr_recog(id, writing.data(), static_cast<uint32_t>(writing.size() * 2),
                              "candnum=3", &result) != 0)
                ++unexpected;
            vra_hwr_free_recog_result(&result);
            if (vra_hwr_session_stop(id) != 0)
                ++unexpected;
        }
        done = true;
    });
    int releases = 0;
    while (!done) {
        const int code = vra_hwr_release();
        if (code == 0) {
            ++releases;
            if (vra_hwr_init(init.c_str()) != 0)
                ++unexpected;
        } else if (code != 18) {
            ++unexpected;
        }
    }
    worker.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GT(releases, 0) << "the race was never run";
    EXPECT_EQ(vra_hwr_release(), 0);
}

}  // namespace
