// Costs of the game service behind HTTP, on SQLite in a temporary directory (or, with
// VELMORA_BENCH_POSTGRES set to a connection URL, in a fresh schema of that PostgreSQL): a "sync"
// action (the most frequent mutation) with and without the parsed-state cache, on a fresh and on a
// long-played state; the resume read GET /me; a rankings page; the market list. One thread is one
// core's worth of work, so 1 / time is the figure per core; the multi-threaded runs show how the
// single SQLite writer scales. server_cpu_us is the CPU time of the whole process (every thread,
// the SQLite checkpointer's included, not PostgreSQL's) per action. HTTP parsing and gzip come on
// top (tools/velmora-load measures the whole path).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/rules/random.hpp"
#include "long_state.hpp"
#include "server/metrics.hpp"
#include "server/schema.hpp"
#include "server/service.hpp"
#include "game/rules_host/rules_host.hpp"

namespace {

using namespace velmora;
using namespace velmora::server;

// CPU seconds this process has used, user and system, over all its threads.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// One service on one database, with accounts made once and shared by every benchmark.
struct World {
    std::filesystem::path dir;
    Config config;
    ManualClock clock{bench::T0};
    std::unique_ptr<Database> db;
    std::unique_ptr<RulesPool> rules;
    std::unique_ptr<Service> service;
    Config uncached_config;  // the service keeps a reference to its settings
    std::unique_ptr<Service> uncached;
    std::vector<std::string> fresh_tokens, long_tokens;
    std::size_t long_bytes = 0;
    std::string admin_url, schema;

