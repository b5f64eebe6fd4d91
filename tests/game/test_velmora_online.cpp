// The session object's server link on a fake transport: how each outcome of a request maps to a
// reply, the account operations, the game clock online, and mutations with their pending record
// and replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "test_velmora_fakes.hpp"
#include "support/session_probe.hpp"

namespace velmora::testing {
namespace {

using Outcome = HttpResponse::Outcome;

constexpr std::int64_t SERVER_NOW = 1'800'000'000;

json server_state(std::int64_t tc = 500) {
    json s = fixture_rules().fresh(SERVER_NOW - 1000);
    s["tc"] = tc;
    s["intro"] = 3;
    return s;
}

// Starts on the desktop in local trial mode and signs in as `handle`.
std::unique_ptr<Velmora> signed_in(Rig& rig, const std::string& handle = "river_keeper") {
    auto v = rig.start();
    v->login(handle, "password-1", false);
    rig.net->answer(200, server_state_reply(server_state(), SERVER_NOW, handle));
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    rig.events.clear();
    return v;
}

json pending_of(const Rig& rig, const std::string& handle = "river_keeper") {
    json disk = rig.prefs_on_disk();
    return disk["pending"].value(rig.channel(handle), json());
}

// ---------------------------------------------------------------- request

TEST(VelmoraRequest, EveryOutcomeMapsToItsReply) {
    struct Case {
        const char* name;
        std::string path;
        HttpResponse response;
        json reply;
        bool locks;
    };
    const json object = {{"ok", false}, {"message", "名称已被使用"}, {"extra", 1}};
    auto net = [](const char* m) { return json{{"ok", false}, {"network", true}, {"message", m}}; };
    const Case cases[] = {
        {"cannot start", "/action", FakeTransport::unstarted(), net("暂时无法连接，请重试"), false},
        {"no answer", "/action", FakeTransport::lost(), net("暂时连不上服务器，操作可在重连后核对"), false},
        {"401 on a game path", "/action", FakeTransport::answered(401, "{}"),
         {{"ok", false}, {"message", "登录已过期，请重新登录"}}, true},
        {"401 on a read", "/market", FakeTransport::answered(401, "<html>"),
         {{"ok", false}, {"message", "登录已过期，请重新登录"}}, true},
        {"401 on login is the server's reply", "/account/login", FakeTransport::answered(401, object.dump()), object,
         false},
        {"401 on register", "/account/register", FakeTransport::answered(401, object.dump()), object, false},
        {"401 on logout", "/account/logout", FakeTransport::answered(401, object.dump()), object, false},
        {"401 on an account path without JSON", "/account/login", FakeTransport::answered(401, "denied"),
         net("连接中断，请稍后重试"), false},
        {"500", "/action", FakeTransport::answered(500, object.dump()), net("服务暂时不可用，请稍后重试"), false},
        {"503", "/me", FakeTransport::answered(503, ""), net("服务暂时不可用，请稍后重试"), false},
        {"404 with JSON comes back unchanged", "/action", FakeTransport::answered(404, object.dump()), object, false},
        {"404 with HTML", "/action", FakeTransport::answered(404, "<html><body>nope</body></html>"),
         net("连接中断，请稍后重试"), false},
        {"200 with a list", "/market", FakeTransport::answered(200, "[1,2]"), net("连接中断，请稍后重试"), false},
        {"200 with a bare text", "/market", FakeTransport::answered(200, "\"ok\""), net("连接中断，请稍后重试"), false},
        {"200 not UTF-8", "/market", FakeTransport::answered(200, "{\"m\": \"\xff\xfe\"}"), net("连接中断，请稍后重试"),
         false},
        {"200 empty", "/market", FakeTransport::answered(200, ""), net("连接中断，请稍后重试"), false},
        {"200 without ok", "/market", FakeTransport::answered(200, "{\"rows\": []}"), json{{"rows", json::array()}},
         false},
        {"query kept off the path test", "/rankings/weight?page=1&mine=0", FakeTransport::answered(401, "{}"),
         {{"ok", false}, {"message", "登录已过期，请重新登录"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto v = signed_in(rig);
        json reply;
        v->request(c.path, json::object(), Velmora::Method::POST, [&](const json& r) { reply = r; });
        EXPECT_TRUE(reply.is_null()) << "the reply waits for the frame loop";
        rig.net->answer(c.response);
        v->update(0.016);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(v->mode() == Velmora::Mode::Gate, c.locks);
        EXPECT_EQ(v->mode() == Velmora::Mode::Online, !c.locks);
        if (c.locks) {
            EXPECT_EQ(v->auth_message, "登录已过期，请重新登录");
            EXPECT_EQ(rig.prefs_on_disk()["token"], "");
            EXPECT_FALSE(v->has_state());
        }
    }
}

TEST(VelmoraRequest, HeadersAddressAndBody) {
    Rig rig;
    auto v = signed_in(rig);  // token "tok-river_keeper"
    struct Case {
        std::string path;
        Velmora::Method method;
        json body;
        bool bearer;
        std::string sent_body;
    };
    const Case cases[] = {
        {"/account/login", Velmora::Method::POST, {{"handle", "a"}}, false, R"({"handle":"a"})"},
        {"/account/register", Velmora::Method::POST, json::object(), false, "{}"},
        {"/account/logout", Velmora::Method::POST, json::object(), true, "{}"},
        {"/me", Velmora::Method::GET, {{"ignored", true}}, true, ""},
        {"/action", Velmora::Method::POST, nullptr, true, "{}"},
        {"/community/visit/a%2Fb", Velmora::Method::GET, json::object(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        v->request(c.path, c.body, c.method);
        const auto& r = rig.net->last();
        const std::size_t i = rig.net->sent.size() - 1;
        EXPECT_EQ(r.url, std::string(TEST_ENDPOINT) + c.path);
        EXPECT_EQ(r.method, c.method == Velmora::Method::GET ? "GET" : "POST");
        EXPECT_EQ(r.timeout_ms, 7000);
        EXPECT_TRUE(rig.net->has_header(i, "Content-Type: application/json"));
        EXPECT_EQ(rig.net->has_bearer(i), c.bearer);
        if (c.bearer) {
            EXPECT_TRUE(rig.net->has_header(i, "Authorization: Bearer tok-river_keeper"));
        }
        EXPECT_EQ(r.body, c.sent_body);
    }
    // Without a token no bearer goes anywhere.
    Rig anon;
    auto a = anon.start();
    a->request("/rankings/weight?page=1&mine=0", json::object(), Velmora::Method::GET);
    EXPECT_FALSE(anon.net->has_bearer(0));
}

TEST(VelmoraRequest, UnauthorisedWithoutAnySignInLeavesLocalTrialAlone) {
    Rig rig;
    auto v = rig.start();
    json reply;
    v->request("/rankings/weight?page=1&mine=0", json::object(), Velmora::Method::GET,
               [&](const json& r) { reply = r; });
    rig.net->answer(401, json{{"ok", false}});
    v->update(0.016);
    EXPECT_EQ(reply["message"], "登录已过期，请重新登录");
    EXPECT_NE(v->mode(), Velmora::Mode::Gate);
    EXPECT_TRUE(v->has_state());
}

TEST(VelmoraRequest, ReplyAfterTheSessionIsGoneIsDropped) {
    Rig rig;
    auto v = rig.start();
    bool ran = false;
    v->request("/market", json::object(), Velmora::Method::GET, [&](const json&) { ran = true; });
    v.reset();
    rig.net->answer(200, json{{"ok", true}});
    rig.net->poll();
    EXPECT_FALSE(ran);
}

// ---------------------------------------------------------------- login, resume, logout

TEST(VelmoraAccount, LoginAdoptsTheServerStateAndStoresTheToken) {
    Rig rig;
    auto v = rig.start();
    rig.events.clear();
    v->login("  river_keeper\u3000", "pass word ", false);
    EXPECT_TRUE(v->busy);
    const auto& r = rig.net->last();
    EXPECT_EQ(r.url, std::string(TEST_ENDPOINT) + "/account/login");
    EXPECT_EQ(json::parse(r.body), json({{"handle", "river_keeper"}, {"password", "pass word "}}));
    EXPECT_FALSE(rig.net->has_bearer(0));
    v->login("again", "x", true);
    EXPECT_EQ(rig.net->sent.size(), 1u) << "a second login while busy does nothing";

    rig.net->answer(200, server_state_reply(server_state(777), SERVER_NOW));
    v->update(0.016);
    EXPECT_FALSE(v->busy);
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    EXPECT_NE(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(v->account, "river_keeper");
    EXPECT_EQ(test_state(*v)["tc"], 777);
    EXPECT_EQ(v->rules.catalog["economy"]["tank_cost"], 99);
    EXPECT_EQ(v->auth_message, "");
    EXPECT_EQ(rig.prefs_on_disk()["token"], "tok-river_keeper");
    EXPECT_EQ(rig.events, (std::vector<std::string>{"changed", "result:true:"}));
}

TEST(VelmoraAccount, FailedLoginKeepsTheModeAndReportsTheMessage) {
    struct Case {
        HttpResponse response;
        std::string message;
    };
    const Case cases[] = {
        {FakeTransport::answered(200, R"({"ok": false, "message": "密码不正确"})"), "密码不正确"},
        {FakeTransport::answered(401, R"({"ok": false, "message": "密码不正确"})"), "密码不正确"},
        {FakeTransport::answered(409, R"({"ok": false})"), "连接中断，请重试"},
        {FakeTransport::answered(200, R"({"message": "没有 ok"})"), "没有 ok"},
        {FakeTransport::lost(), "暂时连不上服务器，操作可在重连后核对"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Rig rig;
        auto v = rig.start();
        v->open_gate();
        rig.events.clear();
        v->login("river_keeper", "password-1", true);
        EXPECT_EQ(rig.net->last().url, std::string(TEST_ENDPOINT) + "/account/register");
        rig.net->answer(c.response);
        v->update(0.016);
        EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
        EXPECT_NE(v->mode(), Velmora::Mode::Online);
        EXPECT_FALSE(v->busy);
        EXPECT_EQ(v->auth_message, c.message);
        EXPECT_EQ(rig.events, std::vector<std::string>{"result:false:" + c.message});
        EXPECT_EQ(rig.prefs_on_disk()["token"], "");
    }
}

TEST(VelmoraAccount, ResumeShowsItsHintAndAnExpiredTokenLocks) {
    Rig rig;
    rig.store_prefs({{"token", "old-token"}});
    auto v = rig.start();
    v->update(0.016);
    EXPECT_EQ(rig.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(v->auth_message, "正在核对上次登录…");
    rig.net->answer(401, json{{"ok", false}});
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(v->busy);
    EXPECT_EQ(v->auth_message, "登录已过期，请重新登录");
    EXPECT_EQ(rig.events.back(), "result:false:登录已过期，请重新登录");
    EXPECT_EQ(rig.prefs_on_disk()["token"], "");
    EXPECT_FALSE(fs::exists(rig.save_file())) << "a resume never touches the local save";
}

TEST(VelmoraAccount, ResumeLeadsOnline) {
    Rig rig;
    rig.store_prefs({{"token", "tok-river_keeper"}});
    auto v = rig.start();
    v->update(0.016);
    json reply = server_state_reply(server_state(), SERVER_NOW);
    reply.erase("token");
    rig.net->answer(200, reply);
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    EXPECT_EQ(test_prefs(*v)["token"], "tok-river_keeper");
    EXPECT_EQ(rig.events.back(), "result:true:");
}

TEST(VelmoraAccount, LogoutSignsOutOnTheDeviceWhateverTheServerSays) {
    struct Case {
        HttpResponse response;
        std::string message;
    };
    const Case cases[] = {
        {FakeTransport::answered(200, R"({"ok": true})"), ""},
        {FakeTransport::answered(200, R"({"ok": false, "message": "x"})"), "已在本机退出，云端会话未能确认注销"},
        {FakeTransport::answered(401, R"({"ok": false})"), "已在本机退出，云端会话未能确认注销"},
        {FakeTransport::lost(), "已在本机退出，云端会话未能确认注销"},
    };
    for (const auto& c : cases) {
        Rig rig;
        auto v = signed_in(rig);
        v->logout();
        EXPECT_TRUE(v->busy);
        EXPECT_TRUE(rig.net->has_bearer(rig.net->sent.size() - 1));
        EXPECT_EQ(rig.net->last().body, "{}");
        rig.net->answer(c.response);
        v->update(0.016);
        EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
        EXPECT_NE(v->mode(), Velmora::Mode::Online);
        EXPECT_FALSE(v->busy);
        EXPECT_EQ(v->auth_message, c.message);
        EXPECT_EQ(rig.prefs_on_disk()["token"], "");
    }
}

TEST(VelmoraAccount, TheDeviceProofIsKeptPerServerAndHandleAndSentWithItsLogins) {
    Rig rig;
    auto v = rig.start();
    v->login("River_Keeper", "password-1", false);
    json reply = server_state_reply(server_state(), SERVER_NOW);
    reply["device"] = std::string(64, 'd');
    rig.net->answer(200, reply);
    v->update(0.016);
    ASSERT_EQ(v->mode(), Velmora::Mode::Online);
    EXPECT_EQ(rig.prefs_on_disk()["devices"][std::string(TEST_ENDPOINT) + "|river_keeper"], std::string(64, 'd'));
    v->logout();
    rig.net->answer(200, json::parse(R"({"ok": true})"));
    v->update(0.016);
    // Signing out keeps the proof; the same handle in any case sends it, another handle does not,
    // nor does a registration.
    for (auto [handle, create, sends] : {std::tuple{"river_keeper", false, true}, {"RIVER_KEEPER", false, true},
                                         {"other_keeper", false, false}, {"river_keeper", true, false}}) {
        v->login(handle, "password-1", create);
        EXPECT_EQ(json::parse(rig.net->last().body).contains("device"), sends) << handle << create;
        rig.net->answer(200, json::parse(R"({"ok": false, "message": "x"})"));
        v->update(0.016);
    }
}

TEST(VelmoraAccount, AWrongCurrentPasswordKeepsThePlayerSignedIn) {
    Rig rig;
    auto v = signed_in(rig);
    v->change_password("not-it", "password-2");
    EXPECT_EQ(rig.net->last().url, std::string(TEST_ENDPOINT) + "/account/password");
    EXPECT_EQ(json::parse(rig.net->last().body)["new_password"], "password-2");
    rig.net->answer(403, json::parse(R"({"ok": false, "message": "当前密码不正确"})"));
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    EXPECT_FALSE(v->busy);
    EXPECT_NE(std::find(rig.events.begin(), rig.events.end(), "feedback:当前密码不正确"), rig.events.end());
    // Signing out everywhere, refused, keeps the player here too; granted, it signs out.
    v->logout_everywhere();
    rig.net->answer(FakeTransport::lost());
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    v->logout_everywhere();
    rig.net->answer(200, json::parse(R"({"ok": true, "message": "已在所有设备上退出登录"})"));
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(rig.prefs_on_disk()["token"], "");
}

// ---------------------------------------------------------------- the game clock online

TEST(VelmoraClock, OnlineTimeCountsWholeSecondsFromTheServersTime) {
    Rig rig;
    auto v = signed_in(rig);
    EXPECT_EQ(v->now(), SERVER_NOW);
    rig.clock->system += 86400 * 30;  // the device's own clock is set a month ahead: no effect
    rig.clock->ticks += 999;
    EXPECT_EQ(v->now(), SERVER_NOW);
    rig.clock->ticks += 1;
    EXPECT_EQ(v->now(), SERVER_NOW + 1);
    rig.clock->ticks += 61'999;
    EXPECT_EQ(v->now(), SERVER_NOW + 62);

    // A state reply without `now` makes the clock follow the device from then on.
    json reply = {{"ok", true}, {"message", ""}, {"state", server_state()}};
    v->action("sync", json::object(), false);
    rig.net->answer(200, reply);
    v->update(0.016);
    EXPECT_EQ(v->now(), rig.clock->system);
    EXPECT_EQ(v->rules.catalog["economy"], v->rules.packaged_economy()) << "no economy means the packaged one";
    v->lock_account();
    rig.clock->system += 5;
    EXPECT_EQ(v->now(), rig.clock->system);
}

// ---------------------------------------------------------------- mutations

TEST(VelmoraMutate, KeyIsWrittenBeforeTheRequestLeavesAndDroppedOnAnswer) {
    Rig rig;
    auto v = signed_in(rig);
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_TRUE(v->busy);
    const json body = rig.net->last_mutation();
    ASSERT_TRUE(body["key"].is_string());
    const std::string key = body["key"];
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(body, json({{"op", "feed"}, {"args", json::object()}, {"key", key}}));
    EXPECT_TRUE(rig.net->last_body().contains("have") && rig.net->last_body()["have"].is_null())
        << "a game that holds no revision asks for compact replies all the same";
    // What the server may already have handled is on disk when the request leaves.
    json at_send = json::parse(rig.net->sent.back().prefs_at_send);
    EXPECT_EQ(at_send["pending"][rig.channel("river_keeper")], json({{"route", "/action"}, {"body", body}}));

    json answer = server_state_reply(server_state(321), SERVER_NOW + 5);
    answer["message"] = "已投下龟粮";
    rig.net->answer(200, answer);
    v->update(0.016);
    EXPECT_EQ(reply, answer);
    EXPECT_FALSE(v->busy);
    EXPECT_EQ(test_state(*v)["tc"], 321);
    EXPECT_TRUE(pending_of(rig).is_null());
    EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:已投下龟粮", "changed"}));

    v->action("feed");
    EXPECT_NE(rig.net->last_body()["key"], key) << "a new mutation gets a new key";
}

TEST(VelmoraMutate, ACompactReplyChangesTheStateAsTheServerSentItAndTheNextSendingNamesItsRevision) {
    Rig rig;
    auto v = signed_in(rig);
    v->action("feed");
    json whole = server_state_reply(server_state(100), SERVER_NOW + 1);
    whole["revision"] = 7;
    rig.net->answer(200, whole);
    v->update(0.016);
    v->action("feed");
    EXPECT_EQ(rig.net->last_body()["have"], 7);
    json after = whole["state"];
    after["tc"] = 90;
    after["fresh_key"] = "new";
    rig.net->answer(200, json{{"ok", true}, {"message", ""}, {"patch", {{"tc", 90}, {"fresh_key", "new"}}}, {"base", 7},
                              {"revision", 8}, {"now", SERVER_NOW + 2}});
    v->update(0.016);
    json shown = after;
    Rules::bring_into_range(shown);
    EXPECT_EQ(test_state(*v).dump(), shown.dump());
    EXPECT_EQ(v->now(), SERVER_NOW + 2);

    // A patch against a revision this game does not hold changes nothing; the next sending names none.
    v->action("feed");
    EXPECT_EQ(rig.net->last_body()["have"], 8);
    rig.net->answer(200, json{{"ok", true}, {"message", ""}, {"patch", {{"tc", 1}}}, {"base", 3}, {"revision", 9}});
    v->update(0.016);
    EXPECT_EQ(test_state(*v)["tc"], 90);
    v->action("feed");
    EXPECT_TRUE(rig.net->last_body()["have"].is_null());
}

TEST(VelmoraMutate, FirstSendingLostIsSentOnceMoreWithTheSameKeyThenStaysPending) {
    Rig rig;
    auto v = signed_in(rig);
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    rig.net->answer(FakeTransport::lost());
    v->update(0.016);
    ASSERT_EQ(rig.net->sent.size(), 3u);  // login, then the mutation twice
    EXPECT_EQ(rig.net->sent[1].request.body, rig.net->sent[2].request.body);
    EXPECT_TRUE(v->busy);
    rig.net->answer(FakeTransport::lost());
    v->update(0.016);
    EXPECT_EQ(rig.net->sent.size(), 3u) << "only one retry at once";
    EXPECT_FALSE(v->busy);
    EXPECT_EQ(reply["message"], "暂时连不上服务器，操作可在重连后核对");
    EXPECT_EQ(pending_of(rig)["body"], rig.net->mutation_body(1));
    EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:暂时连不上服务器，操作可在重连后核对", "changed"}));
}

TEST(VelmoraMutate, SecondSendingAnsweredConfirmsTheMutation) {
    Rig rig;
    auto v = signed_in(rig);
    v->mutate("/market/buy", {{"id", 12}});
    rig.net->answer(FakeTransport::answered(502, ""));
    v->update(0.016);
    rig.net->answer(200, json{{"ok", true}, {"message", "已买下"}});
    v->update(0.016);
    EXPECT_TRUE(pending_of(rig).is_null());
    EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:已买下", "changed"}));
}

TEST(VelmoraMutate, ReplyWithoutStateKeepsStateAndToastFollowsTheFlag) {
    struct Case {
        bool notify;
        json answer;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {true, {{"ok", true}, {"message", "已点赞"}}, {"feedback:已点赞", "changed"}},
        {false, {{"ok", true}, {"message", "已点赞"}}, {"changed"}},
        {false, {{"ok", false}, {"message", "今天已点过"}}, {"feedback:今天已点过", "changed"}},
        {false, {{"ok", false}}, {"feedback:连接暂时中断", "changed"}},
        {true, {{"ok", true}, {"message", ""}}, {"feedback:", "changed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        Rig rig;
        auto v = signed_in(rig);
        const json before = test_state(*v);
        v->mutate("/community/like", {{"handle", "friend"}}, c.notify);
        rig.net->answer(200, c.answer);
        v->update(0.016);
        EXPECT_EQ(test_state(*v), before);
        EXPECT_EQ(rig.events, c.events);
    }
}

TEST(VelmoraMutate, RefusedWithoutSendingWhenBusyOfflineOrInvalid) {
    Rig rig;
    auto v = signed_in(rig);
    v->busy = true;
    json reply;
    v->mutate("/action", {{"op", "feed"}}, true, [&](const json& r) { reply = r; });
    EXPECT_EQ(reply, json({{"ok", false}}));
    v->busy = false;
    const std::size_t sent = rig.net->sent.size();
    EXPECT_TRUE(rig.events.empty());

    Rig offline;
    auto o = offline.start();
    o->mutate("/community/publish", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_EQ(reply, json({{"ok", false}}));
    EXPECT_TRUE(offline.net->sent.empty());

    v->mutate("/account/delete", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_EQ(rig.net->sent.size(), sent) << "a route outside the nine is never sent";
    EXPECT_EQ(reply, json({{"ok", false}, {"message", "操作已失效，请重试"}}));
    EXPECT_TRUE(pending_of(rig).is_null());
    EXPECT_FALSE(v->busy);
}

TEST(VelmoraMutate, ActionWhileAMutationIsInFlightIsRefused) {
    Rig rig;
    auto v = signed_in(rig);
    v->action("feed");
    json reply;
    v->action("care", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_EQ(reply, json({{"ok", false}}));
    EXPECT_EQ(rig.events, std::vector<std::string>{"feedback:上一步操作正在保存"});
    // The job check waits too.
    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", 0}}});
    const std::size_t sent = rig.net->sent.size();
    for (int i = 0; i < 4; ++i) v->update(1.0);
    EXPECT_EQ(rig.net->sent.size(), sent);
}

TEST(VelmoraMutate, UnauthorisedActionLocksAndKeepsThePendingEntry) {
    Rig rig;
    auto v = signed_in(rig);
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    const json body = rig.net->last_mutation();
    rig.net->answer(401, json{{"ok", false}});
    v->update(0.016);
    EXPECT_EQ(rig.net->sent.size(), 2u) << "a 401 is no network failure: not sent again";
    EXPECT_EQ(reply, json({{"ok", false}, {"message", "登录已过期，请重新登录"}}));
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(v->busy);
    EXPECT_EQ(v->auth_message, "登录已过期，请重新登录");
    EXPECT_EQ(pending_of(rig)["body"], body);
    EXPECT_EQ(rig.prefs_on_disk()["token"], "");

    // Signing in again as the same account replays it before the next action.
    v->login("river_keeper", "password-1", false);
    rig.net->answer(200, server_state_reply(server_state(), SERVER_NOW));
    v->update(0.016);
    v->action("feed");
    EXPECT_EQ(rig.net->last_mutation(), body);
}

TEST(VelmoraMutate, SignedOutDuringTheExchangeTheAnswerIsNotAdopted) {
    Rig rig;
    auto v = signed_in(rig);
    v->action("feed");                                                   // request 1
    v->request("/market", json::object(), Velmora::Method::GET);         // request 2, a sheet's read
    rig.net->answer_at(2, FakeTransport::answered(401, "{}"));
    v->update(0.016);
    ASSERT_EQ(v->mode(), Velmora::Mode::Gate);
    rig.net->answer_at(1, FakeTransport::answered(200, server_state_reply(server_state(9), SERVER_NOW).dump()));
    v->update(0.016);
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(v->has_state()) << "gate mode holds no state";
    EXPECT_FALSE(v->busy);
    EXPECT_FALSE(pending_of(rig).is_null()) << "not confirmed while signed out: replayed after the next sign-in";
}

// ---------------------------------------------------------------- replay of a pending mutation

struct ReplayRig {
    Rig rig;
    std::unique_ptr<Velmora> v;
    json entry;
    explicit ReplayRig(json stored_entry, const std::string& handle = "river_keeper") : entry(std::move(stored_entry)) {
        rig.store_prefs({{"token", "tok-" + handle}, {"pending", {{rig.channel(handle), entry}}}, {"url", TEST_ENDPOINT}});
        v = rig.start();
        v->update(0.016);
        json r = server_state_reply(server_state(), SERVER_NOW, handle);
        r.erase("token");
        rig.net->answer(200, r);
        v->update(0.016);
        rig.events.clear();
    }
};

const json FEED_ENTRY = {{"route", "/action"},
                         {"body", {{"op", "feed"}, {"args", {{"n", 2.0}, {"list", {1.0, "a"}}}}, {"key", "0123456789abcdef0123456789abcdef"}}}};

TEST(VelmoraReplay, SameActionIsNotSentTwice) {
    ReplayRig r(FEED_ENTRY);
    json reply;
    // The arguments come back from JSON text as reals; the same whole numbers still match.
    r.v->action("feed", {{"list", {1, "a"}}, {"n", 2}}, true, [&](const json& x) { reply = x; });
    ASSERT_EQ(r.rig.net->sent.size(), 2u);
    EXPECT_EQ(r.rig.net->last_mutation(), FEED_ENTRY["body"]);
    json answer = server_state_reply(server_state(42), SERVER_NOW + 9);
    answer["message"] = "已投下龟粮";
    r.rig.net->answer(200, answer);
    r.v->update(0.016);
    EXPECT_EQ(r.rig.net->sent.size(), 2u) << "the new action was the replayed one";
    EXPECT_EQ(reply, answer);
    EXPECT_EQ(test_state(*r.v)["tc"], 42);
    EXPECT_FALSE(r.v->busy);
    EXPECT_TRUE(pending_of(r.rig).is_null());
    EXPECT_EQ(r.rig.events, (std::vector<std::string>{"changed", "feedback:已投下龟粮"}));
}

TEST(VelmoraReplay, DifferentActionIsRefusedAfterTheReplay) {
    for (json args : {json{{"n", 3}, {"list", {1, "a"}}}, json{{"n", 2}}, json{{"n", 2.5}, {"list", {1, "a"}}}}) {
        SCOPED_TRACE(args.dump());
        ReplayRig r(FEED_ENTRY);
        json reply;
        r.v->action("feed", args, false, [&](const json& x) { reply = x; });
        r.rig.net->answer(200, json{{"ok", true}, {"message", "已投下龟粮"}});
        r.v->update(0.016);
        EXPECT_EQ(r.rig.net->sent.size(), 2u) << "the new action is not sent";
        EXPECT_EQ(reply, json({{"ok", false}}));
        EXPECT_EQ(r.rig.events,
                  (std::vector<std::string>{"changed", "feedback:已核对上次操作，请确认当前库存后再试"}));
        EXPECT_TRUE(pending_of(r.rig).is_null());
    }
}

TEST(VelmoraReplay, SameActionWithoutNotifyAndAnswerWithoutMessage) {
    ReplayRig r(FEED_ENTRY);
    r.v->action("feed", {{"n", 2}, {"list", {1, "a"}}}, true);
    r.rig.net->answer(200, json{{"ok", true}});
    r.v->update(0.016);
    EXPECT_EQ(r.rig.events, (std::vector<std::string>{"changed", "feedback:已核对上次操作"}));
}

TEST(VelmoraReplay, UndeliverableEntryBlocksNewMutations) {
    ReplayRig r(FEED_ENTRY);
    json reply;
    r.v->mutate("/community/publish", json::object(), true, [&](const json& x) { reply = x; });
    r.rig.net->answer(FakeTransport::lost());
    r.v->update(0.016);
    r.rig.net->answer(FakeTransport::lost());
    r.v->update(0.016);
    ASSERT_EQ(r.rig.net->sent.size(), 3u);
    EXPECT_EQ(r.rig.net->sent[2].request.body, r.rig.net->sent[1].request.body);
    EXPECT_EQ(r.rig.net->sent[2].request.url, std::string(TEST_ENDPOINT) + "/action");
    EXPECT_TRUE(is_true(reply["network"]));
    EXPECT_FALSE(r.v->busy);
    EXPECT_EQ(r.rig.events, std::vector<std::string>{"feedback:上一次保存仍待确认，请重连后再试"});
    EXPECT_EQ(pending_of(r.rig), FEED_ENTRY);
}

TEST(VelmoraReplay, OldEntryFormsAndInvalidRoutes) {
    // An entry without `body` is itself the body, on "/action".
    ReplayRig legacy(json{{"op", "care"}, {"args", json::object()}, {"key", "k1"}});
    legacy.v->action("care");
    EXPECT_EQ(legacy.rig.net->last().url, std::string(TEST_ENDPOINT) + "/action");
    EXPECT_EQ(legacy.rig.net->last_mutation(), legacy.entry);
    legacy.rig.net->answer(200, json{{"ok", true}, {"message", "已清洁"}});
    legacy.v->update(0.016);
    EXPECT_EQ(legacy.rig.net->sent.size(), 2u) << "same op and args: not sent again";
    EXPECT_EQ(legacy.rig.events.back(), "feedback:已清洁");

    // A route no longer served is dropped without being sent, and the new mutation is refused.
    ReplayRig stale(json{{"route", "/market/old"}, {"body", {{"key", "k2"}}}});
    json reply;
    stale.v->action("care", json::object(), true, [&](const json& x) { reply = x; });
    EXPECT_EQ(stale.rig.net->sent.size(), 1u);
    EXPECT_EQ(reply, json({{"ok", false}}));
    EXPECT_TRUE(pending_of(stale.rig).is_null());
    EXPECT_EQ(stale.rig.events, (std::vector<std::string>{"changed", "feedback:已核对上次操作，请确认当前库存后再试"}));
}

TEST(VelmoraReplay, EntriesStayApartPerServerAndAccount) {
    Rig rig;
    const json other = {{"route", "/action"}, {"body", {{"op", "feed"}, {"key", "k"}}}};
    rig.store_prefs({{"token", "tok-river_keeper"},
                     {"pending", {{"https://other.test|river_keeper", other}, {rig.channel("someone_else"), other}}}});
    auto v = rig.start();
    v->update(0.016);
    rig.net->answer(200, server_state_reply(server_state(), SERVER_NOW));
    v->update(0.016);
    v->action("care");
    EXPECT_EQ(rig.net->last_body()["op"], "care") << "no entry of this channel: the new action goes straight out";
    rig.net->answer(200, json{{"ok", true}, {"message", ""}});
    v->update(0.016);
    EXPECT_EQ(rig.prefs_on_disk()["pending"].size(), 2u);
}

}  // namespace
}  // namespace velmora::testing
