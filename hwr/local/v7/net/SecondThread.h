// A thread that runs one job at a time beside the calling thread, for work the caller has split
// in two: Offer hands the thread one half and returns at once, the caller does the other half,
// and Finish then either takes the offered half back, when the thread has not started it yet
// (the caller runs it itself), or waits until the thread is done with it. On a machine whose
// cores are all busy the thread may not get a core for a while; the caller never waits for it
// to start, so a split costs nothing but the hand-over.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace v7 {

class SecondThread {
  public:
    using Job = void (*)(void *context);

    SecondThread() = default;
    SecondThread(const SecondThread &) = delete;
    SecondThread &operator=(const SecondThread &) = delete;
    // Ends the thread (after the job it is running, if any) and joins it.
    ~SecondThread();

    // Starts the thread, once; false when it cannot be started (then Offer must not be used).
    bool Start();
    bool started() const { return thread_.joinable(); }

    // Offers a job; at most one at a time, each followed by Finish.
    void Offer(Job job, void *context);
    // True when the thread ran the job (it has returned); false when the caller took it back
    // before the thread started it: the job has not run, and the caller runs it.
    bool Finish();

  private:
    enum class State { kIdle, kOffered, kTaken, kDone };
    void Loop();

    std::mutex mutex_;
    std::condition_variable offered_;
    std::condition_variable done_;
    State state_ = State::kIdle;
    bool stop_ = false;
    Job job_ = nullptr;
    void *context_ = nullptr;
    std::thread thread_;
};

}  // namespace v7
