#include "server_fixture.hpp"

#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/rules/random.hpp"
#include "game/rules_host/rules_host.hpp"

namespace velmora::server::testing {

namespace {

std::atomic<int> counter{0};

std::string unique_name() {
    return "velmora_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + random_hex(*system_crypto(), 4);
}

}  // namespace

std::string postgres_url() {
    const char* v = std::getenv("VELMORA_TEST_POSTGRES");
    return v ? v : "";
}

std::string new_key() { return random_hex(*system_crypto(), 16); }

std::string backend_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

void ServerTest::SetUp() {
    if (GetParam() == "postgres" && postgres_url().empty())
        GTEST_SKIP() << "set VELMORA_TEST_POSTGRES to a PostgreSQL URL (scripts/pg-test-cluster) to run this";
    server = std::make_unique<TestServer>(GetParam(), [this](Config& c) { tweak(c); });
}

TestServer::TestServer(const std::string& backend, const std::function<void(Config&)>& tweak,
                       RulesPool::MakeSources sources)
    : clock_(std::make_shared<ManualClock>(START)), sources_(std::move(sources)) {
    std::string name = unique_name();
    Config config;
    if (backend == "postgres") {
        admin_url_ = postgres_url();
        schema_ = name;
        auto admin = open_postgres(admin_url_);
        admin->script("CREATE SCHEMA " + schema_);
        // Each test sees only its own schema, so tests can run side by side on one cluster.
        url_ = admin_url_ + (admin_url_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    } else {
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir_);
        url_ = "sqlite:" + (dir_ / "velmora.db").string();
    }
    config.database = url_;
    config.port = 0;
    config.data_dir = VELMORA_SOURCE_DIR "/data";
    config.threads = 16;
    if (tweak) tweak(config);
    boot(config);
}

TestServer::TestServer(const TestServer& other, int)
    : clock_(other.clock_), sources_(other.sources_), url_(other.url_), owner_(false) {
    Config config = other.app_->config();
    config.port = 0;
    boot(config);
}

void TestServer::boot(Config config) {
    log_ = std::tmpfile();
    app_ = sources_ ? std::make_unique<ServerApp>(config, *clock_, log_, sources_)
                    : std::make_unique<ServerApp>(config, *clock_, log_);
    port_ = app_->start();
}

TestServer::~TestServer() {
    if (app_) app_->stop();
    app_.reset();
    if (log_) std::fclose(log_);
    if (!owner_) return;
    if (!schema_.empty()) {
        try {
            open_postgres(admin_url_)->script("DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const std::exception&) {
        }
    }
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

std::string TestServer::log_text() const {
    if (app_) app_->flush_logs();
    std::fflush(log_);
    std::rewind(log_);
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, log_)) out.append(buf, n);
    return out;
}

httplib::Client TestServer::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(10);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(30);
    c.set_write_timeout(30);
    return c;
}

namespace {

Answer answer_of(const httplib::Result& r) {
    Answer a;
    if (!r) {
        ADD_FAILURE() << "no reply: " << httplib::to_string(r.error());
        return a;
    }
    a.status = r->status;
    a.raw = r->body;
    a.body = json::parse(r->body, nullptr, false);
    if (a.body.is_discarded()) a.body = json();
    return a;
}

httplib::Headers headers_for(const std::string& token) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
}

}  // namespace

Answer TestServer::get(const std::string& path, const std::string& token) const {
    auto c = client();
    return answer_of(c.Get(path, headers_for(token)));
}

Answer TestServer::post_text(const std::string& path, const std::string& body, const std::string& token) const {
    auto c = client();
    return answer_of(c.Post(path, headers_for(token), body, "application/json"));
}

Answer TestServer::post(const std::string& path, const json& body, const std::string& token) const {
    return post_text(path, body.dump(), token);
}

std::string TestServer::join(const std::string& handle, const std::string& password) {
    json body = json::object();
    body["handle"] = handle;
    body["password"] = password;
    Answer a = post("/account/register", body);
    EXPECT_EQ(a.status, 200) << a.raw;
    EXPECT_TRUE(is_true(velmora::get(a.body, "ok"))) << a.raw;
    return as_text(velmora::get(a.body, "token"));
}

Answer TestServer::mutate(const std::string& path, json body, const std::string& token) const {
    body["key"] = new_key();
    return post(path, body, token);
}

Answer TestServer::action(const std::string& token, const std::string& op, const json& args) const {
    json body = json::object();
    body["op"] = op;
    body["args"] = args;
    return mutate("/action", body, token);
}

Result TestServer::sql(const std::string& statement, const std::vector<Value>& params) {
    return app_->database().transact(TxKind::write, [&](Connection& c) { return c.query(statement, params); });
}

json TestServer::stored_state(const std::string& handle) {
    return app_->database().transact(TxKind::read, [&](Connection& c) {
        Result r = c.query("SELECT id, state FROM accounts WHERE handle_key = $1", {handle_key(handle)});
        if (r.empty()) {
            ADD_FAILURE() << "no account " << handle;
            return json();
        }
        return read_state(c, r.int64(0, 0), r.text(0, 1)).state;
    });
}

void TestServer::edit_state(const std::string& handle, const std::function<void(json&)>& edit) {
    app_->database().transact(TxKind::write, [&](Connection& c) {
        Result r = c.query("SELECT id, state FROM accounts WHERE handle_key = $1", {handle_key(handle)});
        ASSERT_FALSE(r.empty()) << "no account " << handle;
        json state = read_state(c, r.int64(0, 0), r.text(0, 1)).state;
        edit(state);
        replace_state(c, r.int64(0, 0), state);
        write_rankings(c, r.int64(0, 0), state);
    });
}

}  // namespace velmora::server::testing
