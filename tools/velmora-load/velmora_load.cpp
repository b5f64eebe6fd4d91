// velmora-load: simulated players against running game servers on this machine. It registers the
// players, runs a bounded mix of actions (feed, care, decor, shop, craft, sync, photo) with some
// deliberate repeats of idempotency keys, then a players' market round in which buyers race for the
// same listings, and finally checks every account: no action lost or doubled, currency and items
// conserved across the trades, and the market's listings as the replies said. Last, each endpoint the
// game uses most is measured alone (requests/s and latency percentiles, and with --server-pid the
// requests per server CPU-second, which stays meaningful on a machine shared with other work).
#include <httplib.h>

#include <limits>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "game/protocol/ops.hpp"
#include "game/rules/json.hpp"
#include "game/rules/random.hpp"
#include "platform/install_dirs.hpp"
#include "numbers.hpp"
#include "seed.hpp"

using velmora::load::real_option;
using velmora::load::whole_option;

using velmora::as_int;
using velmora::as_text;
using velmora::get;
using velmora::is_true;
using velmora::json;
using velmora::load::Route;
using velmora::load::route;

namespace {

using Steady = std::chrono::steady_clock;

struct Options {
    std::vector<std::string> urls;
    int players = 100;
    int connections = 16;
    long requests = 20000;
    double seconds = 60;
    int replay_every = 25;  // every n-th mutation is sent twice with the same key
    bool market = true;
    double endpoint_seconds = 5;  // per endpoint in the endpoint round; 0 skips it
    std::vector<int> server_pids;  // servers on this machine whose CPU time is reported
    std::uint64_t seed = 0;
    int idle_connections = 0;  // held open, idle, while /healthz and an action are timed
    double idle_seconds = 10;
};

bool process_exists(int pid) { return ::access(("/proc/" + std::to_string(pid) + "/stat").c_str(), R_OK) == 0; }

// CPU seconds a process on this machine has used so far (user and system), from /proc; 0 when it
// cannot be read. With --server-pid the figures per phase include requests per server CPU-second,
// which stays meaningful on a machine that other work shares.
double cpu_seconds(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[2048];
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // Fields after the command name, which is in parentheses and may hold spaces.
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Target {
    std::string host;
    int port = 0;
};

struct Player {
    std::string handle, token;
    std::size_t target = 0;
    std::int64_t photos_ok = 0;  // successful "photo" actions, each one key
    json before, after;          // states around the market round
};

struct Trade {
    std::int64_t id = 0;
    std::size_t seller = 0, buyer = 0;
    std::string item;
    std::int64_t price = 0;
};

struct Tally {
    std::vector<float> latency_ms;
    long requests = 0, errors = 0, refusals = 0, replays = 0, replay_mismatches = 0;
    long resends = 0;  // mutations sent again after a lost reply or a server fault
    std::map<std::string, long> by_op;
    void add(const Tally& o) {
        latency_ms.insert(latency_ms.end(), o.latency_ms.begin(), o.latency_ms.end());
        requests += o.requests;
        errors += o.errors;
        refusals += o.refusals;
        replays += o.replays;
        replay_mismatches += o.replay_mismatches;
        resends += o.resends;
        for (auto& [k, v] : o.by_op) by_op[k] += v;
    }
};

const char* const SYNOPSIS = "velmora-load [--url http://127.0.0.1:8787]... [--players N] [--connections C] [OPTION]...";

// A mistake on the command line: one line naming it and the synopsis, status 2.
[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "velmora-load: %s; usage: %s (see --help)\n", why.c_str(), SYNOPSIS);
    std::exit(2);
}

[[noreturn]] void help() {
    std::fputs(
        "usage: velmora-load [--url http://127.0.0.1:8787]... [--players N] [--connections C]\n"
        "                    [--requests R] [--seconds S] [--replay-every K] [--no-market]\n"
        "                    [--endpoint-seconds E] [--server-pid PID]... [--seed X]\n"
        "                    [--idle-connections N] [--idle-seconds S]\n\n"
        "After the action mix, each endpoint the game reads or writes most (login, GET /me, a \"sync\"\n"
        "action, the market, the rankings, the community) is measured alone for E seconds (default 5;\n"
        "0 skips that round). Every request carries Accept-Encoding: gzip, as the game's does.\n"
        "--server-pid (once per server process on this machine) adds the servers' CPU time per phase\n"
        "and the requests per server CPU-second.\n"
        "Several --url options spread the players over several server processes sharing one database.\n"
        "A mutation that got no reply (or a 5xx) is sent again with the same key, as the game does, with\n"
        "an exponential back-off while the server is down, before the accounts are checked.\n"
        "--idle-connections N [--idle-seconds S] first opens N keep-alive connections (one GET /healthz\n"
        "each, then idle) and times GET /healthz and a \"sync\" action on other connections for S seconds\n"
        "(default 10) while they stay open; the server needs --max-connections-per-address 0 and a\n"
        "--keepalive-seconds above S for that.\n"
        "Only servers on 127.0.0.1 are accepted.\n"
        "\"velmora-load seed --help\" and \"velmora-load board --help\": fill a database with synthetic\n"
        "players and turtles; measure the weight rankings board.\n"
        "--help prints this, --version the version.\n",
        stdout);
    std::exit(0);
}

Target parse_url(const std::string& url) {
    const std::string prefix = "http://";
    if (url.rfind(prefix, 0) != 0) usage("only http:// URLs on 127.0.0.1 are supported: " + url);
    std::string rest = url.substr(prefix.size());
    if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
    auto colon = rest.rfind(':');
    Target t;
    t.host = colon == std::string::npos ? rest : rest.substr(0, colon);
    t.port = colon == std::string::npos ? 80 : std::atoi(rest.c_str() + colon + 1);
    if (t.host != "127.0.0.1") usage("refusing to load anything but 127.0.0.1 (got " + t.host + ")");
    if (t.port <= 0 || t.port > 65535) usage("bad port in " + url);
    return t;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        // "--players x" is refused with its name and range rather than run with a guess.
        auto whole = [&](long long lo, long long hi) { return whole_option(a, value(), lo, hi, usage); };
        auto real = [&](double lo, double hi) { return real_option(a, value(), lo, hi, usage); };
        if (a == "--url") o.urls.push_back(value());
        else if (a == "--players") o.players = static_cast<int>(whole(2, 10'000'000));
        else if (a == "--connections") o.connections = static_cast<int>(whole(1, 100'000));
        else if (a == "--requests") o.requests = static_cast<long>(whole(0, 1'000'000'000'000LL));
        else if (a == "--seconds") o.seconds = real(0.1, 86400);
        else if (a == "--replay-every") o.replay_every = static_cast<int>(whole(0, 1'000'000));
        else if (a == "--seed") o.seed = static_cast<std::uint64_t>(whole(0, std::numeric_limits<long long>::max()));
        else if (a == "--no-market") o.market = false;
        else if (a == "--endpoint-seconds") o.endpoint_seconds = real(0, 3600);
        else if (a == "--server-pid") {
            int pid = static_cast<int>(whole(1, std::numeric_limits<int>::max()));
            // Its CPU time is read from /proc at every phase: a wrong pid would read as 0 s.
            if (!process_exists(pid)) usage("--server-pid " + std::to_string(pid) + " is not a running process");
            o.server_pids.push_back(pid);
        } else if (a == "--idle-connections") o.idle_connections = static_cast<int>(whole(0, 10'000'000));
        else if (a == "--idle-seconds") o.idle_seconds = real(1, 86400);
        else if (a == "--help" || a == "-h") help();
        else if (a == "--version") {
            std::printf("velmora-load %s\n", velmora::velmora_version());
            std::exit(0);
        } else usage("unknown option " + a);
    }
    if (o.urls.empty()) o.urls.push_back("http://127.0.0.1:8787");
    if (o.seed == 0) o.seed = std::random_device{}();
    return o;
}

// One connection per server for one worker thread, kept alive across its requests.
class Link {
public:
    explicit Link(const std::vector<Target>& targets) {
        for (const Target& t : targets) {
            auto c = std::make_unique<httplib::Client>(t.host, t.port);
            c->set_keep_alive(true);
            c->set_tcp_nodelay(true);
            c->set_connection_timeout(10);
            c->set_read_timeout(30);
            c->set_write_timeout(30);
            clients_.push_back(std::move(c));
        }
    }

    struct Answer {
        bool transport = true;  // false when no HTTP reply came
        int status = 0;
        std::string raw;
        json body;
        double ms = 0;
    };

    Answer send(std::size_t target, const std::string& method, const std::string& path, const std::string& token,
                const std::string& body = "") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        h.emplace("Accept-Encoding", "gzip");
        auto start = Steady::now();
        auto r = method == "GET" ? clients_[target]->Get(path, h) : clients_[target]->Post(path, h, body, "application/json");
        Answer a;
        a.ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        if (!r) {
            a.transport = false;
            return a;
        }
        a.status = r->status;
        a.raw = r->body;
        a.body = json::parse(r->body, nullptr, false);
        if (a.body.is_discarded()) a.body = json();
        return a;
    }

    // Sends until a reply that is not a server fault comes, as the game resends a mutation whose
    // reply it lost (with the same key, so it is applied at most once), waiting 50 ms, then twice as
    // long after each failure, up to 2 s, while the server is down or busy. Gives up after `patience`.
    Answer send_until_answered(std::size_t target, const std::string& method, const std::string& path, const std::string& token,
                               const std::string& body, long* resends = nullptr, double patience = 60) {
        auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(patience));
        std::chrono::milliseconds pause(50);
        for (;;) {
            Answer a = send(target, method, path, token, body);
            if (a.transport && a.status < 500) return a;
            if (Steady::now() + pause > until) return a;
            if (resends) ++*resends;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(2000));
        }
    }

