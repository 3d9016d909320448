/*
 * Keeps request keys with their expiry in one map under a mutex. Admit gives the binding answer
 * and sweeps out expired keys in batches.
 */
#include "ReplayGuard.h"

#include <algorithm>

namespace cloudd {

bool MemoryReplayGuard::Seen(const std::string &key, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(key);
    // A key whose expiry equals now still counts as live.
    return it != keys_.end() && it->second >= now;
}

ReplayGuard::Admission MemoryReplayGuard::Admit(const std::string &key, int64_t expiresAt,
                                                int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(key);
    if (it != keys_.end()) {
        if (it->second >= now)
            return Admission::kReplayed;
        // An expired key is reused in place, so the map does not grow.
        it->second = expiresAt;
        return Admission::kAdmitted;
    }
    // Expired keys are dropped when the map has doubled since the last sweep, so the work is
    // spread over the admissions.
    if (keys_.size() >= sweepAt_ || keys_.size() >= maxKeys_)
        Sweep(now);
    if (keys_.size() >= maxKeys_)
        return Admission::kFailed;
    keys_.emplace(key, expiresAt);
    return Admission::kAdmitted;
}

void MemoryReplayGuard::Sweep(int64_t now) {
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->second < now)
            it = keys_.erase(it);
        else
            ++it;
    }
    // The next sweep comes when the map doubles: 3000 keys left gives 6000, and the threshold is
    // never below 1024.
    sweepAt_ = std::max<size_t>(1024, keys_.size() * 2);
}

size_t MemoryReplayGuard::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_.size();
}

}  // namespace cloudd
