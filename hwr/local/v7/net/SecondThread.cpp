/*
 * Hands one job at a time to a worker thread under one mutex and two condition variables. `state_`
 * moves from kIdle to kOffered in `Offer`, to kTaken when `Loop` picks up the job, to kDone after
 * the job runs, and back to kIdle in `Finish`. `Finish` can also move kOffered straight back to
 * kIdle, which reclaims the job.
 */
#include "SecondThread.h"

#include <system_error>

namespace v7 {

SecondThread::~SecondThread() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so `Loop`'s wait sees it; a running job finishes before the loop
        // checks `stop_`.
        stop_ = true;
    }
    offered_.notify_one();
    thread_.join();
}

bool SecondThread::Start() {
    if (thread_.joinable())
        return true;
    try {
        thread_ = std::thread(&SecondThread::Loop, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void SecondThread::Offer(Job job, void *context) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        context_ = context;
        state_ = State::kOffered;
    }
    offered_.notify_one();
}

bool SecondThread::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // `Loop` has not taken the job yet; resetting to kIdle under the lock means it never will.
    if (state_ == State::kOffered) {
        state_ = State::kIdle;
        return false;
    }
    done_.wait(lock, [this] { return state_ == State::kDone; });
    state_ = State::kIdle;
    return true;
}

void SecondThread::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        offered_.wait(lock, [this] { return stop_ || state_ == State::kOffered; });
        if (stop_)
            return;
        state_ = State::kTaken;
        const Job job = job_;
        void *context = context_;
        lock.unlock();
        job(context);
        lock.lock();
        state_ = State::kDone;
        done_.notify_one();
    }
}

}  // namespace v7
