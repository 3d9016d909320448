// The network's second thread: a job it has started is always finished by it, a job it has not
// started is handed back to the caller and never run twice or lost, whatever the timing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SecondThread.h"

using v7::SecondThread;

namespace {

struct Counter {
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    std::thread::id ranOn;
    static void Run(void *context) {
        auto *c = static_cast<Counter *>(context);
        c->ranOn = std::this_thread::get_id();
        c->started = true;
        ++c->runs;
    }
};

TEST(SecondThread, AJobItHasStartedIsFinishedByIt) {
    SecondThread helper;
    ASSERT_TRUE(helper.Start());
    ASSERT_TRUE(helper.Start());  // once
    for (int i = 0; i < 50; ++i) {
        Counter c;
        helper.Offer(&Counter::Run, &c);
        while (!c.started)
            std::this_thread::yield();
        EXPECT_TRUE(helper.Finish());
        EXPECT_EQ(c.runs, 1);
        EXPECT_NE(c.ranOn, std::this_thread::get_id());
    }
}

// Offered and at once finished: either the thread ran it or the caller got it back, and each
// job runs exactly once (here, when it comes back, the caller runs it as the network does).
TEST(SecondThread, EveryJobRunsOnceWhoeverTakesIt) {
    SecondThread helper;
    ASSERT_TRUE(helper.Start());
    int byThread = 0, back = 0;
    for (int i = 0; i < 2000; ++i) {
        Counter c;
        helper.Offer(&Counter::Run, &c);
        if (helper.Finish()) {
            ++byThread;
        } else {
            EXPECT_EQ(c.runs, 0) << i;
            Counter::Run(&c);
            ++back;
        }
        ASSERT_EQ(c.runs, 1) << i;
    }
    EXPECT_EQ(byThread + back, 2000);
}

TEST(SecondThread, EndsWithOrWithoutEverBeingStarted) {
    { SecondThread unused; }
    SecondThread idle;
    ASSERT_TRUE(idle.Start());
    EXPECT_TRUE(idle.started());
}

}  // namespace
