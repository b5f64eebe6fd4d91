// The session object over real HTTP: the curl transport against a small game server on loopback
// that this test runs, answering as the real one does (accounts, idempotent keys, 401, 500, pages
// that are not JSON, and a slow answer for the time-out).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "../platform/loopback_server.hpp"
#include "support/session_probe.hpp"
#include "platform/curl_transport.hpp"
#include "test_velmora_fakes.hpp"

namespace velmora::testing {
namespace {

// Just enough of the game server: one account, its state, and each mutation key applied once.
class GameServer {
public:
    LoopbackServer loop;
    std::mutex lock;
    json state;
    std::int64_t now = 1'800'000'000;
    int slow_actions = 0;   // the next this many "/action" deliveries answer after the client gave up
    bool expired = false;   // the session token is no longer accepted
    std::vector<std::string> action_keys;  // every key that arrived, in order
    std::vector<std::string> applied_ops;  // ops applied, once per key
    std::map<std::string, json> outcomes;  // key to its first reply
    std::vector<std::pair<std::string, std::string>> auth_seen;  // path, Authorization header

    GameServer() {
        state = fixture_rules().fresh(now - 3600);
        state["fed"] = 0;
        auto& http = loop.http;
        auto login = [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            json body = json::parse(req.body, nullptr, false);
            if (body.value("password", "") != "password-1") {
                res.status = 401;
                return reply(res, {{"ok", false}, {"message", "账号或密码不正确"}});
            }
            std::lock_guard<std::mutex> g(lock);
            reply(res, {{"ok", true}, {"message", ""}, {"token", "tok-1"}, {"handle", body["handle"]},
                        {"state", state}, {"now", now}});
        };
        http.Post("/account/login", login);
        http.Post("/account/register", login);
        http.Get("/me", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            if (!authorised(req)) return unauthorised(res);
            std::lock_guard<std::mutex> g(lock);
            reply(res, {{"ok", true}, {"handle", "river_keeper"}, {"state", state}, {"now", now}});
        });
        http.Post("/account/logout", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            reply(res, {{"ok", authorised(req)}});
        });
        http.Post("/action", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            if (!authorised(req)) return unauthorised(res);
            json body = json::parse(req.body);
            const std::string key = body["key"];
            bool slow = false;
            json answer;
            {
                std::lock_guard<std::mutex> g(lock);
                action_keys.push_back(key);
                if (!outcomes.contains(key)) {
                    applied_ops.push_back(body["op"]);
                    if (body["op"] == "feed") state["fed"] = state["fed"].get<int>() + 1;
                    outcomes[key] = {{"ok", true}, {"message", "已投下龟粮"}, {"state", state}, {"now", now}};
                }
                answer = outcomes[key];
                if (slow_actions > 0) {
                    --slow_actions;
                    slow = true;
                }
            }
            if (slow) loop.nap(4000);
            reply(res, answer);
        });
        http.Get("/boom", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"ok": false, "message": "内部错误"})", "application/json");
        });
        http.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<!doctype html><title>Not Found</title>", "text/html");
        });
        http.Get("/listing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(R"({"ok": false, "message": "挂单不存在"})", "application/json");
        });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            loop.nap(4000);
            reply(res, {{"ok", true}});
        });
        loop.start();
    }

    int fed() {
        std::lock_guard<std::mutex> g(lock);
        return state["fed"].get<int>();
    }

private:
    bool authorised(const httplib::Request& req) {
        std::lock_guard<std::mutex> g(lock);
        return !expired && req.get_header_value("Authorization") == "Bearer tok-1";
    }
    void seen(const httplib::Request& req) {
        std::lock_guard<std::mutex> g(lock);
        auth_seen.emplace_back(req.path, req.get_header_value("Authorization"));
    }
    static void unauthorised(httplib::Response& res) {
        res.status = 401;
        reply(res, {{"ok", false}, {"message", "请重新登录"}});
    }
    static void reply(httplib::Response& res, const json& body) { res.set_content(body.dump(), "application/json"); }
};

