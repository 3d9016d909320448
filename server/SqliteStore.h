// The SQLite store: one database file in WAL mode, written with full synchronisation, so that a
// confirmation that was answered as stored survives the service being killed and the machine
// losing power. Instances on one machine may open the same file.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "ConfirmStore.h"

namespace cloudd {

class SqliteStore : public ConfirmStore {
  public:
    ~SqliteStore() override;
    // Opens (or makes) the file and its tables; null with *error when it cannot.
    static std::unique_ptr<SqliteStore> Open(const std::string &path, std::string *error);

    std::string Describe() const override { return "sqlite:" + path_; }
    bool Secret(std::string *secret, std::string *error) override;
    ConfirmOutcome Confirm(const ConfirmationRecord &record, std::string *error) override;

  private:
    SqliteStore() = default;
    bool Exec(const char *sql, std::string *error);
    std::string LastError() const;

    std::string path_;
    sqlite3 *db_ = nullptr;
    std::mutex mutex_;  // one connection, used by one thread at a time
};

}  // namespace cloudd