private:
    std::vector<std::unique_ptr<httplib::Client>> clients_;
};

// Several thousand idle connections need as many descriptors as the hard limit allows.
void raise_file_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Bare keep-alive connections, each sending one GET /healthz at a time; all of them are asked at
// once and their replies gathered with poll, so a server that serves few at a time shows as
// unanswered connections rather than as a wait without end.
class IdleConnections {
public:
    IdleConnections(const std::vector<Target>& targets, int n) : fds_(static_cast<std::size_t>(n), -1) {
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            const Target& t = targets[i % targets.size()];
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) break;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(t.port));
            inet_pton(AF_INET, t.host.c_str(), &a.sin_addr);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                continue;
            }
            fds_[i] = fd;
        }
    }
    ~IdleConnections() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    IdleConnections(const IdleConnections&) = delete;
    IdleConnections& operator=(const IdleConnections&) = delete;

    // Sends GET /healthz on every open connection and waits up to `seconds` for the replies; gives
    // the number answered 200. A connection that fails or stays silent is closed.
    long exchange(double seconds) {
        static const std::string request = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::vector<std::string> replies(fds_.size());
        std::vector<pollfd> waiting;
        for (std::size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i] < 0) continue;
            if (::send(fds_[i], request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) drop(i);
            else waiting.push_back({fds_[i], POLLIN, 0});
        }
        std::map<int, std::size_t> index;
        for (std::size_t i = 0; i < fds_.size(); ++i)
            if (fds_[i] >= 0) index[fds_[i]] = i;
        long answered = 0;
        auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
        while (!waiting.empty()) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count());
            if (left <= 0 || ::poll(waiting.data(), waiting.size(), left) <= 0) break;
            std::vector<pollfd> still;
            for (pollfd& p : waiting) {
                std::size_t i = index[p.fd];
                if (!p.revents) {
                    still.push_back(p);
                    continue;
                }
                char buf[2048];
                ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    drop(i);
                    continue;
                }
                std::string& r = replies[i];
                r.append(buf, static_cast<std::size_t>(n));
                // The reply is small: complete once its headers and the JSON object's end are in.
                if (r.find("\r\n\r\n") != std::string::npos && r.back() == '}') {
                    if (r.rfind("HTTP/1.1 200", 0) == 0) ++answered;
                    else drop(i);
                } else {
                    still.push_back({p.fd, POLLIN, 0});
                }
            }
            waiting = std::move(still);
        }
        for (const pollfd& p : waiting) drop(index[p.fd]);
        return answered;
    }

