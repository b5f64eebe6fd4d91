// One server process put together: the database (migrated on start), the rules engines, the service,
// the HTTP server and the upkeep thread that clears expired sessions and old idempotency keys.
// main() runs one; the tests run several in one process, each on its own port and database.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "server/clock.hpp"
#include "server/config.hpp"
#include "server/database.hpp"
#include "server/http_server.hpp"
#include "server/log_queue.hpp"
#include "server/rules_pool.hpp"
#include "server/service.hpp"

namespace velmora::server {

// The economy overrides file: a JSON record of numbers whose keys are all among `known` (the
// packaged economy values; null accepts any key); throws ConfigError naming the file otherwise.
json read_economy(const std::string& path, const json& known = nullptr);

class ServerApp {
public:
    // Opens and migrates the database and loads the rules; throws on any of them. `sources` gives each
    // rules engine its random sources (the system's; a test passes seeded ones). Access lines go to
    // access_log (null for none), the server's own messages to `errors`; each through a log queue,
    // one for both when they are the same file. The files stay the caller's.
    ServerApp(Config config, const Clock& clock, std::FILE* access_log, RulesPool::MakeSources sources = system_sources,
              std::FILE* errors = stderr);
    ~ServerApp();

    // Starts serving; returns the bound port.
    int start();
    void stop();
    void wait() { http_->wait(); }

    Service& service() { return *service_; }
    Database& database() { return *db_; }
    const Config& config() const { return config_; }
    int port() const { return http_->port(); }
    // The queues every log line goes through (the access log's is null when there is none).
    LogQueue& error_log() { return *errors_; }
    LogQueue* access_log() { return access_; }
    // Waits until every line logged so far is written (for at most a moment).
    void flush_logs();
    // SIGHUP: the access log file opened again (logrotate moved it), its lines going there from
    // the next on; empty, or why it could not be (the old file then stays in use).
    std::string reopen_access_log();

    static constexpr int UPKEEP_SECONDS = 600;
    // How often the gauges of /metrics are counted afresh.
    static constexpr int GAUGE_SECONDS = 10;

private:
    Config config_;
    // Declared first, so that they outlive everything that writes to them.
    std::unique_ptr<LogQueue> errors_, own_access_;
    LogQueue* access_ = nullptr;
    std::unique_ptr<Database> db_;
    std::unique_ptr<RulesPool> rules_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<HttpServer> http_;
    std::thread upkeep_;
    std::thread rankings_;  // rebuilds the rankings board's snapshot when it is due, and counts the gauges
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace velmora::server
