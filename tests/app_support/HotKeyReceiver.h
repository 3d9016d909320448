// HotKeyReceiver: a window that notes every WM_HOTKEY it receives, with the time it arrived; it
// stands in for the main dialog where hot keys are posted.
#pragma once

#include <chrono>
#include <vector>

#include "platform/window/CDialog.h"

namespace qvtest {

class HotKeyReceiver : public CDialog {
  public:
    struct Key {
        WPARAM id;
        LPARAM lParam;
        std::chrono::steady_clock::time_point at;
    };

    explicit HotKeyReceiver(int resourceId = 1) : CDialog(resourceId) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HOTKEY)
            keys.push_back({wParam, lParam, std::chrono::steady_clock::now()});
        return 0;
    }

    // The (id, lParam) pairs received, in order.
    std::vector<std::pair<WPARAM, LPARAM>> Received() const {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const Key &key : keys)
            out.emplace_back(key.id, key.lParam);
        return out;
    }

    std::vector<Key> keys;
};

}  // namespace qvtest
