// The connection pool, the transaction retry and the typed reading of result cells.
#include "server/database.hpp"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace velmora::server {

namespace {

std::int64_t parse_int(const std::string& s) {
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str()) throw StorageError("not an integer: " + s);
    return v;
}

}  // namespace

bool Result::is_null(std::size_t r, std::size_t c) const {
    return std::holds_alternative<std::nullptr_t>(rows.at(r).at(c));
}

std::int64_t Result::int64(std::size_t r, std::size_t c) const {
    const Value& v = rows.at(r).at(c);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) return parse_int(*s);
    return 0;
}

double Result::real(std::size_t r, std::size_t c) const {
    const Value& v = rows.at(r).at(c);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string Result::text(std::size_t r, std::size_t c) const {
    const Value& v = rows.at(r).at(c);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
    return "";
}

std::string Result::blob(std::size_t r, std::size_t c) const {
    const Value& v = rows.at(r).at(c);
    if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return "";
}

void Connection::each(const std::string& sql, const std::vector<Value>& params, const std::function<void(const Result&)>& f) {
    Result all = query(sql, params);
    Result one;
    one.rows.resize(1);
    for (auto& row : all.rows) {
        one.rows[0] = std::move(row);
        f(one);
    }
}

Database::Database(Dialect dialect, Factory factory) : dialect_(dialect), factory_(std::move(factory)) {}

Database::~Database() = default;

Database::Lease::~Lease() {
    if (db_ && c_) db_->give_back(std::move(c_));
}

void Database::limit(int connections) {
    std::lock_guard lock(mutex_);
    limit_ = connections;
}

Database::Lease Database::acquire() {
    {
        std::unique_lock lock(mutex_);
        const auto free = [this] { return !idle_.empty() || limit_ <= 0 || lent_ < limit_; };
        if (!returned_.wait_for(lock, std::chrono::seconds(WAIT_SECONDS), free))
            throw BusyError("no database connection came free within " + std::to_string(WAIT_SECONDS) + " s");
        ++lent_;
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(c));
        }
    }
    try {
        return Lease(this, factory_());
    } catch (...) {
        std::lock_guard lock(mutex_);
        --lent_;
        returned_.notify_one();
        throw;
    }
}

void Database::give_back(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        --lent_;
        if (c->healthy()) idle_.push_back(std::move(c));
    }
    returned_.notify_one();
}

void Database::adopt(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
}

void Database::back_off(int attempt) {
    // Jitter keeps two transactions that deadlocked each other from colliding again in step.
    thread_local std::minstd_rand gen(std::random_device{}());
    int ceiling = 2 << attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + static_cast<int>(gen() % ceiling)));
}

std::unique_ptr<Database> Database::open(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        if (path.rfind("//", 0) == 0) path = path.substr(2);
        if (path.empty()) path = "velmora.db";
        if (path == ":memory:")
            throw StorageError("sqlite::memory: cannot be shared by the server's connections; give a file path");
        auto writer = std::make_shared<std::mutex>();
        // One connection up front, so that a database that cannot be opened stops the start.
        auto first = open_sqlite(path, writer.get());
        auto db = std::make_unique<Database>(Dialect::sqlite, [path, writer] { return open_sqlite(path, writer.get()); });
        db->adopt(std::move(first));
        db->keep(start_sqlite_checkpointer(path));
        return db;
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        auto first = open_postgres(url);
        auto db = std::make_unique<Database>(Dialect::postgres, [url] { return open_postgres(url); });
        db->adopt(std::move(first));
        return db;
    }
    throw StorageError("unknown database URL (expected sqlite:PATH or postgresql://...): " + redact(url));
}

std::string Database::redact(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    auto at = url.find('@', scheme + 3);
    auto slash = url.find('/', scheme + 3);
    std::string out = url;
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        auto colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) out = url.substr(0, colon + 1) + "***" + url.substr(at);
    }
    // A password may also come as a query parameter.
    auto pw = out.find("password=");
    if (pw != std::string::npos) {
        auto end = out.find('&', pw);
        out = out.substr(0, pw + 9) + "***" + (end == std::string::npos ? "" : out.substr(end));
    }
    return out;
}

}  // namespace velmora::server
