// A server started in-process on an ephemeral loopback port with a database of its own (a fresh
// SQLite file, or a fresh schema of the PostgreSQL named by VELMORA_TEST_POSTGRES), a clock the test
// winds by hand, and small helpers for requests as the device sends them.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/rules/json.hpp"
#include "server/app.hpp"

namespace velmora::server::testing {

struct Answer {
    int status = 0;
    json body;  // null when the reply was not JSON
    std::string raw;
};

// The backends a suite runs on; "postgres" only when VELMORA_TEST_POSTGRES holds a connection URL.
std::string postgres_url();

class TestServer {
public:
    static constexpr std::int64_t START = 1'800'000'000;  // a Friday, 15 January 2027, 08:00 UTC

    // backend: "sqlite" or "postgres". tweak may change the settings before the start; `sources`, when
    // given, replaces the system's random sources of the rules engines.
    explicit TestServer(const std::string& backend, const std::function<void(Config&)>& tweak = {},
                        RulesPool::MakeSources sources = {});
    // A second server process on the same database (several servers sharing one database).
    TestServer(const TestServer& other, int);
    ~TestServer();

    ManualClock& clock() { return *clock_; }
    ServerApp& app() { return *app_; }
    int port() const { return port_; }
    const std::string& database_url() const { return url_; }

    httplib::Client client() const;
    Answer get(const std::string& path, const std::string& token = "") const;
    Answer post(const std::string& path, const json& body, const std::string& token = "") const;
    Answer post_text(const std::string& path, const std::string& body, const std::string& token = "") const;

    // Registers an account and returns its token (the test fails when registration fails).
    std::string join(const std::string& handle, const std::string& password = "correct-horse");
    // A mutation with a fresh key, as the device sends it.
    Answer mutate(const std::string& path, json body, const std::string& token) const;
    Answer action(const std::string& token, const std::string& op, const json& args = json::object()) const;

    // Reads and rewrites an account's stored state directly, with its ranking rows, for set-ups the
    // game would take long to reach.
    json stored_state(const std::string& handle);
    void edit_state(const std::string& handle, const std::function<void(json&)>& edit);
    // One SQL statement against the server's database.
    Result sql(const std::string& statement, const std::vector<Value>& params = {});

    std::FILE* log() const { return log_; }
    std::string log_text() const;

private:
    void boot(Config config);

    std::shared_ptr<ManualClock> clock_;
    RulesPool::MakeSources sources_;
    std::unique_ptr<ServerApp> app_;
    std::filesystem::path dir_;
    std::string url_, schema_, admin_url_;
    bool owner_ = true;
    int port_ = 0;
    std::FILE* log_ = nullptr;
};

std::string new_key();

// Parametrised suites run once per backend; the PostgreSQL run is skipped without a server.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    std::unique_ptr<TestServer> server;
    TestServer& s() { return *server; }
    virtual void tweak(Config&) {}
};

std::string backend_name(const ::testing::TestParamInfo<std::string>& info);

}  // namespace velmora::server::testing

#define VELMORA_BACKENDS(suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Server, suite, ::testing::Values(std::string("sqlite"), std::string("postgres")), \
                             ::velmora::server::testing::backend_name)
