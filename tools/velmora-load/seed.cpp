// velmora-load's two board modes. "seed" fills a database directly (no server, no password hashing
// per player) with N synthetic turtles of synthetic players, so that the rankings can be measured at
// the size of a real server; "board" measures the weight rankings board of a running server: the
// first, a random and the last page of the whole board and the player's own turtles, each alone,
// with latency percentiles.
#include "seed.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "numbers.hpp"

#include "game/protocol/ops.hpp"
#include "game/rules/random.hpp"
#include "game/rules/rules.hpp"
#include "platform/install_dirs.hpp"
#include "game/rules_host/rules_host.hpp"
#include "server/credentials.hpp"
#include "server/database.hpp"
#include "server/schema.hpp"
#include "server/service.hpp"

namespace velmora::load {

namespace {

using namespace velmora::server;
using Steady = std::chrono::steady_clock;

// With a reason: one line on standard error and status 2; without (--help): the usage, status 0.
[[noreturn]] void seed_usage(const std::string& why) {
    if (!why.empty()) {
        std::fprintf(stderr, "velmora-load seed: %s; usage: velmora-load seed --database URL [OPTION]... (see --help)\n", why.c_str());
        std::exit(2);
    }
    std::fputs(
        "usage: velmora-load seed --database URL [--turtles N] [--schema V] [--data DIR] [--seed X]\n\n"
        "Adds N synthetic turtles (default 1000000) to the database, one to three for each new player\n"
        "(handles seedRUN_i, password \"load-test-password\"), with weights in tenths of a game gram drawn\n"
        "so that many are equal. The schema is created or migrated first, up to version V (default:\n"
        "this build's), so that a database can be seeded for an older server.\n",
        stdout);
    std::exit(0);
}

[[noreturn]] void board_usage(const std::string& why) {
    if (!why.empty()) {
        std::fprintf(stderr, "velmora-load board: %s; usage: velmora-load board [OPTION]... (see --help)\n", why.c_str());
        std::exit(2);
    }
    std::fputs(
        "usage: velmora-load board [--url http://127.0.0.1:8787] [--connections C] [--seconds S]\n\n"
        "Registers one player with one turtle, then asks for the weight rankings board for S seconds\n"
        "each (default 5) on C connections (default 16): page 1, a random page and the last page of\n"
        "all turtles (each reply also carries the total and the player's best rank), and the player's\n"
        "own turtles; prints requests/s and latency percentiles.\n",
        stdout);
    std::exit(0);
}

// Rows per INSERT statement and players per transaction.
constexpr std::size_t ROWS = 400;
constexpr std::size_t PLAYERS_PER_TX = 20000;

std::string multi_insert(const std::string& head, std::size_t rows, std::size_t cols, const std::string& tail = "") {
    std::string sql = head + " VALUES ";
    for (std::size_t i = 0; i < rows; ++i) {
        sql += i ? ", (" : "(";
        for (std::size_t c = 0; c < cols; ++c) sql += (c ? ", $" : "$") + std::to_string(i * cols + c + 1);
        sql += ')';
    }
    return sql + tail;
}

double percentile(std::vector<float> v, double p) {
    if (v.empty()) return 0;
    std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(std::floor(p * static_cast<double>(v.size() - 1) + 0.5)));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at];
}

}  // namespace

std::string server_missing(const std::string& host, int port) {
    httplib::Client c(host, port);
    c.set_connection_timeout(3);
    c.set_read_timeout(5);
    auto r = c.Get("/healthz");
    if (r) return {};
    switch (r.error()) {
        case httplib::Error::Connection: return "connection refused";
        case httplib::Error::ConnectionTimeout: return "no connection within 3 s";
        case httplib::Error::Read: return "no reply within 5 s";
        default: return httplib::to_string(r.error());
    }
}

