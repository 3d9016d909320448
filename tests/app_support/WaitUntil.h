// WaitUntil: polls a condition, sleeping between looks (the programs under test need the
// processors), until it holds or the time is up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

// True once `done` holds; false when `seconds` pass first. `done` is asked once a round, so it
// may have effects (reaping a child, handling events).
inline bool WaitUntil(const std::function<bool()> &done, double seconds,
                      std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace qvtest
