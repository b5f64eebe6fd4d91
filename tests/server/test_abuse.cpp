// Hostile clients: compressed-body bombs, bursts that race the throttles, spoofed proxy headers, slow
// clients and a stop in the middle of a burst. Each case is an attack that once worked.
#include <arpa/inet.h>
#include <brotli/encode.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "server/compression.hpp"
#include "server/texts.hpp"
#include "raw_connection.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

// A kibibyte figure of this process from /proc/self/status ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Brotli of `size` bytes of one letter, fed in slices so that the bomb never exists inflated here.
std::string brotli_bomb(std::size_t size) {
    BrotliEncoderState* e = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(e, BROTLI_PARAM_QUALITY, 5);
    BrotliEncoderSetParameter(e, BROTLI_PARAM_LGWIN, 24);
    const std::string slice(1 << 20, 'a');
    std::string out;
    std::vector<uint8_t> buf(1 << 16);
    for (std::size_t done = 0;;) {
        bool last = done >= size;
        std::size_t in = last ? 0 : slice.size();
        const uint8_t* next_in = reinterpret_cast<const uint8_t*>(slice.data());
        do {
            std::size_t avail = buf.size();
            uint8_t* next_out = buf.data();
            BrotliEncoderCompressStream(e, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &in, &next_in, &avail,
                                        &next_out, nullptr);
            out.append(reinterpret_cast<char*>(buf.data()), buf.size() - avail);
        } while (in > 0 || BrotliEncoderHasMoreOutput(e) || (last && !BrotliEncoderIsFinished(e)));
        if (last) break;
        done += slice.size();
    }
    BrotliEncoderDestroyInstance(e);
    return out;
}

json credentials(const std::string& handle, const std::string& password) {
    json j = json::object();
    j["handle"] = handle;
    j["password"] = password;
    return j;
}