// Frames go on until `until` holds.
bool pump(Velmora& v, const std::function<bool()>& until, int limit_ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < end) {
        v.update(0.016);
        if (until()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

struct LoopbackRig : Rig {
    GameServer server;
    LoopbackRig() {
        endpoint = server.loop.url();
        transport = std::make_shared<CurlTransport>();
        timeout_ms = 1000;  // the game's 7 seconds, shortened so the slow answers time out quickly
    }
    std::unique_ptr<Velmora> signed_in() {
        auto v = start();
        v->login("river_keeper", "password-1", false);
        EXPECT_TRUE(pump(*v, [&] { return !v->busy; }));
        EXPECT_EQ(v->mode(), Velmora::Mode::Online);
        return v;
    }
};

TEST(VelmoraLoopback, LostActionIsReplayedAfterARestartWithoutBeingAppliedTwice) {
    for (bool same_action : {true, false}) {
        SCOPED_TRACE(same_action ? "the same action again" : "a different action");
        LoopbackRig rig;
        auto v = rig.signed_in();
        EXPECT_EQ(v->now(), rig.server.now);

        // Both sendings reach the server, which handles the key, but answer after the time-out.
        rig.server.slow_actions = 2;
        json reply;
        v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
        ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
        EXPECT_EQ(reply["message"], "暂时连不上服务器，操作可在重连后核对");
        ASSERT_EQ(rig.server.action_keys.size(), 2u);
        EXPECT_EQ(rig.server.action_keys[0], rig.server.action_keys[1]);
        const std::string key = rig.server.action_keys[0];
        json pending = rig.prefs_on_disk()["pending"][rig.channel("river_keeper")];
        EXPECT_EQ(pending["route"], "/action");
        EXPECT_EQ(pending["body"]["key"], key);
        EXPECT_EQ(rig.server.fed(), 1);

        // The player quits and starts again: the stored token resumes the account at the first frame.
        v.reset();
        v = rig.start();
        EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
        ASSERT_TRUE(pump(*v, [&] { return v->mode() == Velmora::Mode::Online && !v->busy; }));
        rig.events.clear();

        v->action(same_action ? "feed" : "care", json::object(), true, [&](const json& r) { reply = r; });
        ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
        ASSERT_EQ(rig.server.action_keys.size(), 3u) << "the replay goes first and the new action not at all";
        EXPECT_EQ(rig.server.action_keys[2], key);
        EXPECT_EQ(rig.server.applied_ops, std::vector<std::string>{"feed"});
        EXPECT_EQ(rig.server.fed(), 1);
        EXPECT_EQ(test_state(*v)["fed"], 1);
        EXPECT_FALSE(rig.prefs_on_disk()["pending"].contains(rig.channel("river_keeper")));
        if (same_action) {
            EXPECT_TRUE(is_true(reply["ok"]));
            EXPECT_EQ(rig.events, (std::vector<std::string>{"changed", "feedback:已投下龟粮"}));
        } else {
            EXPECT_EQ(reply, json({{"ok", false}}));
            EXPECT_EQ(rig.events,
                      (std::vector<std::string>{"changed", "feedback:已核对上次操作，请确认当前库存后再试"}));
        }
    }
}

TEST(VelmoraLoopback, ExpiredSessionOnActionLocksAndKeepsThePendingEntry) {
    LoopbackRig rig;
    auto v = rig.signed_in();
    rig.server.expired = true;
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    EXPECT_EQ(reply["message"], "登录已过期，请重新登录");
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(v->auth_message, "登录已过期，请重新登录");
    json disk = rig.prefs_on_disk();
    EXPECT_EQ(disk["token"], "");
    EXPECT_EQ(disk["pending"][rig.channel("river_keeper")]["body"]["op"], "feed");

    // Signing in again replays it first; the server applies it then, once.
    rig.server.expired = false;
    v->login("river_keeper", "password-1", false);
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    v->action("feed");
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    EXPECT_EQ(rig.server.fed(), 1);
    EXPECT_EQ(test_state(*v)["fed"], 1);
}

TEST(VelmoraLoopback, RequestOutcomesOverRealHttp) {
    LoopbackRig rig;
    auto v = rig.signed_in();
    struct Case {
        const char* path;
        json reply;
    };
    auto net = [](const char* m) { return json{{"ok", false}, {"network", true}, {"message", m}}; };
    const Case cases[] = {
        {"/boom", net("服务暂时不可用，请稍后重试")},
        {"/page", net("连接中断，请稍后重试")},
        {"/listing", {{"ok", false}, {"message", "挂单不存在"}}},
        {"/slow", net("暂时连不上服务器，操作可在重连后核对")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        json reply;
        v->request(c.path, json::object(), Velmora::Method::GET, [&](const json& r) { reply = r; });
        ASSERT_TRUE(pump(*v, [&] { return !reply.is_null(); }));
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    }
}

TEST(VelmoraLoopback, UnreachableAndUnusableServers) {
    LoopbackServer closed;
    closed.start();
    const std::string gone = closed.url();
    closed.stop();
    struct Case {
        std::string endpoint;
        std::string message;
    };
    const Case cases[] = {
        {gone, "暂时连不上服务器，操作可在重连后核对"},
        {"ftp://127.0.0.1:1", "暂时无法连接，请重试"},
        {"http://[::1", "暂时无法连接，请重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        Rig rig;
        rig.endpoint = c.endpoint;
        rig.transport = std::make_shared<CurlTransport>();
        auto v = rig.start();
        v->open_gate();
        v->login("river_keeper", "password-1", false);
        ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
        EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
        EXPECT_EQ(v->auth_message, c.message);
        EXPECT_EQ(rig.events.back(), "result:false:" + c.message);
    }
}

TEST(VelmoraLoopback, BearerGoesEverywhereButLoginAndRegistration) {
    LoopbackRig rig;
    auto v = rig.signed_in();
    // Only `busy` guards a login, so this registration goes out while a token is held.
    v->login("river_keeper", "password-1", true);
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    v->logout();
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(v->auth_message, "");
    std::map<std::string, std::vector<std::string>> by_path;
    for (const auto& [path, auth] : rig.server.auth_seen) by_path[path].push_back(auth);
    EXPECT_EQ(by_path["/account/login"], std::vector<std::string>{""});
    EXPECT_EQ(by_path["/account/register"], std::vector<std::string>{""}) << "not even while a token is held";
    EXPECT_EQ(by_path["/account/logout"], std::vector<std::string>{"Bearer tok-1"});
}

TEST(VelmoraLoopback, WrongPasswordIsTheServersOwnMessage) {
    LoopbackRig rig;
    auto v = rig.start();
    v->open_gate();
    v->login("river_keeper", "wrong-password", false);
    ASSERT_TRUE(pump(*v, [&] { return !v->busy; }));
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(v->auth_message, "账号或密码不正确");
}

}  // namespace
}  // namespace velmora::testing
