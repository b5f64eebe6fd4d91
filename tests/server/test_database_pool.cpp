// The database pool is sized apart from the worker threads: two servers with many threads stay
// within a database that allows few connections, and requests past the pool wait for a connection
// instead of failing.
#include <atomic>
#include <thread>

#include "game/rules/random.hpp"
#include "game/rules_host/rules_host.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

// On PostgreSQL the servers sign in as a role allowed 20 connections, as a small max_connections
// would allow; on SQLite the pool alone is small.
class DatabasePool : public ServerTest {
protected:
    void tweak(Config& c) override {
        c.threads = 64;
        c.db_connections = 8;
        c.mutation_rate = 0;
        if (GetParam() != "postgres") return;
        role_ = "velmora_pool_" + random_hex(*system_crypto(), 4);
        const std::string schema = c.database.substr(c.database.rfind("search_path%3D") + 14);
        open_postgres(postgres_url())
            ->script("CREATE ROLE " + role_ + " LOGIN PASSWORD 'pool-test' CONNECTION LIMIT 20; GRANT ALL ON SCHEMA " + schema + " TO " +
                     role_);
        // postgresql://USER:PASSWORD@HOST... with this role in place of the administrator.
        const auto scheme = c.database.find("://") + 3;
        c.database = c.database.substr(0, scheme) + role_ + ":pool-test" + c.database.substr(c.database.find('@', scheme));
    }
    void TearDown() override {
        second.reset();
        server.reset();
        if (!role_.empty()) open_postgres(postgres_url())->script("DROP ROLE IF EXISTS " + role_);
    }
    std::string role_;
    std::unique_ptr<TestServer> second;
};

TEST_P(DatabasePool, ManyClientsOnTwoServersWaitForConnectionsRatherThanFail) {
    second = std::make_unique<TestServer>(s(), 0);
    std::vector<std::string> tokens;
    for (int i = 0; i < 16; ++i) tokens.push_back(s().join("pooled" + std::to_string(i)));
    std::atomic<int> ok{0}, failed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 160; ++i)
        clients.emplace_back([&, i] {
            const TestServer& on = i % 2 ? *second : s();
            for (int n = 0; n < 5; ++n) {
                Answer a = n % 2 ? on.get("/me", tokens[i % tokens.size()]) : on.action(tokens[i % tokens.size()], "sync");
                (a.status == 200 ? ok : failed)++;
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(ok.load(), 800);
    if (GetParam() == "postgres") {
        EXPECT_LE(s().sql("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = $1", {role_}).int64(0, 0), 16);
    }
}

VELMORA_BACKENDS(DatabasePool);

}  // namespace
}  // namespace velmora::server::testing