// Sends every body at once, spread over the given servers, and gives back the statuses in order.
std::vector<int> burst(const std::vector<const TestServer*>& servers, const std::string& path, const std::vector<json>& bodies) {
    std::vector<int> statuses(bodies.size(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (std::size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] {
            auto c = servers[i % servers.size()]->client();
            ++ready;
            while (ready < static_cast<int>(bodies.size())) std::this_thread::yield();
            if (auto r = c.Post(path, bodies[i].dump(), "application/json")) statuses[i] = r->status;
        });
    for (auto& t : threads) t.join();
    return statuses;
}

class Abuse : public ServerTest {};

TEST_P(Abuse, CompressedRequestBodiesAreRefusedUnread) {
    const std::string br = brotli_bomb(256u << 20);
    const std::string gz = gzip(std::string(60u << 20, '{'), 9);
    ASSERT_LT(br.size(), 1024u);
    ASSERT_LT(gz.size(), HttpServer::MAX_BODY);
    s().get("/healthz");
    // The peak resident size is measured from here on.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long idle = status_kib("VmRSS");
    struct Case {
        const char* path;
        const char* encoding;
        const std::string* body;
    };
    const Case cases[] = {{"/account/register", "br", &br},   {"/account/login", "gzip", &gz},
                          {"/action", "deflate", &gz},        {"/account/register", "identity, br", &br},
                          {"/account/register", "GZIP", &gz}};
    std::vector<std::thread> threads;
    std::vector<std::optional<httplib::Response>> results(std::size(cases) * 2);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            const Case& k = cases[i % std::size(cases)];
            auto c = s().client();
            if (auto r = c.Post(k.path, {{"Content-Encoding", k.encoding}}, *k.body, "application/json")) results[i] = *r;
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        ASSERT_TRUE(r) << cases[i % std::size(cases)].encoding;
        EXPECT_EQ(r->status, 415);
        json body = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r->body;
        EXPECT_FALSE(is_true(body["ok"]));
        EXPECT_EQ(as_text(body["message"]), text::BAD_BODY);
    }
    const long peak = status_kib("VmHWM");
    EXPECT_LT(peak - idle, 8 * 1024) << "idle " << idle << " KiB, peak " << peak << " KiB";
    // An uncompressed body is still welcome, and no account came of the bombs.
    json form = json::object();
    form["handle"] = "after_bombs";
    form["password"] = "correct-horse";
    auto plain = s().client().Post("/account/register", {{"Content-Encoding", "identity"}}, form.dump(), "application/json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), 1);
}

// A login from `peer` claiming to be forwarded for `claimed`, sent raw so that the peer's own
// address is what the server sees.
Answer login_via(const TestServer& s, const std::string& handle, const std::string& forwarded_for) {
    auto r = s.client().Post("/account/login", {{"X-Forwarded-For", forwarded_for}}, credentials(handle, "wrong-password").dump(),
                             "application/json");
    Answer a;
    if (r) {
        a.status = r->status;
        a.raw = r->body;
    }
    return a;
}

TEST_P(Abuse, ForwardedForHeadersFromUntrustedPeersAreIgnored) {
    // Twenty failures from one address, each claiming another client, still lock that address.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(login_via(s(), "spoof" + std::to_string(i), "198.51.100." + std::to_string(i)).status, 401) << i;
    EXPECT_EQ(login_via(s(), "spoof19", "198.51.100.19").status, 429);
    EXPECT_EQ(login_via(s(), "spoof20", "198.51.100.20, 203.0.113.1").status, 429);
    EXPECT_NE(s().log_text().find(" 127.0.0.1 POST /account/login 429"), std::string::npos) << s().log_text();
}

class BehindProxy : public ServerTest {
    void tweak(Config& c) override { c.trusted_proxies = TrustedProxies("127.0.0.0/8"); }
};

TEST_P(BehindProxy, EachForwardedClientHasLimitsOfItsOwn) {
    // One player's failures lock that player's address, not everyone behind the proxy.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(login_via(s(), "noisy" + std::to_string(i), "6.6.6.6, 198.51.100.7").status, 401) << i;
    EXPECT_EQ(login_via(s(), "noisy19", "198.51.100.7").status, 429);
    EXPECT_EQ(login_via(s(), "quiet", "198.51.100.8").status, 401);
    // A spoofed far-left entry is not the client: the proxy appended the real one.
    EXPECT_EQ(login_via(s(), "sneaky", "198.51.100.8, 198.51.100.7").status, 429);
    std::string log = s().log_text();
    EXPECT_NE(log.find(" 198.51.100.7 POST /account/login 429"), std::string::npos) << log;
    EXPECT_NE(log.find(" 198.51.100.8 POST /account/login 401"), std::string::npos) << log;
}

VELMORA_BACKENDS(BehindProxy);

class BodyBudget : public ServerTest {
    void tweak(Config& c) override {
        c.body_budget_mib = 1;
        c.request_seconds = 30;
    }
};

TEST_P(BodyBudget, SlowBodiesPastTheBudgetAreRefusedAndTheRestServed) {
    // Each slow body announces 60,000 bytes and sends a few: one mebibyte holds thirteen of them.
    std::vector<std::unique_ptr<RawConnection>> slow;
    int refused = 0;
    for (int i = 0; i < 30; ++i) {
        slow.push_back(std::make_unique<RawConnection>(s().port()));
        ASSERT_TRUE(slow.back()->send("POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 60000\r\n\r\n{\"op\""));
        std::string got = slow.back()->receive(200);
        if (got.find("HTTP/1.1 503") == 0) ++refused;
    }
    EXPECT_EQ(refused, 30 - 13);
    // Small bodies that come whole still find room, and the budget comes back as bodies end.
    const std::string token = s().join("budgeted");
    slow.clear();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(s().action(token, "sync").status, 200) << i;
    auto c = s().client();
    std::string big(50000, ' ');
    for (int i = 0; i < 20; ++i) {
        auto r = c.Post("/account/login", big + R"({"handle": "budgeted", "password": "correct-horse"})", "application/json");
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->status, 200) << i;
    }
}

VELMORA_BACKENDS(BodyBudget);

class SlowClients : public ServerTest {
    void tweak(Config& c) override {
        c.request_seconds = 2;
        c.keepalive_seconds = 30;
    }
};