    World() {
        dir = std::filesystem::temp_directory_path() / ("velmora-bench-server-" + random_hex(*system_crypto(), 4));
        std::filesystem::create_directories(dir);
        config.database = "sqlite:" + (dir / "velmora.db").string();
        if (const char* pg = std::getenv("VELMORA_BENCH_POSTGRES"); pg && *pg) {
            admin_url = pg;
            schema = "bench_" + random_hex(*system_crypto(), 4);
            open_postgres(admin_url)->script("CREATE SCHEMA " + schema);
            config.database = admin_url + (admin_url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
        }
        config.register_limit = 0;
        config.mutation_rate = 0;
        db = Database::open(config.database);
        migrate(*db, clock.now());
        rules = std::make_unique<RulesPool>(VELMORA_SOURCE_DIR "/data", json::object());
        service = std::make_unique<Service>(config, *db, *rules, clock);
        uncached_config = config;
        uncached_config.state_cache_mib = 0;
        uncached = std::make_unique<Service>(uncached_config, *db, *rules, clock);

        json long_state;
        {
            auto r = rules->acquire();
            long_state = bench::long_played_state(*r);
        }
        std::string long_text = dump(long_state);
        long_bytes = long_text.size();
        // Eight players of each kind, so that threads never queue on one account's lock.
        for (int i = 0; i < 16; ++i) {
            bool is_long = i % 2 == 1;
            std::string handle = std::string(is_long ? "long" : "fresh") + std::to_string(i);
            Reply r = service->register_account(R"({"handle": ")" + handle + R"(", "password": "bench-password"})", "10.0.0.1");
            if (r.status != 200) throw std::runtime_error("registration failed: " + r.body);
            std::string token = json::parse(r.body)["token"];
            (is_long ? long_tokens : fresh_tokens).push_back(token);
            if (is_long)
                db->transact(TxKind::write, [&](Connection& c) {
                    Result id = c.query("SELECT id FROM accounts WHERE handle_key = $1", {handle_key(handle)});
                    replace_state(c, id.int64(0, 0), long_state);
                    write_rankings(c, id.int64(0, 0), long_state);
                });
            else
                action(*service, token, "adopt", R"({"id": "N01"})");
        }
        // A market of a hundred listings, as one page of the listings tab would show.
        for (int i = 0; i < 100; ++i)
            db->transact(TxKind::write, [&](Connection& c) {
                c.query("INSERT INTO listings (seller_id, item, price, created) VALUES (1, 'wood0', $1, $2)",
                        {std::int64_t{1 + i}, clock.now()});
            });
    }
    ~World() {
        service.reset();
        uncached.reset();
        db.reset();
        if (!schema.empty()) open_postgres(admin_url)->script("DROP SCHEMA " + schema + " CASCADE");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static Reply action(Service& s, const std::string& token, const std::string& op, const std::string& args = "{}",
                        const std::string& more = "") {
        std::string body = R"({"op": ")" + op + R"(", "args": )" + args + more + R"(, "key": ")" + random_hex(*system_crypto(), 16) + "\"}";
        return s.mutate("/action", "Bearer " + token, body);
    }
};

World& world() {
    static World w;  // destroyed at exit, which removes its directory
    return w;
}

const std::string& token_for(benchmark::State& state, bool long_played) {
    const auto& tokens = long_played ? world().long_tokens : world().fresh_tokens;
    return tokens[static_cast<std::size_t>(state.thread_index()) % tokens.size()];
}

// The revision a compact reply names, read off its text (it follows the state or the patch).
std::int64_t revision_of(const std::string& reply) {
    auto at = reply.rfind("\"revision\":");
    return at == std::string::npos ? -1 : std::atoll(reply.c_str() + at + 11);
}

// Arguments: 0 fresh / 1 long-played state; 0 without / 1 with the parsed-state cache; 0 whole
// replies / 1 compact replies (the game names the revision it holds and gets a patch).
void BM_ActionSync(benchmark::State& state) {
    World& w = world();
    const std::string& token = token_for(state, state.range(0) == 1);
    Service& service = state.range(1) == 1 ? *w.service : *w.uncached;
    const bool compact = state.range(2) == 1;
    std::int64_t revision = -1;
    std::size_t reply_bytes = 0;
    auto sync = [&] {
        std::string have = !compact ? "" : revision < 0 ? R"(, "have": null)" : R"(, "have": )" + std::to_string(revision);
        return World::action(service, token, "sync", "{}", have);
    };
    // Outside the measurement: the first reply of a compact session is the whole state, and the
    // first settlement of the day appends to every growth record.
    for (int i = 0; i < 2; ++i)
        if (Reply r = sync(); compact) revision = revision_of(r.body);
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        if (state.thread_index() == 0) w.clock.advance(1);
        Reply r = sync();
        if (r.status != 200) {
            state.SkipWithError(r.body.c_str());
            break;
        }
        if (compact) revision = revision_of(r.body);
        reply_bytes += r.body.size();
        benchmark::DoNotOptimize(r);
    }
    if (state.thread_index() == 0) {
        state.counters["server_cpu_us"] = (process_cpu_seconds() - cpu_before) * 1e6 / static_cast<double>(state.iterations() * state.threads());
        state.counters["reply_bytes"] = static_cast<double>(reply_bytes) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    }
    state.counters["state_bytes"] = state.range(0) == 1 ? static_cast<double>(w.long_bytes) : 0;
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ActionSync)
    ->ArgsProduct({{0, 1}, {0, 1}, {0}})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->ArgNames({"long", "cache", "compact"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ActionSync)->Args({0, 1, 1})->ArgNames({"long", "cache", "compact"})->Threads(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ActionSync)->Args({1, 1, 1})->ArgNames({"long", "cache", "compact"})->Threads(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Me(benchmark::State& state) {
    World& w = world();
    std::string bearer = "Bearer " + token_for(state, state.range(0) == 1);
    for (auto _ : state) {
        Reply r = w.service->me(bearer);
        benchmark::DoNotOptimize(r);
    }
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Me)->Arg(0)->Arg(1)->ArgName("long")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RankingsPage(benchmark::State& state) {
    World& w = world();
    std::string bearer = "Bearer " + token_for(state, true);
    for (auto _ : state) {
        Reply r = w.service->rankings(bearer, "3", state.range(0) ? "1" : "0");
        benchmark::DoNotOptimize(r);
    }
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RankingsPage)->Arg(0)->Arg(1)->ArgName("mine")->Unit(benchmark::kMicrosecond)->UseRealTime()->ThreadRange(1, 4);

void BM_MarketList(benchmark::State& state) {
    World& w = world();
    std::string bearer = "Bearer " + token_for(state, false);
    for (auto _ : state) {
        Reply r = w.service->market(bearer);
        benchmark::DoNotOptimize(r);
    }
    state.counters["per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MarketList)->Unit(benchmark::kMicrosecond)->UseRealTime()->ThreadRange(1, 4);

// A server with a million signed-in sessions, for the cost of a /metrics scrape (the cached
// gauges and the request counters) against the count of sessions that upkeep now does in the
// background every few seconds, which each scrape used to do.
struct MetricsWorld {
    std::filesystem::path dir;
    Config config;
    ManualClock clock{bench::T0};
    std::unique_ptr<Database> db;
    std::unique_ptr<RulesPool> rules;
    std::unique_ptr<Service> service;
    Metrics metrics;
    static constexpr std::int64_t SESSIONS = 1'000'000;

    MetricsWorld() {
        dir = std::filesystem::temp_directory_path() / ("velmora-bench-metrics-" + random_hex(*system_crypto(), 4));
        std::filesystem::create_directories(dir);
        config.database = "sqlite:" + (dir / "velmora.db").string();
        config.register_limit = 0;
        db = Database::open(config.database);
        migrate(*db, clock.now());
        rules = std::make_unique<RulesPool>(VELMORA_SOURCE_DIR "/data", json::object());
        service = std::make_unique<Service>(config, *db, *rules, clock);
        Reply r = service->register_account(R"({"handle": "crowd", "password": "bench-password"})", "10.0.0.1");
        if (r.status != 200) throw std::runtime_error("registration failed: " + r.body);
        db->transact(TxKind::write, [&](Connection& c) {
            c.query("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) "
                    "INSERT INTO sessions (token_hash, account_id, created, last_seen) SELECT printf('%064d', i), 1, $2, $2 FROM n",
                    {SESSIONS, clock.now()});
        });
        for (const char* route : {"/action", "/me", "/market", "/community", "/rankings/weight"})
            for (int status : {200, 400, 401, 429}) metrics.record(route, status, 0.001);
    }
    ~MetricsWorld() {
        service.reset();
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

MetricsWorld& metrics_world() {
    static MetricsWorld w;
    return w;
}

void BM_MetricsScrape(benchmark::State& state) {
    MetricsWorld& w = metrics_world();
    w.service->refresh_gauges();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = w.metrics.render(w.service->active_sessions());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["sessions"] = static_cast<double>(w.service->active_sessions());
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MetricsScrape)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SessionCountInBackground(benchmark::State& state) {
    MetricsWorld& w = metrics_world();
    for (auto _ : state) w.service->refresh_gauges();
    state.counters["sessions"] = static_cast<double>(w.service->active_sessions());
}
BENCHMARK(BM_SessionCountInBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
