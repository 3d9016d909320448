// Remembers the requests the service has answered while their request date is still inside the
// accepted window, so that a request sent again (captured and replayed, or sent twice) is not
// taken as new. A key is a digest of everything the request carried.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cloudd {

class ReplayGuard {
  public:
    enum class Admission { kAdmitted, kReplayed, kFailed };

    virtual ~ReplayGuard() = default;
    // True when the key was admitted and has not yet run out (a quick look before the work; the
    // answer of Admit decides).
    virtual bool Seen(const std::string &key, int64_t now) { return false; }
    // Admits the key until `expiresAt` (seconds since 1970); kReplayed when it was admitted
    // before and has not run out; kFailed when the guard cannot tell.
    virtual Admission Admit(const std::string &key, int64_t expiresAt, int64_t now) = 0;
};

// The guard of one instance, in memory. Several instances behind one address share a guard only
// through a shared store (PostgreSQL); with the SQLite store each remembers its own requests.
class MemoryReplayGuard : public ReplayGuard {
  public:
    // More live keys than this refuse further requests (kFailed) until some run out.
    explicit MemoryReplayGuard(size_t maxKeys = 4u << 20) : maxKeys_(maxKeys) {}

    bool Seen(const std::string &key, int64_t now) override;
    Admission Admit(const std::string &key, int64_t expiresAt, int64_t now) override;
    size_t Size() const;

  private:
    void Sweep(int64_t now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, int64_t> keys_;  // key -> expiry
    size_t maxKeys_;
    size_t sweepAt_ = 1024;
};

}  // namespace cloudd
