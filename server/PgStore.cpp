/*
 * Keeps confirmations, the shared token secret and the replay keys in PostgreSQL, with connections
 * drawn from a pool of at most kMaxConnections. Each operation borrows a Connection for its scope.
 * Acquire hands out an idle connection, or reserves a place and connects outside the lock. Release
 * pools the connection again unless it is marked broken, disconnected or inside a transaction.
 * Open must run first: it creates the tables under an advisory lock inside one transaction, so
 * instances that start together do not race. Statements go through Exec and ExecParams, with at
 * most one binary parameter for bytea values.
 */
#include "PgStore.h"

#include <openssl/rand.h>

#include <atomic>
#include <cstring>

#include "ServiceLog.h"

namespace cloudd {

namespace {

// Sent as one multi-statement string; IF NOT EXISTS lets every instance run it at each start, and
// candidates are deleted along with their confirmation.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS hwr_confirmations ("
    " recognition_id text PRIMARY KEY,"
    " app_key text NOT NULL,"
    " capkey text NOT NULL,"
    " task_config text NOT NULL,"
    " ink bytea NOT NULL,"
    " confirmed_text text NOT NULL,"
    " recognised_at bigint NOT NULL,"
    " confirmed_at bigint NOT NULL);"
    "CREATE TABLE IF NOT EXISTS hwr_candidates ("
    " recognition_id text NOT NULL REFERENCES hwr_confirmations ON DELETE CASCADE,"
    " rank integer NOT NULL,"
    " text text NOT NULL,"
    " offsets text NOT NULL,"
    " PRIMARY KEY (recognition_id, rank));"
    "CREATE TABLE IF NOT EXISTS hwr_service_secret ("
    " id integer PRIMARY KEY CHECK (id = 1),"
    " secret bytea NOT NULL);"
    "CREATE TABLE IF NOT EXISTS hwr_replay_keys ("
    " key text PRIMARY KEY,"
    " expires_at bigint NOT NULL);";

// Any number, the same in every instance: the lock under which the tables are made.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(7215304981)";

// Clears a result when it goes out of scope.
struct Result {
    // PQclear runs on scope exit, so every early return below frees its result.
    PGresult *res;
    ~Result() { PQclear(res); }
    ExecStatusType Status() const { return PQresultStatus(res); }
    bool Ok() const { return Status() == PGRES_COMMAND_OK || Status() == PGRES_TUPLES_OK; }
};

std::string ErrorOf(PGconn *conn) {
    std::string e = PQerrorMessage(conn);
    // Trailing newlines and spaces of the libpq message are trimmed so that it fits inside log
    // lines and error texts.
    while (!e.empty() && (e.back() == '\n' || e.back() == ' '))
        e.pop_back();
    return e;
}

Result Exec(PGconn *conn, const char *sql) {
    return Result{PQexec(conn, sql)};
}

// Text parameters, with an optional binary one at `binaryIndex` (-1 for none).
Result ExecParams(PGconn *conn, const char *sql, const std::vector<std::string> &params,
                  int binaryIndex = -1) {
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    // Text parameters are sent as their bytes, and the one at binaryIndex is sent in binary
    // format, so bytea columns take raw bytes without escaping; parameter types are left for the
    // server to infer, and results come back as text.
    for (size_t i = 0; i < params.size(); ++i) {
        values.push_back(params[i].data());
        lengths.push_back(static_cast<int>(params[i].size()));
        formats.push_back(static_cast<int>(i) == binaryIndex ? 1 : 0);
    }
    return Result{PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0)};
}

// The replay guard kept in the store: one row per request key until its date runs out.
class PgReplayGuard : public ReplayGuard {
  public:
    explicit PgReplayGuard(PgStore &store) : store_(store) {}

