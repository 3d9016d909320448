// The PostgreSQL store: several instances on several machines share the confirmations, the token
// secret and the replay guard. Connections come from a small pool, made as they are needed.
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfirmStore.h"

namespace cloudd {

class PgStore : public ConfirmStore {
  public:
    static constexpr int kMaxConnections = 8;

    ~PgStore() override;
    // Connects, makes the tables (under an advisory lock, as instances may start together) and
    // keeps the connection; null with *error when it cannot.
    static std::unique_ptr<PgStore> Open(const std::string &conninfo, std::string *error);

    std::string Describe() const override { return description_; }
    bool Secret(std::string *secret, std::string *error) override;
    ConfirmOutcome Confirm(const ConfirmationRecord &record, std::string *error) override;
    std::unique_ptr<ReplayGuard> SharedReplayGuard() override;

    // A pooled connection for the length of a scope; null `get()` when none can be had.
    class Connection {
      public:
        Connection(PgStore &store, std::string *error);
        ~Connection();
        PGconn *get() const { return conn_; }
        // The connection failed in a way that may have broken it: closed instead of pooled.
        void MarkBroken() { broken_ = true; }

      private:
        PgStore &store_;
        PGconn *conn_;
        bool broken_ = false;
    };

  private:
    PgStore() = default;
    PGconn *Acquire(std::string *error);
    void Release(PGconn *conn, bool broken);

    std::string conninfo_;
    std::string description_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<PGconn *> idle_;
    int open_ = 0;
};

}  // namespace cloudd