int seed_main(int argc, char** argv) {
    std::string url, data;
    std::int64_t turtles = 1'000'000, schema = schema_version();
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) seed_usage(a + " needs a value");
            return argv[++i];
        };
        auto whole = [&](long long lo, long long hi) { return whole_option(a, value(), lo, hi, seed_usage); };
        if (a == "--database") url = value();
        else if (a == "--turtles") turtles = whole(1, 1'000'000'000);
        else if (a == "--schema") schema = whole(1, schema_version());
        else if (a == "--data") data = value();
        else if (a == "--seed") seed = static_cast<std::uint64_t>(whole(0, std::numeric_limits<long long>::max()));
        else if (a == "--help" || a == "-h") seed_usage("");
        else seed_usage("unknown argument " + a);
    }
    if (url.empty()) seed_usage("--database is required");

    auto start = Steady::now();
    std::unique_ptr<Database> db = Database::open(url);
    const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::int64_t at = migrate(*db, t, schema);
    const RandomSources random = system_sources();
    Rules rules(DataDir(data.empty() ? velmora::packaged_data_dir() : std::filesystem::path(data)),
                random.uniform, random.crypto);
    std::vector<std::string> species;
    for (auto it = rules.species.begin(); it != rules.species.end(); ++it) species.push_back(it.key());
    // One Argon2 hash for all: hashing is what makes registering slow, and nobody guesses these.
    PasswordHasher hasher(PasswordHasher::MIN_MEMORY_MIB, PasswordHasher::MIN_PASSES);
    const std::string password_hash = hasher.hash("load-test-password");
    const json fresh = rules.fresh(t);
    const std::string run = random_hex(*seeded_crypto(seed ^ static_cast<std::uint64_t>(t)), 3);

    std::mt19937_64 rng(seed);
    std::lognormal_distribution<double> grams(std::log(400.0), 1.1);
    std::int64_t made = 0, players = 0;
    std::size_t state_bytes = 0;
    while (made < turtles) {
        db->transact(TxKind::write, [&](Connection& c) {
            for (std::size_t p = 0; p < PLAYERS_PER_TX && made < turtles;) {
                // One statement of accounts, then one of their turtles' ranking rows.
                struct Turtle {
                    std::string species, name;
                    double weight;
                };
                std::vector<std::vector<Turtle>> theirs;
                std::vector<Value> account_params;
                std::vector<std::string> keys;
                for (; theirs.size() < ROWS && p < PLAYERS_PER_TX && made < turtles; ++p) {
                    std::string handle = "seed" + run + "_" + std::to_string(players++);
                    std::int64_t n = std::min<std::int64_t>(1 + players % 3, turtles - made);
                    std::vector<Turtle> list;
                    json state = fresh;
                    state["turtles"] = json::object();
                    for (std::int64_t k = 0; k < n; ++k) {
                        const std::string& id = species[(rng() % species.size())];
                        if (state["turtles"].contains(id)) continue;
                        double w = std::round(std::clamp(grams(rng), 5.0, 40000.0) * 10.0) / 10.0;
                        Turtle tt{id, as_text(get(rules.species[id], "chinese_name"), id) + std::to_string(players % 1000), w};
                        state["turtles"][id] = {{"species", id}, {"name", tt.name}, {"weight", w}, {"birth", t - 86400}, {"adopted", t - 86400}};
                        list.push_back(std::move(tt));
                    }
                    if (list.empty()) continue;
                    made += static_cast<std::int64_t>(list.size());
                    std::string text = dump(state);
                    state_bytes += text.size();
                    keys.push_back(handle_key(handle));
                    account_params.insert(account_params.end(), {handle, keys.back(), password_hash, t, std::move(text), std::int64_t{1}});
                    theirs.push_back(std::move(list));
                }
                if (theirs.empty()) continue;
                Result ids = c.query(multi_insert("INSERT INTO accounts (handle, handle_key, password_hash, created, state, version)",
                                                  theirs.size(), 6, " RETURNING id, handle_key"),
                                     account_params);
                std::map<std::string, std::int64_t> id_of;
                for (std::size_t r = 0; r < ids.size(); ++r) id_of[ids.text(r, 1)] = ids.int64(r, 0);
                std::vector<Value> rows;
                std::size_t count = 0;
                auto flush = [&] {
                    if (count == 0) return;
                    c.query(multi_insert("INSERT INTO rankings (account_id, species, name, weight)", count, 4), rows);
                    rows.clear();
                    count = 0;
                };
                for (std::size_t i = 0; i < theirs.size(); ++i)
                    for (Turtle& tt : theirs[i]) {
                        rows.insert(rows.end(), {id_of.at(keys[i]), std::move(tt.species), std::move(tt.name), tt.weight});
                        if (++count == ROWS) flush();
                    }
                flush();
            }
        });
        std::fprintf(stderr, "\rseed: %lld of %lld turtles", static_cast<long long>(made), static_cast<long long>(turtles));
    }
    if (db->dialect() == Dialect::postgres) db->acquire()->script("ANALYZE accounts; ANALYZE rankings");
    double took = std::chrono::duration<double>(Steady::now() - start).count();
    std::printf("\nseed: %lld turtles of %lld players (states %.0f bytes each) added in %.1f s; schema version %lld\n",
                static_cast<long long>(made), static_cast<long long>(players),
                players ? static_cast<double>(state_bytes) / static_cast<double>(players) : 0.0, took, static_cast<long long>(at));
    return 0;
}

