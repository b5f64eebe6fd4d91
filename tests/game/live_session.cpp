// The session against the real game server: the game asks for compact replies, and after every reply
// its state is, text for text, the state a whole reply gives (the stored state, brought into range).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/rules/json_parse.hpp"
#include "support/session_probe.hpp"
#include "platform/curl_transport.hpp"
#include "server_fixture.hpp"
#include "test_velmora_fakes.hpp"

namespace velmora::testing {
namespace {

// The real transport, counting the replies that carried a patch and those that carried a state.
struct CountingTransport : Transport {
    std::shared_ptr<Transport> inner = std::make_shared<CurlTransport>();
    int patches = 0, states = 0;
    void send(HttpRequest request, Done done) override {
        inner->send(std::move(request), [this, done = std::move(done)](const HttpResponse& r) {
            if (r.body.find("\"patch\":") != std::string::npos) ++patches;
            else if (r.body.find("\"state\":") != std::string::npos) ++states;
            done(r);
        });
    }
    void poll() override { inner->poll(); }
    std::size_t in_flight() const override { return inner->in_flight(); }
};

bool run_until(Velmora& v, Transport& t, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        v.update(0.016);
        if (t.in_flight() == 0 && !v.busy && done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(VelmoraLive, CompactRepliesLeaveTheGameWithTheStateAWholeReplyGives) {
    server::testing::TestServer server("sqlite");
    Rig rig;
    auto net = std::make_shared<CountingTransport>();
    rig.transport = net;
    rig.endpoint = "http://127.0.0.1:" + std::to_string(server.port());
    auto v = rig.start();
    v->login("keeper", "password-1", true);
    ASSERT_TRUE(run_until(*v, *net, [&] { return v->mode() == Velmora::Mode::Online; }));

    struct Step {
        std::int64_t wait;
        const char* op;
        json args;
    };
    const std::vector<Step> steps = {
        {1, "welcome", json::object()},
        {1, "voucher", json::object()},
        {5, "adopt", {{"id", "N01"}}},
        {60, "feed", json::object()},
        {5, "decor", {{"mode", "add"}, {"item", "stone3"}, {"x", 0.3}, {"y", 0.5}}},
        {5, "decor", {{"mode", "move"}, {"index", 0}, {"x", 0.4}, {"y", 0.45}}},
        {86400, "sync", json::object()},
        {5, "tank", {{"id", "stream"}, {"extra", true}}},
        {86400 * 3, "feed", json::object()},
        {5, "decor", {{"mode", "remove"}, {"index", 0}}},
        {30, "sync", json::object()},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(n++) + " " + step.op);
        server.clock().advance(step.wait);
        v->action(step.op, step.args, false);
        ASSERT_TRUE(run_until(*v, *net, [] { return true; }));
        json expected = server.stored_state("keeper");
        Rules::bring_into_range(expected);
        EXPECT_EQ(dump_json(test_state(*v)), dump_json(expected));
    }
    EXPECT_EQ(net->states, 2) << "the sign-in and the first action bring the whole state";
    EXPECT_EQ(net->patches, static_cast<int>(steps.size()) - 1);
}

TEST(VelmoraLive, TheDeviceKeepsItsProofAndThePlayerControlsTheSessions) {
    server::testing::TestServer server("sqlite");
    Rig rig;
    auto net = std::make_shared<CountingTransport>();
    rig.transport = net;
    rig.endpoint = "http://127.0.0.1:" + std::to_string(server.port());
    auto v = rig.start();
    v->login("Keeper", "password-1", true);
    ASSERT_TRUE(run_until(*v, *net, [&] { return v->mode() == Velmora::Mode::Online; }));
    const json other_login = {{"handle", "keeper"}, {"password", "password-1"}};
    const std::string elsewhere = as_text(server.post("/account/login", other_login).body["token"]);
    ASSERT_FALSE(elsewhere.empty());
    v->logout();
    ASSERT_TRUE(run_until(*v, *net, [&] { return v->mode() == Velmora::Mode::Gate; }));

    // Someone else guesses until the handle is locked for unknown devices...
    for (int i = 0; i < 6; ++i) server.post("/account/login", {{"handle", "keeper"}, {"password", "guess-" + std::to_string(i)}});
    EXPECT_EQ(server.post("/account/login", other_login).status, 429);
    // ...and this device, after a restart, still signs in with the proof its preferences kept.
    v.reset();
    v = rig.start();
    v->login("KEEPER", "password-1", false);
    ASSERT_TRUE(run_until(*v, *net, [&] { return !v->busy; }));
    EXPECT_EQ(v->mode(), Velmora::Mode::Online) << v->auth_message;

    // A new password ends the session elsewhere and keeps this one.
    v->change_password("password-1", "password-2");
    ASSERT_TRUE(run_until(*v, *net, [] { return true; }));
    EXPECT_EQ(v->mode(), Velmora::Mode::Online);
    EXPECT_EQ(server.get("/me", elsewhere).status, 401);
    const std::string here = as_text(test_prefs(*v)["token"]);
    EXPECT_EQ(server.get("/me", here).status, 200);

    // Signing out everywhere ends this session too, on the server as on the device.
    v->logout_everywhere();
    ASSERT_TRUE(run_until(*v, *net, [&] { return v->mode() == Velmora::Mode::Gate; }));
    EXPECT_EQ(as_text(test_prefs(*v)["token"]), "");
    EXPECT_EQ(server.get("/me", here).status, 401);
    v->login("keeper", "password-2", false);
    ASSERT_TRUE(run_until(*v, *net, [&] { return !v->busy; }));
    EXPECT_EQ(v->mode(), Velmora::Mode::Online) << v->auth_message;
}

}  // namespace
}  // namespace velmora::testing
