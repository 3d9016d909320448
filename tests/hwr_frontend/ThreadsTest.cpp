// Sessions driven from several threads at once (run under ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KitFixture.h"

namespace kit_test {
namespace {

// The fixture adds nothing to KitTest; it only groups these tests under one name.
class Threads : public KitTest {};

TEST_F(Threads, ParallelSessionsShareOneLoadedLibrary) {
    // maxsessions=32 leaves room for all eight threads to hold a cloud session at the same time,
    // so no start should fail for lack of a slot.
    ASSERT_EQ(InitKit("datapath=/d", "maxsessions=32,serviceurl=http://127.0.0.1:9,loglevel=3"), 0);
    constexpr int kThreads = 8, kRounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The ink is three (x, y) pairs: one point, a stroke end and a writing end. That is 3
            // × 2 int16 values, the 12 bytes passed to each recognition below.
            const std::vector<int16_t> w = Strokes({{t, t}, {-1, 0}, {-1, -1}});
            for (int round = 0; round < kRounds; ++round) {
                uint32_t id = 0;
                // Odd threads use one cloud key and even threads the other, so sessions of two
                // capabilities run in parallel.
                const char *key = t % 2 ? "capkey=hwr.cloud.letter" : "capkey=hwr.cloud.freewrite";
                if (vra_hwr_session_start(key, &id) != 0) {
                    ++failures;
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    HwrRecogResult r{};
                    // The test plug-in puts its library init count in the third item. "inits:1"
                    // after many concurrent starts shows the library was initialised once and
                    // shared by every session.
                    if (vra_hwr_recog(id, w.data(), 12, "candnum=3", &r) != 0 || r.count != 4 ||
                        std::string(r.items[2].text) != "inits:1") {
                        ++failures;
                    }
                    // The result is freed after every call, including a failed one, so partly
                    // filled results are released too.
                    vra_hwr_free_recog_result(&r);
                }
                if (vra_hwr_session_stop(id) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    // This is read only after every thread has joined, so all increments are counted.
    EXPECT_EQ(failures.load(), 0);
    // Release succeeds only once every session has been stopped, so this also shows that each
    // thread's stops took effect.
    EXPECT_EQ(vra_hwr_release(), 0);
}

TEST_F(Threads, ConcurrentStartsAndStopsKeepTheTableConsistent) {
    ASSERT_EQ(InitKit("datapath=/d", "loglevel=1"), 0);
    // Local keys allow five sessions: some starts fail with 17, none crashes or leaks a slot.
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 30; ++round) {
                uint32_t id = 0;
                // Local keys allow five sessions. With six threads competing, code 17 means the
                // table was full; it is expected and skipped without being counted.
                int code = vra_hwr_session_start("capkey=hwr.local.letter", &id);
                if (code == 17)
                    continue;
                // Local session ids stay below five. A larger id or any other failure code means
                // the table was corrupted.
                if (code != 0 || id >= 5) {
                    ++unexpected;
                    continue;
                }
                if (vra_hwr_session_stop(id) != 0)
                    ++unexpected;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(vra_hwr_release(), 0) << "every slot was freed";
}

// A stop that is still inside the plug-in keeps its session open: a release on another thread
// meanwhile is refused with 18 and unloads nothing, and succeeds once the stop has returned.
TEST_F(Threads, ReleaseDuringAStopInFlightIsRefusedUntilTheStopReturns) {
    ASSERT_EQ(InitKit("datapath=/d"), 0);
    TempDir gates;
    // The plug-in creates GATE.stopping when its stop begins and blocks until the file GATE
    // exists.
    const std::string gate = gates.File("gate");
    uint32_t id = 0;
    ASSERT_EQ(vra_hwr_session_start(
                  ("capkey=hwr.local.letter,tp_stop=pause,tp_gate=" + gate).c_str(), &id),
              0);
    std::atomic<int> stopCode{-100};
    std::thread stopper([&] { stopCode = vra_hwr_session_stop(id); });
    const std::string stopping = gate + ".stopping";
    // This polls for up to 30000 × 1 ms, which is the same 30 seconds the plug-in waits.
    for (int i = 0; i < 30000 && access(stopping.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool began = access(stopping.c_str(), F_OK) == 0;
    // Release is tried only while the stop is known to be inside the plug-in; -1 records that it
    // was not tried.
    const int releaseDuringStop = began ? vra_hwr_release() : -1;
    const bool loadedDuringStop = IsLoaded(PluginDir("wellformed") + "/libvra_hwr_local_recog.so");
    // The id has already left the table, so a second stop is rejected even though the first has
    // not returned.
    const int secondStop = vra_hwr_session_stop(id);
    // The gate opens before the join, so the stopper does not sit out the plug-in's 30-second
    // wait.
    gates.Write("gate", "");
    stopper.join();

    // The assertions come after the join, so an early return never destroys a joinable thread.
    ASSERT_TRUE(began) << "the plug-in stop never began";
    EXPECT_EQ(releaseDuringStop, 18) << "the session is open until its stop returns";
    EXPECT_TRUE(loadedDuringStop);
    EXPECT_EQ(secondStop, 16) << "the id is taken out at once";
    EXPECT_EQ(stopCode.load(), 0);
    EXPECT_EQ(vra_hwr_release(), 0);
    EXPECT_FALSE(IsLoaded(PluginDir("wellformed") + "/libvra_hwr_local_recog.so"));
}

}  // namespace
}  // namespace kit_test
