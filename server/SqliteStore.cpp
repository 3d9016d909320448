/*
 * Keeps confirmed recognitions and the shared token secret on one SQLite connection. Open makes
 * the tables and sets WAL, full sync and foreign keys. Secret reads or creates the single secret
 * row, and Confirm stores a recognition with its ranked candidates. Both take the mutex for the
 * whole call and run inside BEGIN IMMEDIATE, so each check and its insert happen under the
 * database's write lock. Another instance on the same file cannot slip between them.
 */
#include "SqliteStore.h"

#include <openssl/rand.h>

#include <memory>

namespace cloudd {

namespace {

// CHECK (id = 1) allows one secret row at most; the cascade from hwr_candidates only works with
// foreign_keys on, which Open sets before running this schema.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS hwr_confirmations ("
    " recognition_id TEXT PRIMARY KEY,"
    " app_key TEXT NOT NULL,"
    " capkey TEXT NOT NULL,"
    " task_config TEXT NOT NULL,"
    " ink BLOB NOT NULL,"
    " confirmed_text TEXT NOT NULL,"
    " recognised_at INTEGER NOT NULL,"  // ms since 1970, UTC
    " confirmed_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS hwr_candidates ("
    " recognition_id TEXT NOT NULL REFERENCES hwr_confirmations(recognition_id) ON DELETE CASCADE,"
    " rank INTEGER NOT NULL,"  // 0 is the best
    " text TEXT NOT NULL,"
    " offsets TEXT NOT NULL,"
    " PRIMARY KEY (recognition_id, rank));"
    "CREATE TABLE IF NOT EXISTS hwr_service_secret ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " secret BLOB NOT NULL);";

// Finalises a statement when it goes out of scope.
struct Statement {
    // sqlite3_finalize does nothing on null, so the guard also covers a statement whose prepare
    // failed.
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

SqliteStore::~SqliteStore() {
    // sqlite3_close_v2 accepts a null handle, which is the case when opening could not allocate
    // one.
    sqlite3_close_v2(db_);
}

// db_ stays null only when sqlite3_open_v2 could not allocate a handle, hence the fixed message.
std::string SqliteStore::LastError() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

bool SqliteStore::Exec(const char *sql, std::string *error) {
    char *message = nullptr;
    // sqlite3_exec's own message is preferred to the connection's and is freed once copied into
    // *error.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = path_ + ": " + (message ? message : LastError());
    sqlite3_free(message);
    return false;
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string &path, std::string *error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;
    // NOMUTEX turns off SQLite's locking for this connection; mutex_ takes its place.
    if (sqlite3_open_v2(path.c_str(), &store->db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = path + ": " + store->LastError();
        return nullptr;
    }
    // Another instance on the same file may hold the write lock for a moment.
    sqlite3_busy_timeout(store->db_, 10000);
    // A failure here returns null, and the unique_ptr's destructor then closes the connection; the
    // busy timeout lets a call wait up to 10000 ms for another instance's write lock.
    if (!store->Exec("PRAGMA journal_mode=WAL;", error) ||
        !store->Exec("PRAGMA synchronous=FULL;", error) ||
        !store->Exec("PRAGMA foreign_keys=ON;", error) || !store->Exec(kSchema, error))
        return nullptr;
    return store;
}

bool SqliteStore::Secret(std::string *secret, std::string *error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the write lock at once means two instances starting together cannot both find no
    // secret and both insert; the second waits, then reads the first one's row.
    if (!Exec("BEGIN IMMEDIATE;", error))
        return false;
    std::string found;
    {
        Statement s;
        if (sqlite3_prepare_v2(db_, "SELECT secret FROM hwr_service_secret WHERE id = 1", -1,
                               &s.stmt, nullptr) != SQLITE_OK) {
            *error = path_ + ": " + LastError();
            Exec("ROLLBACK;", error);
            return false;
        }
        if (sqlite3_step(s.stmt) == SQLITE_ROW) {
            const void *blob = sqlite3_column_blob(s.stmt, 0);
            found.assign(static_cast<const char *>(blob),
                         static_cast<size_t>(sqlite3_column_bytes(s.stmt, 0)));
        }
    }
    // No row yet: a new 32-byte secret is drawn, the shortest TokenSigner accepts, and stored in
    // the same transaction.
    if (found.empty()) {
        found.resize(TokenSigner::kMinSecret);
        RAND_bytes(reinterpret_cast<unsigned char *>(found.data()), static_cast<int>(found.size()));
        Statement s;
        if (sqlite3_prepare_v2(db_, "INSERT INTO hwr_service_secret (id, secret) VALUES (1, ?)", -1,
                               &s.stmt, nullptr) != SQLITE_OK ||
            sqlite3_bind_blob(s.stmt, 1, found.data(), static_cast<int>(found.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK ||
            sqlite3_step(s.stmt) != SQLITE_DONE) {
            *error = path_ + ": " + LastError();
            // The rollback's own error goes to a throwaway string so it does not replace the
            // message of the failed insert.
            std::string ignored;
            Exec("ROLLBACK;", &ignored);
            return false;
        }
    }
    if (!Exec("COMMIT;", error))
        return false;
    *secret = found;
    return true;
}

ConfirmOutcome SqliteStore::Confirm(const ConfirmationRecord &record, std::string *error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const TokenContent &r = record.recognition;
    const std::string id = r.IdText();
    // The message is read from the connection before ROLLBACK, so it describes the statement that
    // failed.
    auto fail = [&]() {
        *error = path_ + ": " + LastError();
        std::string ignored;
        Exec("ROLLBACK;", &ignored);
        return ConfirmOutcome::kFailed;
    };
    if (!Exec("BEGIN IMMEDIATE;", error))
        return ConfirmOutcome::kFailed;
    {
        Statement s;
        if (sqlite3_prepare_v2(db_,
                               "SELECT confirmed_text FROM hwr_confirmations "
                               "WHERE recognition_id = ?",
                               -1, &s.stmt, nullptr) != SQLITE_OK ||
            sqlite3_bind_text(s.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK)
            return fail();
        const int rc = sqlite3_step(s.stmt);
        // A recognition already confirmed writes nothing. The same text again gives kRepeated, so
        // a retried confirmation succeeds; another text gives kConflict. Confirming "cat" twice
        // answers kRepeated both times, and then "cot" answers kConflict.
        if (rc == SQLITE_ROW) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0));
            const bool same = text && record.confirmedText == text;
            std::string ignored;
            Exec("ROLLBACK;", &ignored);
            return same ? ConfirmOutcome::kRepeated : ConfirmOutcome::kConflict;
        }
        if (rc != SQLITE_DONE)
            return fail();
    }
    {
        Statement s;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO hwr_confirmations (recognition_id, app_key, capkey, "
                               "task_config, ink, confirmed_text, recognised_at, confirmed_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                               -1, &s.stmt, nullptr) != SQLITE_OK)
            return fail();
        // Texts go in with their sizes, so an embedded NUL does not cut them, and SQLITE_TRANSIENT
        // makes SQLite copy each value.
        sqlite3_bind_text(s.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 2, r.appKey.data(), static_cast<int>(r.appKey.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 3, r.capkey.data(), static_cast<int>(r.capkey.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 4, r.taskConfig.data(), static_cast<int>(r.taskConfig.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_blob(s.stmt, 5, r.ink.data(), static_cast<int>(r.ink.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(s.stmt, 6, record.confirmedText.data(),
                          static_cast<int>(record.confirmedText.size()), SQLITE_TRANSIENT);
        // recognised_at is the token's time of issue; confirmed_at is the caller's time of
        // confirmation.
        sqlite3_bind_int64(s.stmt, 7, r.issuedMs);
        sqlite3_bind_int64(s.stmt, 8, record.confirmedMs);
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            return fail();
    }
    {
        Statement s;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO hwr_candidates (recognition_id, rank, text, offsets) "
                               "VALUES (?, ?, ?, ?)",
                               -1, &s.stmt, nullptr) != SQLITE_OK)
            return fail();
        // One prepared statement serves every candidate: reset clears the previous step before
        // rebinding, and the rank is the candidate's position, 0 being the best.
        for (size_t i = 0; i < r.candidates.size(); ++i) {
            const std::string offsets = JoinValues(r.candidates[i].values);
            sqlite3_reset(s.stmt);
            sqlite3_bind_text(s.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s.stmt, 2, static_cast<int>(i));
            sqlite3_bind_text(s.stmt, 3, r.candidates[i].text.data(),
                              static_cast<int>(r.candidates[i].text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s.stmt, 4, offsets.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s.stmt) != SQLITE_DONE)
                return fail();
        }
    }
    // A failed COMMIT is rolled back so the connection does not carry an open transaction into the
    // next call.
    if (!Exec("COMMIT;", error)) {
        std::string ignored;
        Exec("ROLLBACK;", &ignored);
        return ConfirmOutcome::kFailed;
    }
    return ConfirmOutcome::kStored;
}

}  // namespace cloudd
