// RecordingOpener: the test back-end of Opener. It notes what it was asked to open (from any
// thread) and lets a test wait for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Opener.h"

class RecordingOpener : public Opener {
  public:
    void Open(const std::string &address) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(address);
        m_changed.notify_all();
    }
    void StartWordProcessor() override {
        std::lock_guard lock(m_mutex);
        ++m_wordProcessorStarts;
        m_changed.notify_all();
    }

    std::vector<std::string> Opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    int WordProcessorStarts() const {
        std::lock_guard lock(m_mutex);
        return m_wordProcessorStarts;
    }
    // Waits until `count` addresses have been opened; false when `timeout` passes first.
    bool WaitForOpened(size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_opened.size() >= count; });
    }

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_opened;
    int m_wordProcessorStarts = 0;
};
