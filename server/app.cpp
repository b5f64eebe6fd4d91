#include "server/app.hpp"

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

ServerApp::ServerApp(Config config, const Clock& clock, std::FILE* access_log, RulesPool::MakeSources sources)
    : config_(std::move(config)) {
    std::filesystem::path data = config_.data_dir.empty() ? velmora::packaged_data_dir() : std::filesystem::path(config_.data_dir);
    rules_ = std::make_unique<RulesPool>(data, json::object(), sources);
    // The keys an override may name are the packaged ones, known once the data is loaded.
    json economy = read_economy(config_.economy_file, rules_->catalog().packaged_economy());
    if (!economy.empty()) rules_ = std::make_unique<RulesPool>(data, std::move(economy), std::move(sources));
    db_ = Database::open(config_.database);
    migrate(*db_, clock.now());
    service_ = std::make_unique<Service>(config_, *db_, *rules_, clock);
    http_ = std::make_unique<HttpServer>(config_, *service_, access_log);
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
                std::fprintf(stderr, "velmora-server: upkeep failed: %s\n", e.what());
            }
            lock.lock();
        }
    });
    rankings_ = std::thread([this] {
        // Looked at five times per refresh period, so that a board is at most a fifth of a period
        // (plus one rebuild) older than the setting, and one of several processes on one database
        // builds each time.
        const auto every = std::chrono::milliseconds(std::max<std::int64_t>(200, config_.rankings_refresh_seconds * 200));
        std::unique_lock lock(mutex_);
        for (;;) {
            lock.unlock();
            try {
                service_->refresh_rankings();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmora-server: rebuilding the rankings failed: %s\n", e.what());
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
