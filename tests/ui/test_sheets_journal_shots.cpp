// The journal page, album, tutorial, preferences, credits and the online sheets drawn by the real GL
// renderer into a 1920 x 1080 window from states a player reaches, kept as PNG files under the build
// folder (sheets_shots/) for a look; the online ones against the real game server on loopback with a
// throw-away SQLite database. Skips without a GL context.
#include <chrono>
#include <thread>
#include <tuple>

#include "shots_fixture.hpp"
#include "support/session_probe.hpp"
#include "ui/home.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/visit.hpp"
#include "ui/weight_board.hpp"

#if VELMORA_LIVE_SERVER
#include "platform/curl_transport.hpp"
#include "server_fixture.hpp"
#endif

namespace velmora::sheets_test {
namespace {

using Shots = ShotsWindow;

TEST_F(Shots, JournalAlbumTutorialPreferencesAndCredits) {
    act("adopt", {{"id", "N01"}});
    for (int day = 0; day < 3; ++day) {
        clock->system += 86400;
        act("sync");
        act("feed");
        act("observe");
    }
    // A photograph taken on this device: a crop of the home scene, where the album finds it.
    const json record = {{"species", "N01"}, {"at", clock->system}, {"uid", "shot1"}, {"region", "荷塘湿地"}};
    main().go("龟房");
    frames(3);
    window->render();
    std::optional<kit::Image> scene = window->read_pixels();
    ASSERT_TRUE(scene);
    fs::create_directories(session->photos_dir());
    ASSERT_TRUE(scene->crop(60, 240, 1000, 640)
                    .save_jpeg(session->photos_dir() + "/" + pages::photo_name(*session, record), 88));
    test_state(*session)["photos"] = json::array(
        {record, {{"species", "N03"}, {"at", clock->system - 86400}, {"uid", "x"}, {"region", "溪流石滩"}}});

    main().go("手账");
    frames(2);
    ASSERT_TRUE(shows("查看 2 张影像"));
    shot("journal.png");
    press("查看 2 张影像");
    shot("album.png");
    open("设置");
    shot("settings_local.png");
    press("新手指引");
    shot("tutorial.png");
    open("制作信息");
    shot("credits.png");
    sheets().board().open(main());
    frames(2);
    shot("weight_board_offline.png");
    main().close_sheet();
    test_state(*session)["journal"] = json::array();
    test_state(*session)["photos"] = json::array();
    main().schedule();
    frames(2);
    ASSERT_TRUE(shows("手账的第一页"));
    shot("journal_empty.png");
}

#if VELMORA_LIVE_SERVER

// The online sheets with two other players ("bob" and "cara") who list, exhibit furnished tanks,
// invite and keep turtles, all through the real server.
class OnlineShots : public Shots {
protected:
    std::unique_ptr<server::testing::TestServer> game_server;

    void SetUp() override {
        game_server = std::make_unique<server::testing::TestServer>("sqlite");
        transport = std::make_shared<CurlTransport>();
        endpoint = "http://127.0.0.1:" + std::to_string(game_server->port());
        Shots::SetUp();
    }
    void TearDown() override {
        Shots::TearDown();
        game_server.reset();
    }
    bool until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            frames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return false;
    }
    bool until_shows(const std::string& text) {
        return until([&] { return shows(text); });
    }
};

TEST_F(OnlineShots, ListingsCommunityVisitAndRankings) {
    if (!window) return;
    const std::string bob = game_server->join("bob");
    const std::string cara = game_server->join("cara");
    const json pieces = json::array({
        {{"item", "wood3"}, {"art", "wood"}, {"x", 0.30}, {"y", 0.66}, {"angle", 0}, {"size_pct", 120}},
        {{"item", "plant3"}, {"art", "plant"}, {"x", 0.12}, {"y", 0.48}, {"angle", 0}, {"size_pct", 100}},
        {{"item", "stone6"}, {"art", "rock"}, {"x", 0.78}, {"y", 0.72}, {"angle", 30}, {"size_pct", 90}},
        {{"item", "plant5"}, {"art", "plant"}, {"x", 0.88}, {"y", 0.42}, {"angle", 0}, {"size_pct", 140}},
    });
    const std::vector<std::pair<std::string, std::vector<double>>> herds = {{"bob", {300.5, 120.0, 50.0}},
                                                                            {"cara", {120.0, 80.0}}};
    for (const auto& [handle, weights] : herds)
        game_server->edit_state(handle, [&](json& st) {
            static const char* ids[] = {"N01", "N03", "N05"};
            static const char* names[] = {"青团", "石头", "小满"};
            st["intro"] = 3;
            st["turtles"] = json::object();
            for (std::size_t i = 0; i < weights.size(); ++i)
                st["turtles"][ids[i]] = {{"species", ids[i]}, {"name", names[i]}, {"weight", weights[i]}};
            st["active"] = "N01";
            st["tanks"]["pond"] = pieces;
            st["bag"]["stone0"] = 4;
            st["bag"]["plant1"] = 2;
        });
    for (const auto& [token, item, price] :
         {std::tuple{bob, "stone0", 12}, {bob, "plant1", 26}, {cara, "stone0", 9}})
        ASSERT_TRUE(is_true(
            game_server->mutate("/market/list", {{"item", item}, {"price", price}}, token).body["ok"]));
    for (const std::string& token : {bob, cara})
        ASSERT_TRUE(is_true(game_server->mutate("/community/publish", json::object(), token).body["ok"]));
    ASSERT_TRUE(is_true(game_server->mutate("/community/like", {{"handle", "cara"}}, bob).body["ok"]));

    session->login("alice", "password1", true);
    ASSERT_TRUE(
        until([&] { return session->mode() == Velmora::Mode::Online && transport->in_flight() == 0; }));
    ASSERT_TRUE(is_true(game_server->mutate("/community/friend", {{"handle", "alice"}}, bob).body["ok"]));
    ASSERT_TRUE(is_true(game_server->mutate("/community/friend", {{"handle", "alice"}}, cara).body["ok"]));
    ASSERT_TRUE(is_true(game_server->mutate("/community/friend", {{"handle", "bob"}}, cara).body["ok"]));
    game_server->edit_state("alice", [](json& st) {
        st["intro"] = 3;
        st["turtles"] = {{"N02", {{"species", "N02"}, {"name", "圆圆"}, {"weight", 200.0}}}};
        st["active"] = "N02";
    });
    test_state(*session)["intro"] = 3;
    main().schedule();
    frames(2);

    open("设置");
    shot("settings_online.png");

    open("自然市集");
    press("玩家挂牌");
    ASSERT_TRUE(until_shows("bob   ·   12 TC"));
    shot("market_listings.png");

    CommunitySheet::open(sheets().context());
    ASSERT_TRUE(until_shows("bob 的龟房"));
    frames(2);
    shot("community_exhibits.png");
    press("好友");
    ASSERT_TRUE(until_shows("收到邀请"));
    shot("community_friends.png");
    press("水岸共建");
    ASSERT_TRUE(until_shows("0 / 100"));
    shot("community_shoreline.png");

    VisitSheet::open(sheets().context(), "bob");
    ASSERT_TRUE(until([&] { return main().view_state().opened == SheetId::Visit; }));
    frames(2);
    shot("visit.png");

    game_server->app().service().refresh_rankings(true);
    sheets().board().open(main());
    ASSERT_TRUE(until_shows("全服共 6 只   ·   我的最高名次  第 2 名"));
    frames(2);
    shot("weight_board.png");
}

#endif

}  // namespace
}  // namespace velmora::sheets_test