int board_main(int argc, char** argv) {
    std::string url = "http://127.0.0.1:8787";
    int connections = 16;
    double seconds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) board_usage(a + " needs a value");
            return argv[++i];
        };
        auto whole = [&](long long lo, long long hi) { return whole_option(a, value(), lo, hi, board_usage); };
        if (a == "--url") url = value();
        else if (a == "--connections") connections = static_cast<int>(whole(1, 100'000));
        else if (a == "--seconds") seconds = real_option(a, value(), 0.1, 86400, board_usage);
        else if (a == "--help" || a == "-h") board_usage("");
        else board_usage("unknown argument " + a);
    }
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) board_usage("only http://127.0.0.1:PORT is accepted (got " + url + ")");
    auto port_number = whole_number(url.substr(prefix.size()), 1, 65535);
    if (!port_number) board_usage("only http://127.0.0.1:PORT is accepted (got " + url + ")");
    const int port = static_cast<int>(*port_number);
    if (std::string why = server_missing("127.0.0.1", port); !why.empty()) {
        std::fprintf(stderr, "velmora-load board: no server answers at %s (%s); start velmora-server there first\n", url.c_str(),
                     why.c_str());
        return 1;
    }
    auto client = [&] {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        c->set_keep_alive(true);
        c->set_read_timeout(30);
        return c;
    };
    auto main_link = client();
    json reg = json::object();
    reg["handle"] = "board" + random_hex(*system_crypto(), 4);
    reg["password"] = "load-test-password";
    auto r = main_link->Post(route(Route::Register), reg.dump(), "application/json");
    if (!r || r->status != 200) {
        std::fprintf(stderr, "velmora-load board: registration failed (%d)\n", r ? r->status : 0);
        return 1;
    }
    httplib::Headers auth{{"Authorization", "Bearer " + as_text(json::parse(r->body)["token"])}};
    json adopt = json{{"op", protocol::name(protocol::Op::Adopt)}, {"args", {{"id", "N01"}}}};
    adopt["key"] = random_hex(*system_crypto(), 16);
    main_link->Post(route(Route::Action), auth, adopt.dump(), "application/json");
    auto first = main_link->Get(route(Route::RankingsWeight) + "?page=1&mine=0", auth);
    if (!first || first->status != 200) {
        std::fprintf(stderr, "velmora-load board: the board does not answer (%d)\n", first ? first->status : 0);
        return 1;
    }
    json b = json::parse(first->body);
    const std::int64_t pages = as_int(b["pages"]);
    std::printf("board: %lld turtles on %lld pages; this player's best rank %s\n", static_cast<long long>(as_int(b["total"])),
                static_cast<long long>(pages), b["best"].dump().c_str());

    struct Probe {
        const char* name;
        std::function<std::string(std::mt19937_64&)> path;
    };
    const std::vector<Probe> probes = {
        {"first page", [](std::mt19937_64&) { return route(Route::RankingsWeight) + "?page=1&mine=0"; }},
        {"random page",
         [&](std::mt19937_64& rng) { return route(Route::RankingsWeight) + "?page=" + std::to_string(1 + rng() % static_cast<std::uint64_t>(pages)) + "&mine=0"; }},
        {"last page", [&](std::mt19937_64&) { return route(Route::RankingsWeight) + "?page=" + std::to_string(pages) + "&mine=0"; }},
        {"own turtles (mine=1)", [](std::mt19937_64&) { return route(Route::RankingsWeight) + "?page=1&mine=1"; }},
    };
    bool ok = true;
    for (const Probe& probe : probes) {
        std::vector<std::vector<float>> lat(static_cast<std::size_t>(connections));
        std::vector<long> errors(static_cast<std::size_t>(connections), 0);
        auto t0 = Steady::now();
        auto until = t0 + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        for (int k = 0; k < connections; ++k)
            threads.emplace_back([&, k] {
                auto link = client();
                std::mt19937_64 rng(static_cast<std::uint64_t>(k) * 7919 + 1);
                while (Steady::now() < until) {
                    auto s = Steady::now();
                    auto a = link->Get(probe.path(rng), auth);
                    lat[static_cast<std::size_t>(k)].push_back(std::chrono::duration<float, std::milli>(Steady::now() - s).count());
                    if (!a || a->status != 200) errors[static_cast<std::size_t>(k)]++;
                }
            });
        for (auto& th : threads) th.join();
        double took = std::chrono::duration<double>(Steady::now() - t0).count();
        std::vector<float> all;
        long errs = 0;
        for (std::size_t k = 0; k < lat.size(); ++k) {
            all.insert(all.end(), lat[k].begin(), lat[k].end());
            errs += errors[k];
        }
        std::printf("  %-22s %8.0f requests/s  p50 %8.2f ms  p90 %8.2f ms  p99 %8.2f ms  errors %ld of %zu\n", probe.name,
                    static_cast<double>(all.size()) / took, percentile(all, 0.5), percentile(all, 0.9), percentile(all, 0.99), errs,
                    all.size());
        if (errs) ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace velmora::load