    // The upsert inserts a new key or updates one whose expiry is before now; a live key leaves
    // the row untouched, so PQcmdTuples reads "1" for an admission and "0" for a replay. Seen is
    // not overridden, so its default of false sends every request on to Admit.
    Admission Admit(const std::string &key, int64_t expiresAt, int64_t now) override {
        std::string error;
        PgStore::Connection c(store_, &error);
        if (!c.get()) {
            Log(kLogFailure, "replay guard: %s", error.c_str());
            return Admission::kFailed;
        }
        // A row whose time has run out is taken over by the new request.
        Result r = ExecParams(c.get(),
                              "INSERT INTO hwr_replay_keys (key, expires_at) VALUES ($1, $2) "
                              "ON CONFLICT (key) DO UPDATE SET expires_at = EXCLUDED.expires_at "
                              "WHERE hwr_replay_keys.expires_at < $3",
                              {key, std::to_string(expiresAt), std::to_string(now)});
        if (!r.Ok()) {
            Log(kLogFailure, "replay guard: %s", ErrorOf(c.get()).c_str());
            // A failed statement closes this connection instead of pooling it.
            c.MarkBroken();
            return Admission::kFailed;
        }
        const bool admitted = strcmp(PQcmdTuples(r.res), "1") == 0;
        // Every 4096th call that got a result also deletes expired rows; replays count toward the
        // 4096, and a failed sweep is only logged, leaving the admission as decided.
        if ((++admitted_ & 4095) == 0) {
            Result sweep = ExecParams(c.get(), "DELETE FROM hwr_replay_keys WHERE expires_at < $1",
                                      {std::to_string(now)});
            if (!sweep.Ok())
                Log(kLogWarning, "replay guard sweep: %s", ErrorOf(c.get()).c_str());
        }
        return admitted ? Admission::kAdmitted : Admission::kReplayed;
    }

  private:
    PgStore &store_;
    std::atomic<uint64_t> admitted_{0};
};

}  // namespace

// Acquire may block until a connection or a place is free; conn_ is null when connecting fails.
PgStore::Connection::Connection(PgStore &store, std::string *error)
    : store_(store), conn_(store.Acquire(error)) {}

PgStore::Connection::~Connection() {
    // Only a connection that was actually obtained goes back.
    if (conn_)
        store_.Release(conn_, broken_);
}

PgStore::~PgStore() {
    // Only pooled connections are closed here.
    for (PGconn *c : idle_)
        PQfinish(c);
}

PGconn *PgStore::Acquire(std::string *error) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits until a connection is idle or fewer than kMaxConnections exist; idle ones are taken
    // last in, first out.
    available_.wait(lock, [&] { return !idle_.empty() || open_ < kMaxConnections; });
    if (!idle_.empty()) {
        PGconn *c = idle_.back();
        idle_.pop_back();
        return c;
    }
    // The place is reserved before unlocking, so concurrent connects cannot pass the limit while
    // the slow connect runs outside the lock.
    ++open_;
    lock.unlock();
    PGconn *c = PQconnectdb(conninfo_.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        *error = c ? ErrorOf(c) : "out of memory";
        PQfinish(c);
        lock.lock();
        --open_;
        available_.notify_one();
        return nullptr;
    }
    return c;
}

void PgStore::Release(PGconn *conn, bool broken) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection in any transaction state other than idle is closed, so a pooled connection
    // never carries an open or aborted transaction.
    if (broken || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) {
        PQfinish(conn);
        --open_;
    } else {
        idle_.push_back(conn);
    }
    // Either a connection or a place has become free, so one waiter is woken.
    available_.notify_one();
}

std::unique_ptr<PgStore> PgStore::Open(const std::string &conninfo, std::string *error) {
    std::unique_ptr<PgStore> store(new PgStore());
    store->conninfo_ = conninfo;
    // Declared after store, so on a null return the connection goes back to the pool before the
    // store itself is destroyed.
    Connection c(*store, error);
    if (!c.get())
        return nullptr;
    // The host part is empty when libpq reports no host.
    store->description_ = std::string("postgresql:") + PQuser(c.get()) + "@" +
                          (PQhost(c.get()) ? PQhost(c.get()) : "") + ":" + PQport(c.get()) + "/" +
                          PQdb(c.get());
    Result begin = Exec(c.get(), "BEGIN");
    // pg_advisory_xact_lock holds until COMMIT or ROLLBACK, so a second instance waits here until
    // the first has made the tables.
    Result lock = Exec(c.get(), kSchemaLock);
    Result schema = Exec(c.get(), kSchema);
    if (!begin.Ok() || !lock.Ok() || !schema.Ok()) {
        *error = store->description_ + ": " + ErrorOf(c.get());
        // The rollback leaves the connection idle, so it can return to the pool.
        Exec(c.get(), "ROLLBACK");
        return nullptr;
    }
    Result commit = Exec(c.get(), "COMMIT");
    if (!commit.Ok()) {
        *error = store->description_ + ": " + ErrorOf(c.get());
        return nullptr;
    }
    return store;
}

