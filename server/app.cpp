#include "server/app.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/install_dirs.hpp"
#include "server/schema.hpp"

namespace velmora::server {

json read_economy(const std::string& path, const json& known) {
    if (path.empty()) return json::object();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConfigError("cannot read the economy file " + path);
    std::stringstream text;
    text << in.rdbuf();
    json values = json::parse(text.str(), nullptr, false);
    if (values.is_discarded()) throw ConfigError("the economy file " + path + " is not JSON");
    if (!values.is_object()) throw ConfigError("the economy file " + path + " must hold one record of economy values");
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A misspelt key would otherwise be ignored silently and the packaged value stay in force.
        if (known.is_object() && !known.contains(it.key())) {
            std::string names;
            for (auto k = known.begin(); k != known.end(); ++k) names += (names.empty() ? "" : ", ") + k.key();
            throw ConfigError("the economy file " + path + ": unknown key \"" + it.key() + "\" (the keys are " + names + ")");
        }
        if (!it.value().is_number())
            throw ConfigError("the economy file " + path + ": \"" + it.key() + "\" must be a number");
    }
    return values;
}

ServerApp::ServerApp(Config config, const Clock& clock, std::FILE* access_log, RulesPool::MakeSources sources, std::FILE* errors)
    : config_(std::move(config)) {
    errors_ = std::make_unique<LogQueue>(errors, config_.log_queue_bytes);
    if (access_log == errors) access_ = errors_.get();
    else if (access_log) access_ = (own_access_ = std::make_unique<LogQueue>(access_log, config_.log_queue_bytes)).get();
    std::filesystem::path data = config_.data_dir.empty() ? velmora::packaged_data_dir() : std::filesystem::path(config_.data_dir);
    rules_ = std::make_unique<RulesPool>(data, json::object(), sources);
    // The keys an override may name are the packaged ones, known once the data is loaded.
    json economy = read_economy(config_.economy_file, rules_->catalog().packaged_economy());
    if (!economy.empty()) rules_ = std::make_unique<RulesPool>(data, std::move(economy), std::move(sources));
    db_ = Database::open(config_.database);
    db_->limit(config_.db_connections);
    migrate(*db_, clock.now());
    service_ = std::make_unique<Service>(config_, *db_, *rules_, clock, errors_.get());
    http_ = std::make_unique<HttpServer>(config_, *service_, access_, *errors_);
}

std::string ServerApp::reopen_access_log() {
    if (!own_access_) return "there is no access log file";
    std::FILE* fresh = std::fopen(config_.access_log.c_str(), "a");
    if (!fresh) return std::strerror(errno);
    // The queue writes what it holds to the old file, closes it and goes on in the new one.
    own_access_->replace(fresh, true);
    return {};
}

void ServerApp::flush_logs() {
    errors_->flush();
    if (access_) access_->flush();
}

ServerApp::~ServerApp() { stop(); }

int ServerApp::start() {
    int port = http_->start();
    upkeep_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (wake_.wait_for(lock, std::chrono::seconds(UPKEEP_SECONDS), [this] { return stopping_; })) return;
            lock.unlock();
            try {
                service_->maintain();
            } catch (const std::exception& e) {
                errors_->write(std::string("velmora-server: upkeep failed: ") + e.what());
            }
            lock.lock();
        }
    });
    rankings_ = std::thread([this] {
        // Looked at five times per refresh period, so that a board is at most a fifth of a period
        // (plus one rebuild) older than the setting, and one of several processes on one database
        // builds each time.
        const auto every = std::chrono::milliseconds(
            std::clamp<std::int64_t>(config_.rankings_refresh_seconds * 200, 200, GAUGE_SECONDS * 1000));
        // The gauges are counted here rather than at each scrape, so that a scrape costs the same
        // however many sessions there are (the first scrape of a process counts them itself).
        auto gauges_due = std::chrono::steady_clock::now() + std::chrono::seconds(GAUGE_SECONDS);
        std::unique_lock lock(mutex_);
        for (;;) {
            lock.unlock();
            try {
                service_->refresh_rankings();
            } catch (const std::exception& e) {
                errors_->write(std::string("velmora-server: rebuilding the rankings failed: ") + e.what());
            }
            if (std::chrono::steady_clock::now() >= gauges_due) {
                gauges_due = std::chrono::steady_clock::now() + std::chrono::seconds(GAUGE_SECONDS);
                try {
                    service_->refresh_gauges();
                } catch (const std::exception& e) {
                    errors_->write(std::string("velmora-server: counting the sessions failed: ") + e.what());
                }
            }
            lock.lock();
            if (wake_.wait_for(lock, every, [this] { return stopping_; })) return;
        }
    });
    return port;
}

void ServerApp::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (upkeep_.joinable()) upkeep_.join();
    if (rankings_.joinable()) rankings_.join();
    if (http_) http_->stop();
}

}  // namespace velmora::server
