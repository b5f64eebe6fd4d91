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
#include "server/rules_pool.hpp"
#include "server/service.hpp"

namespace velmora::server {

// The economy overrides file: a JSON record of numbers whose keys are all among `known` (the
// packaged economy values; null accepts any key); throws ConfigError naming the file otherwise.
json read_economy(const std::string& path, const json& known = nullptr);

class ServerApp {
public:
    // Opens and migrates the database and loads the rules; throws on any of them. `sources` gives each
    // rules engine its random sources (the system's; a test passes seeded ones).
    ServerApp(Config config, const Clock& clock, std::FILE* access_log,
              RulesPool::MakeSources sources = system_sources);
    ~ServerApp();

    // Starts serving; returns the bound port.
    int start();
    void stop();
    void wait() { http_->wait(); }

    Service& service() { return *service_; }
    Database& database() { return *db_; }
    const Config& config() const { return config_; }
    int port() const { return http_->port(); }
    // SIGHUP: the access log file opened again (logrotate moved it); empty, or why it could not be.
    std::string reopen_access_log() { return http_->reopen_access_log(config_.access_log); }

    static constexpr int UPKEEP_SECONDS = 600;

private:
    Config config_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<RulesPool> rules_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<HttpServer> http_;
    std::thread upkeep_;
    std::thread rankings_;  // rebuilds the rankings board's snapshot when it is due
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace velmora::server