private:
    void drop(std::size_t i) {
        if (fds_[i] >= 0) ::close(fds_[i]);
        fds_[i] = -1;
    }
    std::vector<int> fds_;
};

std::string key(std::mt19937_64& rng) {
    static const char* hex = "0123456789abcdef";
    std::string k(32, '0');
    for (char& c : k) c = hex[rng() % 16];
    return k;
}

double percentile(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(std::floor(p * static_cast<double>(v.size() - 1) + 0.5)));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at];
}

// Runs f(thread index) on n threads and waits for them.
template <class F>
void on_threads(int n, F f) {
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) threads.emplace_back([&f, t] { f(t); });
    for (auto& t : threads) t.join();
}

// The action mix a keeper plays: mostly care of the turtle, some building and shopping.
json next_action(std::mt19937_64& rng) {
    static const std::vector<std::pair<const char*, int>> MIX = {{"feed", 22}, {"care", 12}, {"decor", 14}, {"shop", 12},
                                                                 {"craft", 6}, {"sync", 18}, {"photo", 16}};
    int total = 0;
    for (auto& [op, w] : MIX) total += w;
    int pick = static_cast<int>(rng() % static_cast<unsigned>(total));
    const char* op = "sync";
    for (auto& [name, w] : MIX) {
        if (pick < w) {
            op = name;
            break;
        }
        pick -= w;
    }
    json body = json::object();
    body["op"] = op;
    json args = json::object();
    std::string o = op;
    std::uniform_real_distribution<double> spot(0.1, 0.9);
    if (o == "care") args["id"] = "";
    else if (o == "decor") {
        if (rng() % 3 == 0) {
            args["mode"] = "remove";
            args["index"] = 0;
        } else {
            args["mode"] = "add";
            static const char* items[] = {"stone3", "wood3", "plant3", "stone4"};
            args["item"] = items[rng() % 4];
            args["x"] = spot(rng);
            args["y"] = spot(rng);
        }
    } else if (o == "shop") args["id"] = rng() % 2 ? "food" : "plant0";
    else if (o == "craft") args["id"] = "plant3";
    else if (o == "photo") {
        args["id"] = "N01";
        args["place"] = "龟房";
    }
    body["args"] = args;
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "seed") return velmora::load::seed_main(argc - 1, argv + 1);
    if (argc > 1 && std::string(argv[1]) == "board") return velmora::load::board_main(argc - 1, argv + 1);
    Options opt = parse(argc, argv);
    raise_file_limit();
    std::vector<Target> targets;
    for (const std::string& u : opt.urls) targets.push_back(parse_url(u));
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (std::string why = velmora::load::server_missing(targets[i].host, targets[i].port); !why.empty()) {
            std::fprintf(stderr, "velmora-load: no server answers at %s (%s); start velmora-server there first\n",
                         opt.urls[i].c_str(), why.c_str());
            return 1;
        }
    std::mt19937_64 master(opt.seed);
    std::string run = velmora::random_hex(*velmora::seeded_crypto(opt.seed), 3);
    std::vector<Player> players(static_cast<std::size_t>(opt.players));
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].handle = "load" + run + "_" + std::to_string(i);
        players[i].target = i % targets.size();
    }
    int threads = std::min(opt.connections, opt.players);
    std::printf("velmora-load: %d players on %zu server(s), %d connections, seed %llu\n", opt.players, targets.size(), threads,
                static_cast<unsigned long long>(opt.seed));
    std::atomic<long> failures{0};
    auto server_cpu = [&] {
        double sum = 0;
        for (int pid : opt.server_pids) sum += cpu_seconds(pid);
        return sum;
    };
    // " ; servers used C CPU-s = R requests per server CPU-second", or nothing without --server-pid.
    auto per_cpu = [&](double cpu_before, long requests) -> std::string {
        if (opt.server_pids.empty()) return "";
        double used = server_cpu() - cpu_before;
        char line[160];
        std::snprintf(line, sizeof line, "; servers used %.2f CPU-s = %.0f requests per server CPU-second", used,
                      used > 0 ? static_cast<double>(requests) / used : 0.0);
        return line;
    };

    // Registration, then a starter turtle for everyone.
    auto t0 = Steady::now();
    on_threads(threads, [&](int t) {
        Link link(targets);
        for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads)) {
            Player& p = players[i];
            json b = json::object();
            b["handle"] = p.handle;
            b["password"] = "load-test-password";
            long resent = 0;
            auto a = link.send_until_answered(p.target, "POST", route(Route::Register), "", b.dump(), &resent);
            // A registration whose reply was lost made the account: signing in finds it.
            if (resent > 0 && a.status == 409) a = link.send_until_answered(p.target, "POST", route(Route::Login), "", b.dump());
            if (a.status != 200 || !is_true(get(a.body, "ok"))) {
                std::fprintf(stderr, "register %s failed: %d %s\n", p.handle.c_str(), a.status, a.raw.c_str());
                ++failures;
                continue;
            }
            p.token = as_text(a.body["token"]);
            static const char* starters[] = {"N01", "N03", "N04"};
            json adopt = json{{"op", velmora::protocol::name(velmora::protocol::Op::Adopt)}, {"args", json::object()}};
            adopt["args"]["id"] = starters[i % 3];
            std::mt19937_64 rng(opt.seed + i);
            adopt["key"] = key(rng);
            link.send_until_answered(p.target, "POST", route(Route::Action), p.token, adopt.dump());
        }
    });
    double register_s = std::chrono::duration<double>(Steady::now() - t0).count();
    std::printf("register: %d accounts in %.2f s (%.0f/s; Argon2id bound)\n", opt.players, register_s, opt.players / register_s);
    if (failures) return 1;

    if (opt.idle_connections > 0) {
        // Many players idle between requests: each holds a keep-alive connection, and those who act
        // must still be answered quickly.
        auto ti = Steady::now();
        IdleConnections idle(targets, opt.idle_connections);
        long opened = idle.exchange(30);
        std::printf("idle: %ld of %d keep-alive connections open and answered in %.2f s\n", opened, opt.idle_connections,
                    std::chrono::duration<double>(Steady::now() - ti).count());
        const int probes = 4;
        std::vector<Tally> health(probes), act(probes);
        auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(opt.idle_seconds));
        double cpu0 = server_cpu();
        on_threads(probes, [&](int t) {
            Link link(targets);
            std::mt19937_64 rng(opt.seed * 4099 + static_cast<std::uint64_t>(t));
            for (std::size_t turn = 0; Steady::now() < until; ++turn) {
                const Player& p = players[(static_cast<std::size_t>(t) + turn * probes) % players.size()];
                auto h = link.send(p.target, "GET", route(Route::Healthz), "");
                health[static_cast<std::size_t>(t)].requests++;
                health[static_cast<std::size_t>(t)].latency_ms.push_back(static_cast<float>(h.ms));
                if (!h.transport || h.status != 200) health[static_cast<std::size_t>(t)].errors++;
                json b = json{{"op", velmora::protocol::name(velmora::protocol::Op::Sync)}, {"args", json::object()}};
                b["key"] = key(rng);
                auto a = link.send(p.target, "POST", route(Route::Action), p.token, b.dump());
                act[static_cast<std::size_t>(t)].requests++;
                act[static_cast<std::size_t>(t)].latency_ms.push_back(static_cast<float>(a.ms));
                if (!a.transport || a.status != 200) act[static_cast<std::size_t>(t)].errors++;
                // About 200 requests a second from the four together: players acting now and then.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        Tally h, a;
        for (const Tally& t : health) h.add(t);
        for (const Tally& t : act) a.add(t);
        std::string cpu = per_cpu(cpu0, h.requests + a.requests);
        // Every idle connection is asked once more: it must still be open and answered.
        long still = idle.exchange(30);
        std::printf("idle: with %ld connections idle for %.0f s: GET /healthz p50 %.2f ms, p99 %.2f ms (errors %ld of %ld); "
                    "POST /action sync p50 %.2f ms, p99 %.2f ms (errors %ld of %ld); %ld still open and answered afterwards%s\n",
                    opened, opt.idle_seconds, percentile(h.latency_ms, 0.5), percentile(h.latency_ms, 0.99), h.errors, h.requests,
                    percentile(a.latency_ms, 0.5), percentile(a.latency_ms, 0.99), a.errors, a.requests, still, cpu.c_str());
        if (h.errors || a.errors || still != opened || opened != opt.idle_connections) failures++;
    }

    // The action mix, bounded by a number of requests and a time limit.
    std::atomic<long> issued{0};
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    auto t1 = Steady::now();
    double cpu1 = server_cpu();
    auto deadline = t1 + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(opt.seconds));
    on_threads(threads, [&](int t) {
        Link link(targets);
        Tally& tally = tallies[static_cast<std::size_t>(t)];
        std::mt19937_64 rng(opt.seed * 7919 + static_cast<std::uint64_t>(t));
        std::vector<std::size_t> mine;
        for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads)) mine.push_back(i);
        for (std::size_t turn = 0;; ++turn) {
            if (issued.fetch_add(1) >= opt.requests || Steady::now() >= deadline) break;
            Player& p = players[mine[turn % mine.size()]];
            json body = next_action(rng);
            body["key"] = key(rng);
            std::string text = body.dump();
            std::string op = as_text(body["op"]);
            auto a = link.send(p.target, "POST", route(Route::Action), p.token, text);
            tally.requests++;
            tally.by_op[op]++;
            tally.latency_ms.push_back(static_cast<float>(a.ms));
            // No reply, or a fault: sent again with the same key until answered, as the game does.
            if (!a.transport || a.status >= 500) {
                ++tally.resends;
                a = link.send_until_answered(p.target, "POST", route(Route::Action), p.token, text, &tally.resends);
            }
            if (!a.transport || a.status != 200 || !a.body.is_object()) {
                tally.errors++;
                continue;
            }
            bool ok = is_true(get(a.body, "ok"));
            if (!ok) tally.refusals++;
            if (ok && op == "photo") p.photos_ok++;
            // A device repeats a mutation whose reply it lost: the repeat must change nothing and
            // get the very same reply.
            if (opt.replay_every > 0 && turn % static_cast<std::size_t>(opt.replay_every) == 0) {
                auto again = link.send_until_answered(p.target, "POST", route(Route::Action), p.token, text, &tally.resends);
                tally.requests++;
                tally.replays++;
                tally.latency_ms.push_back(static_cast<float>(again.ms));
                if (again.raw != a.raw) tally.replay_mismatches++;
            }
        }
    });
    double action_s = std::chrono::duration<double>(Steady::now() - t1).count();
    Tally all;
    for (const Tally& t : tallies) all.add(t);
    std::printf("actions: %ld requests in %.2f s = %.0f requests/s; latency p50 %.2f ms, p99 %.2f ms; errors %ld; "
                "refused by the rules %ld; repeats %ld (differing %ld); resent after a lost reply %ld%s\n",
                all.requests, action_s, all.requests / action_s, percentile(all.latency_ms, 0.5), percentile(all.latency_ms, 0.99),
                all.errors, all.refusals, all.replays, all.replay_mismatches, all.resends, per_cpu(cpu1, all.requests).c_str());
    std::printf("  mix:");
    for (auto& [op, n] : all.by_op) std::printf(" %s %ld", op.c_str(), n);
    std::printf("\n");

    bool consistent = all.errors == 0 && all.replay_mismatches == 0;
    Link checker(targets);
    auto snapshot = [&](json Player::*field) {
        for (Player& p : players) {
            auto a = checker.send_until_answered(p.target, "GET", route(Route::Me), p.token, "");
            if (a.status != 200) {
                std::fprintf(stderr, "GET /me for %s failed: %d\n", p.handle.c_str(), a.status);
                consistent = false;
                continue;
            }
            p.*field = a.body["state"];
        }
    };

    // The market round: everyone lists one unit, buyers race for the listings, some withdraw.
    std::vector<Trade> trades;
    std::map<std::int64_t, Trade> listed;
    std::set<std::int64_t> withdrawn;
    std::int64_t fee_percent = 0;
    double market_s = 0;
    long market_requests = 0;
    if (opt.market) {
        snapshot(&Player::before);
        static const char* goods[] = {"wood0", "stone0", "plant0"};
        std::mutex m;
        auto t2 = Steady::now();
        on_threads(threads, [&](int t) {
            Link link(targets);
            std::mt19937_64 rng(opt.seed * 31 + static_cast<std::uint64_t>(t));
            for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads)) {
                Player& p = players[i];
                for (const char* g : goods) {
                    if (as_int(get(get(p.before, "bag"), g)) < 1) continue;
                    json b = json::object();
                    b["item"] = g;
                    b["price"] = 1 + static_cast<int>(rng() % 20);
                    b["key"] = key(rng);
                    auto a = link.send_until_answered(p.target, "POST", route(Route::MarketList), p.token, b.dump());
                    std::lock_guard lock(m);
                    ++market_requests;
                    if (is_true(get(a.body, "ok"))) listed[as_int(a.body["id"])] = Trade{as_int(a.body["id"]), i, 0, g, as_int(b["price"])};
                    break;
                }
            }
        });
        std::vector<std::int64_t> ids;
        for (auto& [id, l] : listed) ids.push_back(id);
        fee_percent = as_int(get(checker.send_until_answered(0, "GET", route(Route::Market), players[0].token, "").body, "fee_percent"));
        on_threads(threads, [&](int t) {
            Link link(targets);
            std::mt19937_64 rng(opt.seed * 131 + static_cast<std::uint64_t>(t));
            for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads)) {
                Player& p = players[i];
                for (int attempt = 0; attempt < 3 && !ids.empty(); ++attempt) {
                    std::int64_t id = ids[rng() % ids.size()];
                    const Trade& l = listed.at(id);
                    bool own = l.seller == i;
                    json b = json::object();
                    b["id"] = id;
                    b["key"] = key(rng);
                    auto a = link.send_until_answered(p.target, "POST", own ? route(Route::MarketCancel) : route(Route::MarketBuy), p.token, b.dump());
                    std::lock_guard lock(m);
                    ++market_requests;
                    if (a.status != 200) {
                        consistent = false;
                        std::fprintf(stderr, "market request failed: %d %s\n", a.status, a.raw.c_str());
                    }
                    if (!is_true(get(a.body, "ok"))) continue;
                    if (own) withdrawn.insert(id);
                    else {
                        Trade tr = l;
                        tr.buyer = i;
                        trades.push_back(tr);
                    }
                }
            }
        });
        market_s = std::chrono::duration<double>(Steady::now() - t2).count();
        snapshot(&Player::after);
    }

    // Every photo that was answered ok is in the state exactly once, repeats included.
    long photo_faults = 0, unreadable = 0;
    for (Player& p : players) {
        auto a = checker.send_until_answered(p.target, "GET", route(Route::Me), p.token, "");
        if (a.status != 200 || !get(a.body, "state").is_object()) ++unreadable;
        else if (as_int(get(get(a.body["state"], "counts"), "photo")) != p.photos_ok) ++photo_faults;
    }
    if (photo_faults || unreadable) consistent = false;
    std::printf("check: actions %s (%ld of %d accounts differ from their replies, %ld could not be read)\n",
                photo_faults ? "LOST OR DOUBLED" : unreadable ? "NOT CHECKED" : "ok", photo_faults, opt.players, unreadable);

    if (opt.market) {
        std::map<std::int64_t, int> sold;
        for (const Trade& tr : trades) sold[tr.id]++;
        long double_sales = 0, sold_and_withdrawn = 0;
        for (auto& [id, n] : sold) {
            if (n > 1) ++double_sales;
            if (withdrawn.count(id)) ++sold_and_withdrawn;
        }
        // Expected change of each account from the replies alone, then compared with the server.
        std::vector<std::int64_t> tc(players.size(), 0);
        std::vector<std::map<std::string, std::int64_t>> items(players.size());
        std::int64_t fees = 0;
        for (auto& [id, l] : listed) items[l.seller][l.item]--;
        for (std::int64_t id : withdrawn) items[listed[id].seller][listed[id].item]++;
        for (const Trade& tr : trades) {
            std::int64_t fee = std::min(tr.price, (tr.price * fee_percent + 99) / 100);
            fees += fee;
            tc[tr.buyer] -= tr.price;
            tc[tr.seller] += tr.price - fee;
            items[tr.buyer][tr.item]++;
        }
        long account_faults = 0;
        std::int64_t before_total = 0, after_total = 0;
        for (std::size_t i = 0; i < players.size(); ++i) {
            const Player& p = players[i];
            std::int64_t b = as_int(get(p.before, "tc")), a = as_int(get(p.after, "tc"));
            before_total += b;
            after_total += a;
            bool ok = a == b + tc[i];
            for (const char* g : {"wood0", "stone0", "plant0"})
                ok = ok && as_int(get(get(p.after, "bag"), g)) == as_int(get(get(p.before, "bag"), g)) + items[i][g];
            if (!ok) ++account_faults;
        }
        // The listings still open are exactly those neither sold nor withdrawn.
        std::set<std::int64_t> expected_open;
        for (auto& [id, l] : listed)
            if (!sold.count(id) && !withdrawn.count(id)) expected_open.insert(id);
        std::set<std::int64_t> open;
        std::set<std::string> ours;
        for (const Player& p : players) ours.insert(p.handle);
        // Every page of the market: one page holds 500 listings.
        for (std::int64_t page = 1, pages = 1; page <= pages; ++page) {
            auto market = checker.send_until_answered(0, "GET", std::string(route(Route::Market)) + "?page=" + std::to_string(page), players[0].token, "");
            pages = std::max<std::int64_t>(1, as_int(get(market.body, "pages")));
            for (const json& row : market.body["listings"])
                if (ours.count(as_text(row["seller"]))) open.insert(as_int(row["id"]));
        }
        bool market_ok = double_sales == 0 && sold_and_withdrawn == 0 && account_faults == 0 && open == expected_open &&
                         before_total - after_total == fees;
        if (!market_ok) consistent = false;
        std::printf("market: %zu listed, %zu sold, %zu withdrawn, %ld requests in %.2f s; fees %lld TC\n", listed.size(),
                    trades.size(), withdrawn.size(), market_requests, market_s, static_cast<long long>(fees));
        std::printf("check: market %s (double sales %ld, sold and withdrawn %ld, accounts off %ld, open listings %s, "
                    "currency %lld -> %lld)\n",
                    market_ok ? "ok" : "INCONSISTENT", double_sales, sold_and_withdrawn, account_faults,
                    open == expected_open ? "as expected" : "DIFFER", static_cast<long long>(before_total),
                    static_cast<long long>(after_total));
    }
    if (opt.endpoint_seconds > 0) {
        std::printf("endpoints (%d connections, %.0f s each):\n", threads, opt.endpoint_seconds);
        struct Probe {
            const char* name;
            std::function<Link::Answer(Link&, std::mt19937_64&, const Player&)> send;
        };
        const std::vector<Probe> probes = {
            {"POST /account/login",
             [](Link& link, std::mt19937_64&, const Player& p) {
                 json b = json::object();
                 b["handle"] = p.handle;
                 b["password"] = "load-test-password";
                 return link.send(p.target, "POST", route(Route::Login), "", b.dump());
             }},
            {"GET /me", [](Link& link, std::mt19937_64&, const Player& p) { return link.send(p.target, "GET", route(Route::Me), p.token); }},
            {"POST /action sync",
             [](Link& link, std::mt19937_64& rng, const Player& p) {
                 json b = json{{"op", velmora::protocol::name(velmora::protocol::Op::Sync)}, {"args", json::object()}};
                 b["key"] = key(rng);
                 return link.send(p.target, "POST", route(Route::Action), p.token, b.dump());
             }},
            {"GET /market", [](Link& link, std::mt19937_64&, const Player& p) { return link.send(p.target, "GET", route(Route::Market), p.token); }},
            {"GET /rankings/weight",
             [&](Link& link, std::mt19937_64& rng, const Player& p) {
                 // Pages across the whole board, and now and then the player's own turtles.
                 std::size_t pages = std::max<std::size_t>(1, players.size() / 5);
                 std::string path = route(Route::RankingsWeight) + "?page=" + std::to_string(1 + rng() % pages) + "&mine=" + (rng() % 4 ? "0" : "1");
                 return link.send(p.target, "GET", path, p.token);
             }},
            {"GET /community",
             [](Link& link, std::mt19937_64&, const Player& p) { return link.send(p.target, "GET", route(Route::Community), p.token); }},
        };
        for (const Probe& probe : probes) {
            std::vector<Tally> parts(static_cast<std::size_t>(threads));
            auto start = Steady::now();
            double cpu0 = server_cpu();
            auto until = start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(opt.endpoint_seconds));
            on_threads(threads, [&](int t) {
                Link link(targets);
                Tally& tally = parts[static_cast<std::size_t>(t)];
                std::mt19937_64 rng(opt.seed * 977 + static_cast<std::uint64_t>(t));
                std::vector<std::size_t> mine;
                for (std::size_t i = static_cast<std::size_t>(t); i < players.size(); i += static_cast<std::size_t>(threads))
                    mine.push_back(i);
                std::chrono::milliseconds pause(50);
                for (std::size_t turn = 0; Steady::now() < until; ++turn) {
                    auto a = probe.send(link, rng, players[mine[turn % mine.size()]]);
                    tally.requests++;
                    tally.latency_ms.push_back(static_cast<float>(a.ms));
                    if (!a.transport || a.status != 200 || !is_true(get(a.body, "ok"))) tally.errors++;
                    // A server that is down is not flooded: the pause doubles until it answers.
                    if (a.transport) {
                        pause = std::chrono::milliseconds(50);
                    } else {
                        std::this_thread::sleep_for(pause);
                        pause = std::min(pause * 2, std::chrono::milliseconds(2000));
                    }
                }
            });
            double took = std::chrono::duration<double>(Steady::now() - start).count();
            Tally sum;
            for (const Tally& t : parts) sum.add(t);
            std::string cpu = per_cpu(cpu0, sum.requests);
            std::printf("  %-22s %8.0f requests/s  p50 %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  errors %ld of %ld%s\n", probe.name,
                        static_cast<double>(sum.requests) / took, percentile(sum.latency_ms, 0.5), percentile(sum.latency_ms, 0.9),
                        percentile(sum.latency_ms, 0.99), sum.errors, sum.requests,
                        cpu.empty() ? "" : cpu.substr(cpu.find('=') + 1).insert(0, "; ").c_str());
            if (sum.errors) consistent = false;
        }
    }
    if (failures) consistent = false;
    std::printf("result: %s\n", consistent ? "consistent" : "INCONSISTENT");
    return consistent ? 0 : 1;
}