bool PgStore::Secret(std::string *secret, std::string *error) {
    Connection c(*this, error);
    if (!c.get())
        return false;
    // Offers a fresh secret of TokenSigner::kMinSecret random bytes, sent in binary form as
    // parameter 0.
    std::string fresh(TokenSigner::kMinSecret, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(fresh.data()), static_cast<int>(fresh.size()));
    // The first instance's secret wins; the others read it.
    Result insert = ExecParams(c.get(),
                               "INSERT INTO hwr_service_secret (id, secret) VALUES (1, $1) "
                               "ON CONFLICT (id) DO NOTHING",
                               {fresh}, 0);
    // The select reads back whichever secret is stored, the one just offered or an earlier
    // instance's, so every instance ends up with the same secret.
    Result select = Exec(c.get(), "SELECT secret FROM hwr_service_secret WHERE id = 1");
    if (!insert.Ok() || !select.Ok() || PQntuples(select.res) != 1) {
        *error = description_ + ": " + ErrorOf(c.get());
        c.MarkBroken();
        return false;
    }
    size_t length = 0;
    // The value comes back as text-escaped bytea and is decoded here; the decoded buffer is freed
    // with PQfreemem once it has been copied.
    unsigned char *bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char *>(PQgetvalue(select.res, 0, 0)), &length);
    if (!bytes) {
        *error = description_ + ": the secret cannot be read";
        return false;
    }
    secret->assign(reinterpret_cast<char *>(bytes), length);
    PQfreemem(bytes);
    return true;
}

ConfirmOutcome PgStore::Confirm(const ConfirmationRecord &record, std::string *error) {
    Connection c(*this, error);
    if (!c.get())
        return ConfirmOutcome::kFailed;
    const TokenContent &r = record.recognition;
    const std::string id = r.IdText();
    // Every failure rolls back, closes the connection and leaves the store's message in *error.
    auto fail = [&]() {
        *error = description_ + ": " + ErrorOf(c.get());
        Exec(c.get(), "ROLLBACK");
        c.MarkBroken();
        return ConfirmOutcome::kFailed;
    };
    Result begin = Exec(c.get(), "BEGIN");
    if (!begin.Ok())
        return fail();
    // Parameter 4, the ink, goes in binary into the bytea column; ON CONFLICT DO NOTHING makes a
    // second confirmation of the same recognition insert no row.
    Result insert = ExecParams(
        c.get(),
        "INSERT INTO hwr_confirmations (recognition_id, app_key, capkey, task_config, ink, "
        "confirmed_text, recognised_at, confirmed_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
        "ON CONFLICT (recognition_id) DO NOTHING",
        {id, r.appKey, r.capkey, r.taskConfig, r.ink, record.confirmedText,
         std::to_string(r.issuedMs), std::to_string(record.confirmedMs)},
        4);
    if (!insert.Ok())
        return fail();
    // No row inserted means the recognition was confirmed before. The same text gives kRepeated
    // and another text gives kConflict, and in both cases the transaction is rolled back without
    // touching the candidates.
    if (strcmp(PQcmdTuples(insert.res), "1") != 0) {
        Result known = ExecParams(
            c.get(), "SELECT confirmed_text FROM hwr_confirmations WHERE recognition_id = $1",
            {id});
        if (!known.Ok() || PQntuples(known.res) != 1)
            return fail();
        const bool same = record.confirmedText == PQgetvalue(known.res, 0, 0);
        Exec(c.get(), "ROLLBACK");
        return same ? ConfirmOutcome::kRepeated : ConfirmOutcome::kConflict;
    }
    // Candidates are stored in the token's order, rank 0 first, with their values joined into text
    // by JoinValues.
    for (size_t i = 0; i < r.candidates.size(); ++i) {
        Result cand = ExecParams(
            c.get(),
            "INSERT INTO hwr_candidates (recognition_id, rank, text, offsets) "
            "VALUES ($1, $2, $3, $4)",
            {id, std::to_string(i), r.candidates[i].text, JoinValues(r.candidates[i].values)});
        if (!cand.Ok())
            return fail();
    }
    // Only the commit makes the confirmation and its candidates visible, and it makes them visible
    // together.
    Result commit = Exec(c.get(), "COMMIT");
    if (!commit.Ok())
        return fail();
    return ConfirmOutcome::kStored;
}

std::unique_ptr<ReplayGuard> PgStore::SharedReplayGuard() {
    // The guard holds a reference to this store, which must outlive it.
    return std::make_unique<PgReplayGuard>(*this);
}

}  // namespace cloudd