TEST_P(SlowClients, HeadersTricklingInNeitherStopTheServerNorOutliveTheRequestDeadline) {
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawConnection>(s().port()));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("POST /account/login HTTP/1.1\r\nHost: velmora\r\n");
    }
    // One header line from each every half second, for longer than a request may take.
    std::atomic<bool> done{false};
    std::atomic<int> refused_writes{0};
    std::thread trickle([&] {
        for (int round = 0; round < 8 && !done; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            for (auto& c : slow)
                if (!c->send("X-Slow-" + std::to_string(round) + ": 1\r\n")) ++refused_writes;
        }
    });
    for (int i = 0; i < 5; ++i) {
        Answer health = s().get("/healthz");
        EXPECT_EQ(health.status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Past the two-second deadline every one of them was closed without an answer.
    int closed = 0;
    for (auto& c : slow) {
        bool gone = false;
        std::string got = c->receive(4000, &gone);
        if (gone && got.empty()) ++closed;
    }
    done = true;
    trickle.join();
    EXPECT_EQ(closed, 64);
    EXPECT_EQ(s().get("/healthz").status, 200);
}

TEST_P(SlowClients, AnIdleKeepAliveConnectionIsServedAgain) {
    RawConnection c(s().port());
    ASSERT_TRUE(c.send("GET /healthz HTTP/1.1\r\nHost: velmora\r\n\r\n"));
    EXPECT_NE(c.receive(1000).find("HTTP/1.1 200"), std::string::npos);
    // Longer than a request may take, but idle between requests: still open.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(c.send("GET /healthz HTTP/1.1\r\nHost: velmora\r\n\r\n"));
    std::string again = c.receive(1000);
    EXPECT_NE(again.find("HTTP/1.1 200"), std::string::npos) << again;
    EXPECT_NE(again.find("\"ok\":true"), std::string::npos) << again;
}

// With one worker, a worker that waited on a client not reading its replies would stop the server.
class OneWorker : public ServerTest {
    void tweak(Config& c) override {
        c.threads = 1;
        c.keepalive_seconds = 30;
    }
};

TEST_P(OneWorker, AClientThatStopsReadingHoldsNoWorkerAndLaterGetsEveryReplyWhole) {
    std::string token = s().join("hoarder");
    // A long life record makes a large state, so that the replies soon fill every socket buffer.
    s().edit_state("hoarder", [](json& state) {
        for (int i = 0; i < 120; ++i)
            state["journal"].push_back(json{{"at", TestServer::START}, {"title", "记录"}, {"body", std::string(300, 'x')}, {"icon", ""}});
    });
    const std::string me = "GET /me HTTP/1.1\r\nHost: velmora\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    Answer one = s().get("/me", token);
    ASSERT_EQ(one.status, 200);
    // Requests pipelined on one connection whose replies (tens of megabytes) no socket buffer holds.
    const int requests = 900;
    RawConnection greedy(s().port(), 4096);
    ASSERT_TRUE(greedy.connected());
    std::thread sender([&] {
        std::string all;
        for (int i = 0; i < requests; ++i) all += me;
        greedy.send(all);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The one worker is free for everyone else meanwhile.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s().get("/healthz").status, 200);
    std::string got;
    const std::string status = "HTTP/1.1 200 OK\r\n";
    auto count = [&] {
        int n = 0;
        for (auto at = got.find(status); at != std::string::npos; at = got.find(status, at + 1)) ++n;
        return n;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count() < requests && std::chrono::steady_clock::now() < until) got += greedy.receive(200);
    sender.join();
    EXPECT_EQ(count(), requests);
    // Byte for byte the reply every other request got, in one piece after another.
    const std::string body = one.raw;
    std::size_t bodies = 0;
    for (auto at = got.find(body); at != std::string::npos; at = got.find(body, at + body.size())) ++bodies;
    EXPECT_EQ(bodies, static_cast<std::size_t>(requests));
}

VELMORA_BACKENDS(SlowClients);
VELMORA_BACKENDS(OneWorker);

class ConnectionLimits : public ServerTest {
    void tweak(Config& c) override {
        c.max_connections_per_address = 4;
        c.keepalive_seconds = 30;
    }
};

TEST_P(ConnectionLimits, PastTheLimitOfOneAddressNewConnectionsAreRefusedClearly) {
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(s().port()));
        ASSERT_TRUE(held.back()->send("GET /healthz HTTP/1.1\r\nHost: velmora\r\n\r\n"));
        EXPECT_NE(held.back()->receive(1000).find("HTTP/1.1 200"), std::string::npos) << i;
    }
    RawConnection extra(s().port());
    extra.send("GET /healthz HTTP/1.1\r\nHost: velmora\r\n\r\n");
    bool closed = false;
    std::string refused = extra.receive(2000, &closed);
    EXPECT_NE(refused.find("HTTP/1.1 503"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Connection: close"), std::string::npos) << refused;
    json body = json::parse(refused.substr(refused.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << refused;
    EXPECT_EQ(as_text(body["message"]), text::BUSY);
    EXPECT_TRUE(closed);
    // A place freed is a place taken.
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(s().get("/healthz").status, 200);
}

VELMORA_BACKENDS(ConnectionLimits);

TEST_P(Abuse, AStopFinishesEveryRequestAlreadyReceived) {
    for (int i = 0; i < 24; ++i) s().join("drained" + std::to_string(i));
    // An idle keep-alive connection does not hold the stop up.
    RawConnection idle(s().port());
    ASSERT_TRUE(idle.send("GET /healthz HTTP/1.1\r\nHost: velmora\r\n\r\n"));
    EXPECT_NE(idle.receive(1000).find("HTTP/1.1 200"), std::string::npos);
    // Every login is sent in full before the stop; most are still queued behind the password hashes.
    std::vector<std::unique_ptr<RawConnection>> logins;
    for (int i = 0; i < 24; ++i) {
        logins.push_back(std::make_unique<RawConnection>(s().port()));
        std::string body = credentials("drained" + std::to_string(i), "correct-horse").dump();
        ASSERT_TRUE(logins.back()->send("POST /account/login HTTP/1.1\r\nHost: velmora\r\nContent-Type: application/json\r\n"
                                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto t0 = std::chrono::steady_clock::now();
    s().app().stop();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int answered = 0;
    for (auto& c : logins) {
        bool closed = false;
        std::string reply = c->receive(2000, &closed);
        // Answered (before the stop began, or during the drain) and then closed.
        if (reply.rfind("HTTP/1.1 200", 0) == 0 && closed) ++answered;
        else ADD_FAILURE() << "closed " << closed << ": " << reply.substr(0, 200);
    }
    EXPECT_EQ(answered, 24);
    EXPECT_LT(took, 10.0);
    bool closed = false;
    idle.receive(1000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(RawConnection(s().port()).send("GET /healthz HTTP/1.1\r\n\r\n") && RawConnection(s().port()).connected());
}

VELMORA_BACKENDS(Abuse);

class Throttles : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (server) second = std::make_unique<TestServer>(s(), 0);
    }
    void TearDown() override { second.reset(); }
    void tweak(Config& c) override {
        c.threads = 64;
    }
    std::unique_ptr<TestServer> second;
};

TEST_P(Throttles, ABurstOfGuessesGetsNoMoreVerificationsThanTheLimit) {
    s().join("besieged", "correct-horse");
    std::vector<json> guesses;
    for (int i = 0; i < 150; ++i) guesses.push_back(credentials("besieged", "guess-" + std::to_string(i)));
    std::vector<int> statuses = burst({&s(), second.get()}, "/account/login", guesses);
    long wrong = std::count(statuses.begin(), statuses.end(), 401);
    long throttled = std::count(statuses.begin(), statuses.end(), 429);
    EXPECT_LE(wrong, Service::HANDLE_FAILURES);
    EXPECT_EQ(wrong + throttled, 150);
    // Every password checked for the handle is on its record of failures.
    EXPECT_LE(s().sql("SELECT COUNT(*) FROM throttle_events WHERE kind = 'handle' AND subject = 'besieged'").int64(0, 0),
              Service::HANDLE_FAILURES);
    // Locked now: the right password is refused unchecked.
    EXPECT_EQ(s().post("/account/login", credentials("besieged", "correct-horse")).status, 429);
}

TEST_P(Throttles, TheRightPasswordAtTheEndOfABurstDoesNotGetIn) {
    s().join("guarded", "correct-horse");
    std::vector<json> tries;
    for (int i = 0; i < 39; ++i) tries.push_back(credentials("guarded", "guess-" + std::to_string(i)));
    tries.push_back(credentials("guarded", "correct-horse"));
    std::vector<std::thread> threads;
    std::vector<int> statuses(tries.size(), 0);
    for (std::size_t i = 0; i + 1 < tries.size(); ++i)
        threads.emplace_back([&, i] {
            auto r = (i % 2 ? *second : s()).client().Post("/account/login", tries[i].dump(), "application/json");
            if (r) statuses[i] = r->status;
        });
    // The right password comes last: once the guesses have taken the handle's verifications.
    for (int i = 0; i < 500; ++i) {
        if (s().sql("SELECT COUNT(*) FROM throttle_events WHERE kind = 'handle' AND subject = 'guarded'").int64(0, 0) >=
            Service::HANDLE_FAILURES)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Answer last = s().post("/account/login", tries.back());
    for (auto& t : threads) t.join();
    EXPECT_EQ(last.status, 429) << last.raw;
    EXPECT_LE(std::count(statuses.begin(), statuses.end(), 401), Service::HANDLE_FAILURES);
}

TEST_P(Throttles, ABurstOfRegistrationsMakesNoMoreAccountsThanTheLimit) {
    std::vector<json> forms;
    for (int i = 0; i < 150; ++i) forms.push_back(credentials("swarm" + std::to_string(i), "correct-horse"));
    std::vector<int> statuses = burst({&s(), second.get()}, "/account/register", forms);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), Config{}.register_limit);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 150 - Config{}.register_limit);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), Config{}.register_limit);
}

VELMORA_BACKENDS(Throttles);

}  // namespace
}  // namespace velmora::server::testing
