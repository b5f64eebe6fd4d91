// The storage layer's one interface over SQLite and PostgreSQL: connections that run prepared
// statements with bound parameters, a pool of them, and transactions that retry where the database
// asks for it. The business logic above it is written once, in the dialect-neutral SQL both accept.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace velmora::server {

// Raw bytes, bound and read as BLOB / BYTEA rather than as text.
struct Blob {
    std::string bytes;
};

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// Any storage failure; the request it happened in is answered as a server fault.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The database is held by someone else for longer than the busy time-out (SQLite) or refused the
// connection: the request may be repeated later.
class BusyError : public StorageError {
public:
    using StorageError::StorageError;
};
// A deadlock or serialisation failure: the whole transaction is run again.
class RetryableError : public StorageError {
public:
    using StorageError::StorageError;
};
// A unique or foreign-key constraint refused the statement.
class ConstraintError : public StorageError {
public:
    using StorageError::StorageError;
};

enum class Dialect { sqlite, postgres };

// The rows of one statement; cells are read by row and column with the conversion the caller names.
class Result {
public:
    std::vector<std::vector<Value>> rows;

    bool empty() const { return rows.empty(); }
    std::size_t size() const { return rows.size(); }
    bool is_null(std::size_t r, std::size_t c) const;
    std::int64_t int64(std::size_t r, std::size_t c) const;
    double real(std::size_t r, std::size_t c) const;
    std::string text(std::size_t r, std::size_t c) const;
    std::string blob(std::size_t r, std::size_t c) const;
};

enum class TxKind { read, write };

// One session with the database, used by one thread at a time. Statements are written with the
// placeholders $1, $2, ... and prepared once per connection.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    virtual Result query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    // The rows of a statement handed to f one at a time, each as a Result of one row, for scans too
    // large to hold at once. f must not use this connection.
    virtual void each(const std::string& sql, const std::vector<Value>& params, const std::function<void(const Result&)>& f);
    // Several statements without parameters (schema migrations only).
    virtual void script(const std::string& sql) = 0;
    virtual void begin(TxKind kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // False once the link to the server broke; the pool then drops the connection.
    virtual bool healthy() const { return true; }

    // " FOR UPDATE" where rows must be locked explicitly; SQLite's write transaction already
    // excludes every other writer.
    std::string for_update() const { return dialect() == Dialect::postgres ? " FOR UPDATE" : ""; }
};

// A pool of connections to one database, given by its URL: "sqlite:PATH" or "postgresql://...".
class Database {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;
    Database(Dialect dialect, Factory factory);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static std::unique_ptr<Database> open(const std::string& url);
    // The URL with any password replaced by "***", for logs and start-up lines.
    static std::string redact(const std::string& url);

    Dialect dialect() const { return dialect_; }

    // Exclusive use of one connection until the lease ends.
    class Lease {
    public:
        Lease(Database* db, std::unique_ptr<Connection> c) : db_(db), c_(std::move(c)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = default;
        ~Lease();
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Database* db_;
        std::unique_ptr<Connection> c_;
    };
    // Waits for a connection when `limit` of them are in use; throws BusyError when none came free
    // within WAIT_SECONDS (a database that stopped answering), which the request answers with 503.
    Lease acquire();
    // Connections at most, open or lent (0: no limit). A pool sized apart from the worker threads
    // keeps several processes within the database's own limit: requests queue here instead.
    void limit(int connections);
    static constexpr int WAIT_SECONDS = 10;

    // Runs f(connection) inside one transaction and commits; on a deadlock or serialisation
    // failure the whole of f runs again (so f must not have effects outside the database).
    template <class F>
    auto transact(TxKind kind, F&& f) -> std::invoke_result_t<F&, Connection&> {
        using R = std::invoke_result_t<F&, Connection&>;
        for (int attempt = 1;; ++attempt) {
            Lease lease = acquire();
            Connection& c = *lease;
            c.begin(kind);
            try {
                if constexpr (std::is_void_v<R>) {
                    f(c);
                    c.commit();
                    return;
                } else {
                    R r = f(c);
                    c.commit();
                    return r;
                }
            } catch (const RetryableError&) {
                c.rollback();
                if (attempt >= max_attempts) throw;
                back_off(attempt);
            } catch (...) {
                c.rollback();
                throw;
            }
        }
    }

    static constexpr int max_attempts = 6;

    // Something that must live exactly as long as the database (the SQLite checkpointer).
    void keep(std::shared_ptr<void> companion) { companion_ = std::move(companion); }

private:
    static void back_off(int attempt);
    void give_back(std::unique_ptr<Connection> c);
    // A connection opened outside acquire() joins the idle ones.
    void adopt(std::unique_ptr<Connection> c);

    Dialect dialect_;
    Factory factory_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int limit_ = 0;
    int lent_ = 0;  // connections out on leases, and being opened for one
    std::shared_ptr<void> companion_;  // stopped first: declared last
};

// The two back ends; `writer` serialises this process's SQLite write transactions so that they
// queue on a mutex instead of polling SQLite's busy handler.
std::unique_ptr<Connection> open_sqlite(const std::string& path, std::mutex* writer);
// Copies committed pages from SQLite's write-ahead log into the database file on a thread of its
// own, so that the fsyncs of a checkpoint are not paid inside some request's write transaction.
std::shared_ptr<void> start_sqlite_checkpointer(const std::string& path);
std::unique_ptr<Connection> open_postgres(const std::string& url);

}  // namespace velmora::server
