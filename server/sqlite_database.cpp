// The SQLite back end: WAL mode so that readers never wait for the writer, a busy time-out for
// writers of other processes, and prepared statements cached per connection.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/database.hpp"

namespace velmora::server {

namespace {

// Statements are written with $1..$n; SQLite reads "$1" as a named parameter whose index follows
// the order of first appearance, so they become ?1..?n, which bind by the number itself.
std::string numbered_placeholders(const std::string& sql) {
    std::string out;
    out.reserve(sql.size());
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char ch = sql[i];
        if (ch == '\'') quoted = !quoted;
        if (!quoted && ch == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out += '?';
            continue;
        }
        out += ch;
    }
    return out;
}

// Log pages after which a commit checkpoints by itself (about 80 MB): reached only when the
// checkpointer thread cannot keep up or has stopped.
constexpr int SAFETY_CHECKPOINT_PAGES = 20000;
// Log pages after which the checkpointer empties the log once it is wholly copied (about 64 MB):
// emptying waits for the writers, so it is done seldom (emptying at 16 MB nearly tripled the p99).
constexpr int RESTART_PAGES = 16384;

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, std::mutex* writer) : writer_(writer) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open SQLite database " + path + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        // SQLite falls back to reading only when the file cannot be written just now; such a
        // connection serves its one lease and is then replaced, so it never outlives the fault.
        broken_ = sqlite3_db_readonly(db_, "main") == 1;
        sqlite3_busy_timeout(db_, 5000);
        // NORMAL is durable across a crash of the process and keeps the database consistent across
        // a power cut; FULL would add an fsync to every commit.
        // Checkpoints are the checkpointer thread's work (start_sqlite_checkpointer); a commit runs one
        // itself only when the log has grown far beyond what that thread leaves, as a safety net.
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-16384; "
               "PRAGMA wal_autocheckpoint=" + std::to_string(SAFETY_CHECKPOINT_PAGES) + ";");
    }

    ~SqliteConnection() override {
        if (locked_) writer_->unlock();
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::sqlite; }

    Result query(const std::string& sql, const std::vector<Value>& params) override {
        sqlite3_stmt* stmt = prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
        Result result;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc, sql);
            int n = sqlite3_column_count(stmt);
            std::vector<Value> row;
            row.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) row.push_back(column(stmt, c));
            result.rows.push_back(std::move(row));
        }
        return result;
    }

    void each(const std::string& sql, const std::vector<Value>& params, const std::function<void(const Result&)>& f) override {
        sqlite3_stmt* stmt = prepare(sql);
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
        Result one;
        one.rows.resize(1);
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc, sql);
            int n = sqlite3_column_count(stmt);
            auto& row = one.rows[0];
            row.clear();
            for (int c = 0; c < n; ++c) row.push_back(column(stmt, c));
            f(one);
        }
    }

    void script(const std::string& sql) override {
        char* error = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string why = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw_for(rc, why);
        }
    }

    void begin(TxKind kind) override {
        if (kind == TxKind::write) {
            writer_->lock();
            locked_ = true;
            try {
                script("BEGIN IMMEDIATE");
            } catch (...) {
                locked_ = false;
                writer_->unlock();
                throw;
            }
        } else {
            script("BEGIN");
        }
    }

    void commit() override {
        script("COMMIT");
        release();
    }

    void rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        release();
    }
    bool healthy() const override { return !broken_; }

private:
    void release() {
        if (locked_) {
            locked_ = false;
            writer_->unlock();
        }
    }

    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        std::string text = numbered_placeholders(sql);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc, sql);
        statements_.emplace(sql, stmt);
        return stmt;
    }

    void bind(sqlite3_stmt* stmt, int index, const Value& v) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(stmt, index);
        else if (auto* i = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt, index, *i);
        else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt, index, *d);
        else if (auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        else if (auto* b = std::get_if<Blob>(&v))
            rc = sqlite3_bind_blob64(stmt, index, b->bytes.data(), b->bytes.size(), SQLITE_STATIC);
        if (rc != SQLITE_OK) fail(rc, "bind");
    }

    static Value column(sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt, c)};
            case SQLITE_FLOAT: return sqlite3_column_double(stmt, c);
            case SQLITE_TEXT: {
                auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            }
            case SQLITE_BLOB: {
                auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                return Blob{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))};
            }
            default: return nullptr;
        }
    }

    // A connection that met an I/O fault (a disk that turned read-only, a full one) may keep failing
    // after the fault is gone: the pool replaces it rather than lend it again.
    [[noreturn]] void fail(int rc, const std::string& what) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_READONLY || primary == SQLITE_FULL || primary == SQLITE_CORRUPT ||
            primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB)
            broken_ = true;
        throw_for(rc, std::string(sqlite3_errmsg(db_)) + " (" + what + ")");
    }

    [[noreturn]] static void throw_for(int rc, const std::string& why) {
        switch (rc & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED: throw BusyError("SQLite is busy: " + why);
            case SQLITE_CONSTRAINT: throw ConstraintError(why);
            default: throw StorageError("SQLite: " + why);
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex* writer_;
    bool locked_ = false;
    bool broken_ = false;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// A passive checkpoint every quarter second, on a connection of its own. Passive checkpoints never
// wait for or block readers and writers; the log restarts from its beginning once a checkpoint has
// copied all of it and the next writer begins, so it stays small.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StorageError("cannot open SQLite database " + path + " for checkpoints: " + why);
        }
        sqlite3_busy_timeout(db_, 1000);
        // A connection finds out that the database is in WAL mode only by reading it; until then a
        // checkpoint call does nothing.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        // A last full copy, so that a stopped server leaves a short log behind.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db_);
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
            lock.unlock();
            // SQLITE_BUSY only means another process's checkpoint is running; the next round retries.
            int log = 0, copied = 0;
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
            // Under a steady stream of writes the log is never wholly copied at the moment a writer
            // begins, so it would only grow; once it is large and copied, a restart (which waits for
            // the readers of its end, a moment) empties it and sends the next writer back to its start.
            if (log >= RESTART_PAGES && copied == log)
                sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path, std::mutex* writer) {
    return std::make_unique<SqliteConnection>(path, writer);
}

std::shared_ptr<void> start_sqlite_checkpointer(const std::string& path) { return std::make_shared<Checkpointer>(path); }

}  // namespace velmora::server
