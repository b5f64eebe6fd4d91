// The sheets that talk to the game server: the players' market tab, the community sheet with its
// four tabs, and the visiting sheet; over a scripted server that the tests answer by hand.
#include "online_fixture.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/market.hpp"
#include "ui/sheets/visit.hpp"

#include <algorithm>

#include "game/decor_pose.hpp"
#include "game/protocol/patch.hpp"
#include "game/rules/decor_roles.hpp"
#include "kit/painter.hpp"

#if VELMORA_LIVE_SERVER
#include <chrono>
#include <thread>

#include "platform/curl_transport.hpp"
#include "server_fixture.hpp"
#include "ui/weight_board.hpp"
#endif

namespace velmora::sheets_test {
namespace {

json listing(int id, const std::string& item, const std::string& seller, int price) {
    return {{"id", id}, {"item", item}, {"seller", seller}, {"price", price}};
}

json community(json exhibits = json::array(), json friends = json::array(), json project = json::object()) {
    return {{"ok", true}, {"exhibits", exhibits}, {"friends", friends}, {"project", project}};
}

class PlayersMarket : public OnlineSheets {
protected:
    // Signs in, opens the market on the listings tab and answers its read with `listings`.
    void open_listings(const json& listings, const std::function<void(json&)>& edit = {}) {
        sign_in("alice", edit);
        open("自然市集");
        press("玩家挂牌");
        reply("/market?sort=price", json{{"ok", true}, {"listings", listings}});
    }
    kit::DropDown* stock() {
        auto all = all_of<kit::DropDown>();
        return all.empty() ? nullptr : all[0];
    }
    kit::TextField* field(const std::string& hint) {
        for (kit::TextField* f : all_of<kit::TextField>())
            if (f->placeholder == hint) return f;
        return nullptr;
    }
};

TEST_F(OnlineSheets, OfflineTheListingsTabAndTheCommunityShowTheAccountNoticeAndSendNothing) {
    open("自然市集");
    press("玩家挂牌");
    for (const char* sheet : {"自然市集", "好友与展览"}) {
        SCOPED_TRACE(sheet);
        if (std::string(sheet) == "好友与展览") CommunitySheet::open(sheets().context()), frame();
        EXPECT_TRUE(shows("连接在线龟房"));
        EXPECT_TRUE(shows("使用账号后可参观好友龟房、展示造景和交易素材。"));
        EXPECT_FALSE(shows("成交费率 5%"));
        EXPECT_FALSE(shows("展览"));
    }
    EXPECT_TRUE(server->sent.empty());
    press("账号与连接");
    EXPECT_EQ(main->view_state().opened, SheetId::Settings);
}

TEST_F(PlayersMarket, ShowsTheFeeAndOnlyTradableStockInTheBagsOrder) {
    open_listings(json::array(), [](json& s) {
        s["bag"] = {{"food", 5}, {"wood0", 2}, {"plant0", 0}, {"stone0", 3}};
    });
    EXPECT_TRUE(shows("成交费率 5%"));
    ASSERT_NE(stock(), nullptr);
    // Food is not tradable and the empty waterweed entry is left out.
    EXPECT_EQ(stock()->items(), (std::vector<std::string>{"枯木枝 ×2", "河卵石 ×3"}));
    EXPECT_EQ(stock()->selected(), 0);
    EXPECT_EQ(field("单价 TC")->text(), "25");
    EXPECT_TRUE(shows("暂无符合条件的挂牌"));
}

TEST_F(PlayersMarket, NineListingsMakeThreePagesOfFourAndThePagerWraps) {
    json listings = json::array();
    for (int i = 0; i < 9; ++i) listings.push_back(listing(i + 1, "plant0", "bob", 10 + i));
    open_listings(listings);
    auto count_rows = [&] { return int(buttons("购买").size()); };
    EXPECT_EQ(count_rows(), 4);
    EXPECT_TRUE(shows("1 / 3 页"));
    tap(icon_buttons("right").back());
    EXPECT_EQ(count_rows(), 4);
    tap(icon_buttons("right").back());
    EXPECT_TRUE(shows("3 / 3 页"));
    EXPECT_EQ(count_rows(), 1);
    EXPECT_TRUE(shows("bob   ·   18 TC"));
    tap(icon_buttons("right").back());
    EXPECT_TRUE(shows("1 / 3 页"));
}

TEST_F(PlayersMarket, OwnListingsAreWithdrawnAndOthersBoughtEachRefetchingTheMarket) {
    open_listings(json::array({listing(7, "wood0", "alice", 30), listing(8, "stone0", "bob", 12)}));
    ASSERT_EQ(buttons("收回挂牌").size(), 1u);
    ASSERT_EQ(buttons("购买").size(), 1u);
    EXPECT_TRUE(shows("alice   ·   30 TC"));

    struct Case {
        const char* button;
        const char* path;
        int id;
    };
    for (const Case& c : {Case{"收回挂牌", "/market/cancel", 7}, Case{"购买", "/market/buy", 8}}) {
        SCOPED_TRACE(c.button);
        const std::size_t before = server->sent.size();
        press(c.button);
        ASSERT_EQ(server->paths(before), std::vector<std::string>{c.path});
        const json body = ScriptedServer::body_of(server->sent[before]);
        EXPECT_EQ(as_int(body["id"]), c.id);
        EXPECT_EQ(body["key"].get<std::string>().size(), 32u);
        reply(c.path, json{{"ok", true}, {"message", "成交"}});
        EXPECT_EQ(server->paths(before), (std::vector<std::string>{c.path, "/market?sort=price"}));
        reply("/market?sort=price", json{{"ok", true}, {"listings", json::array({listing(8, "stone0", "bob", 12)})}});
    }
}

TEST_F(PlayersMarket, ListingSendsTheChosenItemAndWholePriceThenTheControlsStartAfresh) {
    open_listings(json::array(), [](json& s) { s["bag"] = {{"wood0", 2}, {"stone0", 3}}; });
    stock()->select(1);
    type_into(field("单价 TC"), "40");
    const std::size_t before = server->sent.size();
    press("挂牌一份");
    ASSERT_EQ(server->paths(before), std::vector<std::string>{"/market/list"});
    const json body = ScriptedServer::body_of(server->sent[before]);
    EXPECT_EQ(body["item"], "stone0");
    EXPECT_TRUE(body["price"].is_number_integer());
    EXPECT_EQ(as_int(body["price"]), 40);
    reply("/market/list", json{{"ok", true}, {"message", "已挂牌"}});
    reply("/market?sort=price", json{{"ok", true}, {"listings", json::array({listing(3, "stone0", "alice", 40)})}});
    EXPECT_EQ(stock()->selected(), 0);
    EXPECT_EQ(field("单价 TC")->text(), "25");
    EXPECT_TRUE(shows("收回挂牌"));
}

TEST_F(PlayersMarket, APriceThatIsNoWholeNumberIsRefusedOnTheSpotAndNothingIsSent) {
    open_listings(json::array(), [](json& s) { s["bag"] = {{"wood0", 2}}; });
    for (const char* text : {"12.5", "abc", "", "  "}) {
        SCOPED_TRACE(text);
        type_into(field("单价 TC"), text);
        const std::size_t before = server->sent.size();
        press("挂牌一份");
        EXPECT_TRUE(server->paths(before).empty());
        EXPECT_EQ(main->last_message, "单价请填写整数 TC");
        // The player's text is still there to correct.
        EXPECT_EQ(field("单价 TC")->text(), text);
    }
}

TEST_F(PlayersMarket, WithNothingTradableTheDropDownIsEmptyAndListingSendsNothing) {
    open_listings(json::array(), [](json& s) { s["bag"] = {{"food", 9}}; });
    EXPECT_TRUE(stock()->items().empty());
    const std::size_t before = server->sent.size();
    press("挂牌一份");
    EXPECT_TRUE(server->paths(before).empty());
}

TEST_F(PlayersMarket, SearchFiltersByItemNameOnlyWhenApplied) {
    open_listings(json::array({listing(1, "plant0", "bob", 5), listing(2, "wood0", "bob", 6)}));
    type_into(field("搜索商品"), "木");
    EXPECT_EQ(buttons("购买").size(), 2u);  // typed, not applied
    tap(icon_buttons("search").front());
    EXPECT_EQ(sheets().sheet<MarketSheet>().online.filter, "木");
    EXPECT_EQ(buttons("购买").size(), 1u);
    EXPECT_TRUE(shows("枯木枝"));
    EXPECT_EQ(field("搜索商品")->text(), "木");

    type_into(field("搜索商品"), "珊瑚");
    tap(icon_buttons("search").front());
    EXPECT_TRUE(shows("暂无符合条件的挂牌"));
    EXPECT_TRUE(shows("1 / 1 页"));
}

TEST_F(PlayersMarket, AFailedReadToastsAndKeepsTheListingsOnScreen) {
    open_listings(json::array({listing(1, "plant0", "bob", 5)}));
    sheets().fetch_data(protocol::Route::Market);
    reply("/market?sort=price", json{{"ok", false}, {"message", "市集维护中"}});
    EXPECT_EQ(main->last_message, "市集维护中");
    sheets().fetch_data(protocol::Route::Market);
    ASSERT_TRUE(server->fail("/market?sort=price"));
    frame();
    EXPECT_EQ(main->last_message, "暂时连不上服务器，操作可在重连后核对");
    sheets().fetch_data(protocol::Route::Market);
    reply("/market?sort=price", json{{"ok", false}});
    EXPECT_EQ(main->last_message, "读取失败");
    EXPECT_EQ(buttons("购买").size(), 1u);
}

TEST_F(PlayersMarket, ARefusedMutationIsNotFollowedByARead) {
    open_listings(json::array({listing(1, "plant0", "bob", 5)}));
    const std::size_t before = server->sent.size();
    press("购买");
    reply("/market/buy", json{{"ok", false}, {"message", "龟币不足"}});
    EXPECT_EQ(server->paths(before), std::vector<std::string>{"/market/buy"});
    EXPECT_EQ(main->last_message, "龟币不足");
}

// ---- community ----------------------------------------------------------------------------------

class Community : public OnlineSheets {
protected:
    void open_community(const json& data) {
        sign_in();
        CommunitySheet::open(sheets().context());
        frame();
        ASSERT_EQ(server->paths().back(), "/community");
        reply("/community", data);
    }
};

TEST_F(Community, OpeningFetchesOnceAndExhibitRowsShowTheirCounts) {
    open_community(community(json::array({
        {{"handle", "bob"}, {"habitat", "pond"}, {"likes", 3}, {"stars", 1}, {"saved", true}},
        {{"handle", "cara"}, {"habitat", "estuary"}, {"stars", 0}},
    })));
    EXPECT_EQ(server->paths(), (std::vector<std::string>{"/account/login", "/community"}));
    EXPECT_TRUE(shows("bob 的龟房"));
    EXPECT_TRUE(shows("池塘生态缸  ·  3 次赞赏  ·  1 人收藏"));
    EXPECT_TRUE(shows("河口半咸水缸  ·  0 次赞赏  ·  0 人收藏"));
    EXPECT_EQ(buttons("参观").size(), 2u);
    EXPECT_EQ(kind(button("展览")), "active");

    press("收藏");
    EXPECT_EQ(server->paths().back(), "/community");  // every tab change reads again
    EXPECT_TRUE(shows("bob 的龟房"));
    EXPECT_FALSE(shows("cara 的龟房"));
}

TEST_F(Community, WithoutExhibitsBothHallTabsShowTheEmptyHallText) {
    open_community(community(json::array({{{"handle", "bob"}, {"habitat", "pond"}, {"saved", false}}})));
    press("收藏");
    EXPECT_TRUE(shows("展厅还没有作品，可以展出自己的第一处造景。"));
    reply("/community", community());
    press("展览");
    EXPECT_TRUE(shows("展厅还没有作品，可以展出自己的第一处造景。"));
}

TEST_F(Community, PublishingSendsOnlyTheKeyAndReadsTheCommunityAgain) {
    open_community(community());
    const std::size_t before = server->sent.size();
    press("展示当前生态缸");
    ASSERT_EQ(server->paths(before), std::vector<std::string>{"/community/publish"});
    // Beside the key goes only the revision the game holds, which asks for a compact reply.
    json body = ScriptedServer::body_of(server->sent[before]);
    EXPECT_TRUE(body.contains(protocol::HAVE));
    body.erase(protocol::HAVE);
    EXPECT_EQ(body.size(), 1u);
    EXPECT_TRUE(body.contains("key"));
    reply("/community/publish", json{{"ok", true}, {"message", "已展出"}});
    EXPECT_EQ(server->paths(before), (std::vector<std::string>{"/community/publish", "/community"}));
    reply("/community", community(json::array({{{"handle", "alice"}, {"habitat", "pond"}}})));
    EXPECT_TRUE(shows("alice 的龟房"));
}

TEST_F(Community, FriendRowsOfferWhatEachStatusAllows) {
    open_community(community(json::array(), json::array({
        {{"handle", "bob"}, {"status", "accepted"}, {"incoming", true}},
        {{"handle", "cara"}, {"status", "pending"}, {"incoming", true}},
        {{"handle", "dan"}, {"status", "pending"}, {"incoming", false}},
    })));
    press("好友");
    reply("/community", community(json::array(), json::array({
        {{"handle", "bob"}, {"status", "accepted"}, {"incoming", true}},
        {{"handle", "cara"}, {"status", "pending"}, {"incoming", true}},
        {{"handle", "dan"}, {"status", "pending"}, {"incoming", false}},
    })));
    EXPECT_TRUE(shows("已成为好友"));
    EXPECT_TRUE(shows("收到邀请"));
    EXPECT_TRUE(shows("已发出邀请"));
    EXPECT_EQ(buttons("参观").size(), 1u);
    ASSERT_EQ(buttons("接受邀请").size(), 1u);
    EXPECT_EQ(kind(button("接受邀请")), "active");

    // Accepting is exactly an invitation to the inviter.
    std::size_t before = server->sent.size();
    press("接受邀请");
    ASSERT_EQ(server->paths(before), std::vector<std::string>{"/community/friend"});
    EXPECT_EQ(ScriptedServer::body_of(server->sent[before])["handle"], "cara");
    reply("/community/friend", json{{"ok", true}, {"message", "已成为好友"}});
    reply("/community", community());

    // An invitation goes out as typed, spaces included.
    kit::TextField* handle = all_of<kit::TextField>().at(0);
    EXPECT_EQ(handle->placeholder, "输入对方账号");
    type_into(handle, " erin ");
    before = server->sent.size();
    press("发出好友邀请");
    ASSERT_EQ(server->paths(before), std::vector<std::string>{"/community/friend"});
    EXPECT_EQ(ScriptedServer::body_of(server->sent[before])["handle"], " erin ");
}

TEST_F(Community, AReceivedInvitationCanBeDeclinedAndASentOneWithdrawn) {
    const json rows = json::array({
        {{"handle", "bob"}, {"status", "accepted"}, {"incoming", true}},
        {{"handle", "cara"}, {"status", "pending"}, {"incoming", true}},
        {{"handle", "dan"}, {"status", "pending"}, {"incoming", false}},
    });
    open_community(community(json::array(), rows));
    press("好友");
    reply("/community", community(json::array(), rows));
    // Only the invitations have them: one each.
    ASSERT_EQ(buttons("婉拒").size(), 1u);
    ASSERT_EQ(buttons("撤回邀请").size(), 1u);
    EXPECT_EQ(kind(button("婉拒")), "outlined");
    struct Case {
        const char* button;
        const char* path;
        const char* handle;
    };
    for (const Case& c : {Case{"婉拒", "/community/decline", "cara"}, Case{"撤回邀请", "/community/withdraw", "dan"}}) {
        std::size_t before = server->sent.size();
        press(c.button);
        ASSERT_EQ(server->paths(before), std::vector<std::string>{c.path}) << c.button;
        EXPECT_EQ(ScriptedServer::body_of(server->sent[before])["handle"], c.handle);
        reply(c.path, json{{"ok", true}, {"message", "已婉拒邀请"}});
        // Then the community is read again.
        EXPECT_EQ(server->paths().back(), "/community") << c.button;
        reply("/community", community(json::array(), rows));
    }
}

TEST_F(Community, FriendsArePagedByFour) {
    json friends = json::array();
    for (int i = 0; i < 5; ++i) friends.push_back({{"handle", "f" + std::to_string(i)}, {"status", "accepted"}});
    open_community(community(json::array(), friends));
    press("好友");
    reply("/community", community(json::array(), friends));
    EXPECT_EQ(buttons("参观").size(), 4u);
    EXPECT_TRUE(shows("1 / 2 页"));
    tap(icon_buttons("right").back());
    EXPECT_EQ(buttons("参观").size(), 1u);
    EXPECT_TRUE(shows("f4"));
}

TEST_F(Community, TheShorelineProjectShowsProgressAndContributes) {
    open_community(community(json::array(), json::array(), json{{"units", 37}}));
    press("水岸共建");
    reply("/community", community(json::array(), json::array(), json{{"units", 37}}));
    EXPECT_TRUE(shows("河岸水草修复"));
    EXPECT_TRUE(shows("37 / 100"));
    EXPECT_TRUE(shows("0 / 5"));
    const std::size_t before = server->sent.size();
    press("贡献 1 份水草");
    ASSERT_EQ(server->paths(before), std::vector<std::string>{"/community/contribute"});
    reply("/community/contribute", json{{"ok", true}, {"message", "感谢补植"}});
    reply("/community", community(json::array(), json::array(), json{{"units", 38}, {"mine", 1}}));
    EXPECT_TRUE(shows("38 / 100"));
    EXPECT_TRUE(shows("1 / 5"));
}

TEST_F(Community, AReplyAfterTheSheetClosedIsKeptWithoutARebuild) {
    open_community(community());
    sheets().fetch_data(protocol::Route::Community);
    main->close_sheet();
    frame();
    ASSERT_FALSE(main->redraw_queued);
    ASSERT_TRUE(server->answer("/community", community(json::array({{{"handle", "zed"}, {"habitat", "pond"}}}))));
    EXPECT_FALSE(main->redraw_queued);
    EXPECT_EQ(sheets().network_data["/community"]["exhibits"][0]["handle"], "zed");
}

// ---- visiting -----------------------------------------------------------------------------------

class Visiting : public OnlineSheets {
protected:
    // The decor pictures are in the packaged tree before anything draws, as in the game: the
    // texture cache remembers a picture it could not read.
    void SetUp() override {
        decor_file("rock", 60, 40);
        decor_file("timber", 80, 30);
        OnlineSheets::SetUp();
    }
    json room_reply(const std::string& handle, json pieces, const std::string& species = "N01") {
        return {{"ok", true},
                {"handle", handle},
                {"room", {{"habitat", "pond"}, {"species", species}, {"pieces", pieces}}}};
    }
    // A small picture under the decor name the catalog item draws with, in the packaged tree the
    // texture cache reads.
    void decor_file(const std::string& art, int w, int h) {
        kit::Image img;
        img.width = w, img.height = h;
        img.rgba.assign(std::size_t(w * h * 4), 200);
        fs::create_directories(dir.path() / "assets/art/decor");
        ASSERT_TRUE(img.save_png((dir.path() / "assets/art/decor" / (art + ".webp")).string()));
    }
};

TEST_F(Visiting, TheHandleTravelsAsOnePercentEncodedPathSegment) {
    sign_in();
    VisitSheet::open(sheets().context(), "a/b c?..");
    EXPECT_EQ(server->paths().back(), "/community/visit/a%2Fb%20c%3F%2E%2E");
}

TEST_F(Visiting, AFailedVisitToastsAndLeavesTheOpenSheet) {
    sign_in();
    open("设置");
    VisitSheet::open(sheets().context(), "ghost");
    reply("/community/visit/ghost", json{{"ok", false}, {"message", "对方尚未展出"}});
    EXPECT_EQ(main->last_message, "对方尚未展出");
    EXPECT_EQ(main->view_state().opened, SheetId::Settings);
    VisitSheet::open(sheets().context(), "ghost");
    reply("/community/visit/ghost", json{{"ok", false}});
    EXPECT_EQ(main->last_message, "这间龟房暂未开放");
}

TEST_F(Visiting, TheRoomOpensWhenTheReplyArrivesWithTheOwnersNameAndTheTurtle) {
    sign_in();
    CommunitySheet::open(sheets().context());
    frame();
    reply("/community", community(json::array({{{"handle", "bob"}, {"habitat", "pond"}}})));
    press("参观");
    EXPECT_EQ(main->view_state().opened, SheetId::Community);  // not before the reply
    reply("/community/visit/bob", room_reply("bob", json::array()));
    EXPECT_EQ(main->view_state().opened, SheetId::Visit);
    EXPECT_TRUE(shows("bob 的龟房"));
    EXPECT_TRUE(shows("池塘生态缸"));
    auto pictures = all_of<kit::Picture>();
    bool turtle = false, backdrop = false;
    for (kit::Picture* p : pictures) {
        const kit::Rect r = p->rect();
        if (r == kit::Rect{317, 149, 181, 97}) turtle = true;
        if (r.w == 825 && r.h == 321 && p->fit == kit::Fit::Cover) backdrop = true;
    }
    EXPECT_TRUE(turtle);
    EXPECT_TRUE(backdrop);
}

TEST_F(Visiting, ARoomWithoutASpeciesShowsTheTankWithoutATurtle) {
    sign_in();
    VisitSheet::open(sheets().context(), "bob");
    reply("/community/visit/bob", room_reply("bob", json::array(), ""));
    for (kit::Picture* p : all_of<kit::Picture>()) EXPECT_NE(p->rect(), (kit::Rect{317, 149, 181, 97}));
    EXPECT_TRUE(shows("bob 的龟房"));
}

TEST_F(Visiting, DecorIsDrawnThroughTheProjectionInto825By321) {
    const json pieces = json::array({
        {{"item", "stone3"}, {"art", "rock"}, {"x", 0.3}, {"y", 0.7}},
        {{"item", "wood9"}, {"art", "timber"}, {"x", 0.6}, {"y", 0.5}, {"angle", 90}, {"size_pct", 150}},
        {{"item", "stone3"}, {"art", "missing_art"}, {"x", 0.5}, {"y", 0.5}},
    });
    sign_in();
    VisitSheet::open(sheets().context(), "bob");
    reply("/community/visit/bob", room_reply("bob", pieces));
    auto canvases = all_of<kit::Canvas>();
    ASSERT_EQ(canvases.size(), 1u);
    kit::Canvas* canvas = canvases[0];
    EXPECT_EQ(canvas->rect(), (kit::Rect{0, 0, 825, 321}));
    ASSERT_TRUE(canvas->parent()->clip);

    // Recorded in the canvas's own units: each sprite's corners are the projection's.
    kit::DrawList list;
    kit::Painter painter(list, atlas, engine);
    painter.begin(1000, 1000, kit::TRANSPARENT);
    canvas->draw(painter);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const json& q = pieces[i];
        const std::string art = artwork(as_text(q["item"]), as_text(q["art"]));
        auto tex = textures.get("assets/art/decor/" + art + ".webp");
        if (!tex) continue;  // an art the tree lacks draws nothing
        const velmora::Affine t = pose::project(q, {double(tex->width()), double(tex->height())}, {825, 321},
                                                {as_real(q["x"]), as_real(q["y"])});
        const velmora::Vec2 corner = t.apply({-tex->width() / 2.0, -tex->height() / 2.0});
        bool found = false;
        for (const kit::Vertex& v : list.vertices)
            if (std::abs(v.x - corner.x) < 0.05 && std::abs(v.y - corner.y) < 0.05) found = true;
        EXPECT_TRUE(found) << art;
        ++checked;
    }
    EXPECT_EQ(checked, 2u);
}

TEST_F(Visiting, ShareCopiesTheHandleAndLikeAndStarNameTheVisitedRoom) {
    sign_in();
    VisitSheet::open(sheets().context(), "bob");
    reply("/community/visit/bob", room_reply("bob", json::array()));
    press("分享账号");
    EXPECT_EQ(kit_platform.copied, "bob");
    EXPECT_EQ(main->last_message, "已复制展主账号");
    for (auto [button_text, path] : {std::pair{"赞赏", "/community/like"}, {"收藏造景", "/community/star"}}) {
        SCOPED_TRACE(button_text);
        const std::size_t before = server->sent.size();
        press(button_text);
        ASSERT_EQ(server->paths(before), std::vector<std::string>{path});
        EXPECT_EQ(ScriptedServer::body_of(server->sent[before])["handle"], "bob");
        reply(path, json{{"ok", true}, {"message", "谢谢"}});
        EXPECT_EQ(server->paths(before).back(), "/community");
        reply("/community", community());
    }
}

TEST_F(OnlineSheets, AMutationPressedWhileAnotherIsInFlightDoesNothingVisible) {
    sign_in();
    CommunitySheet::open(sheets().context());
    frame();
    reply("/community", community());
    press("展示当前生态缸");
    const std::size_t before = server->sent.size();
    const std::string toast = main->last_message;
    press("展示当前生态缸");
    EXPECT_TRUE(server->paths(before).empty());
    EXPECT_EQ(main->last_message, toast);
}

TEST_F(OnlineSheets, SigningOutForgetsEveryFetchedListWithTheSheetsObject) {
    sign_in();
    CommunitySheet::open(sheets().context());
    frame();
    reply("/community", community(json::array({{{"handle", "bob"}, {"habitat", "pond"}}})));
    session->logout();
    reply("/account/logout", json{{"ok", true}});
    EXPECT_TRUE(sheets().network_data.empty());
}


// ---- against the real game server ---------------------------------------------------------------

#if VELMORA_LIVE_SERVER

// The game server in-process on a loopback port with its own SQLite file, and the session on the
// real curl transport: a second account ("bob") acts through plain HTTP as another device would.
class LiveServer : public OnlineSheets {
protected:
    std::unique_ptr<server::testing::TestServer> game_server;
    std::string bob;

    void SetUp() override {
        game_server = std::make_unique<server::testing::TestServer>("sqlite");
        transport = std::make_shared<CurlTransport>();
        endpoint = "http://127.0.0.1:" + std::to_string(game_server->port());
        start();
        bob = game_server->join("bob");
    }
    void TearDown() override {
        OnlineSheets::TearDown();
        game_server.reset();
    }

    // Frames (with real time between them) until `done` holds; false after 15 seconds.
    bool until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return false;
    }
    bool until_shows(const std::string& text) { return until([&] { return shows(text); }); }
    // Lets every exchange in flight finish.
    void settle() { ASSERT_TRUE(until([&] { return transport->in_flight() == 0 && !session->busy; })); }

    // Registers the player's account, past the first meeting, on the server and on the device.
    void register_alice() {
        session->login("alice", "password1", true);
        ASSERT_TRUE(until([&] { return session->mode() == Velmora::Mode::Online; }));
        settle();
        game_server->edit_state("alice", [](json& st) { st["intro"] = 3; });
        state()["intro"] = 3;
        main->schedule();
        frame();
    }
    void give(const std::string& handle, const json& bag) {
        game_server->edit_state(handle, [&](json& st) {
            for (auto it = bag.begin(); it != bag.end(); ++it) st["bag"][it.key()] = it.value();
        });
    }
    kit::TextField* field(const std::string& hint) {
        for (kit::TextField* f : all_of<kit::TextField>())
            if (f->placeholder == hint) return f;
        return nullptr;
    }
    kit::DropDown* stock() {
        auto all = all_of<kit::DropDown>();
        return all.empty() ? nullptr : all[0];
    }
    // The button on the same row as the visible text `beside`.
    kit::Button* button_beside(const std::string& label, const std::string& beside) {
        auto anchors = with_text(beside, main->built.modal_body);
        if (anchors.empty()) return nullptr;
        const float y = anchors[0]->window_rect().y;
        for (kit::Button* b : buttons(label))
            if (std::abs(b->window_rect().y - y) < 40) return b;
        return nullptr;
    }
};

TEST_F(LiveServer, OneAccountListsAnItemAndTheOtherBuysIt) {
    give("bob", {{"stone0", 2}});
    ASSERT_TRUE(is_true(game_server->mutate("/market/list", {{"item", "stone0"}, {"price", 30}}, bob).body["ok"]));
    register_alice();
    const std::int64_t tc = as_int(get(state(), "tc"));
    const std::int64_t stones = as_int(get(get(state(), "bag"), "stone0"));

    open("自然市集");
    press("玩家挂牌");
    ASSERT_TRUE(until_shows("bob   ·   30 TC"));
    EXPECT_TRUE(shows("河卵石"));
    press("购买");
    ASSERT_TRUE(until_shows("暂无符合条件的挂牌"));
    settle();
    EXPECT_EQ(as_int(get(get(state(), "bag"), "stone0")), stones + 1);
    EXPECT_EQ(as_int(get(state(), "tc")), tc - 30);

    // Listed again by the buyer: her own listing offers withdrawal, which gives the unit back.
    ASSERT_NE(stock(), nullptr);
    const std::vector<std::string> entries = stock()->items();
    const auto at = std::find(entries.begin(), entries.end(), "河卵石 ×" + std::to_string(stones + 1));
    ASSERT_NE(at, entries.end());
    stock()->select(int(at - entries.begin()));
    type_into(field("单价 TC"), "41");
    press("挂牌一份");
    ASSERT_TRUE(until_shows("alice   ·   41 TC"));
    EXPECT_EQ(field("单价 TC")->text(), "25");
    EXPECT_EQ(stock()->selected(), 0);
    settle();
    EXPECT_EQ(as_int(get(get(state(), "bag"), "stone0")), stones);
    json market = game_server->get("/market?sort=price", bob).body;
    ASSERT_EQ(market["listings"].size(), 1u);
    EXPECT_EQ(market["listings"][0]["seller"], "alice");
    EXPECT_EQ(market["listings"][0]["item"], "stone0");
    press("收回挂牌");
    ASSERT_TRUE(until_shows("暂无符合条件的挂牌"));
    settle();
    EXPECT_EQ(as_int(get(get(state(), "bag"), "stone0")), stones + 1);
}

TEST_F(LiveServer, FriendsInviteAndAcceptThenExhibitsArePublishedLikedStarredAndVisited) {
    register_alice();
    ASSERT_TRUE(is_true(game_server->mutate("/community/publish", json::object(), bob).body["ok"]));
    ASSERT_TRUE(is_true(game_server->mutate("/community/friend", {{"handle", "alice"}}, bob).body["ok"]));
    game_server->join("cara");

    CommunitySheet::open(sheets().context());
    ASSERT_TRUE(until_shows("bob 的龟房"));
    press("展示当前生态缸");
    ASSERT_TRUE(until_shows("alice 的龟房"));

    // Bob's invitation is accepted from the friends tab; an invitation goes out to cara.
    press("好友");
    ASSERT_TRUE(until_shows("收到邀请"));
    press("接受邀请");
    ASSERT_TRUE(until_shows("已成为好友"));
    type_into(all_of<kit::TextField>().at(0), "cara");
    press("发出好友邀请");
    ASSERT_TRUE(until_shows("已发出邀请"));
    settle();
    json bobs = game_server->get("/community", bob).body;
    ASSERT_EQ(bobs["friends"].size(), 1u);
    EXPECT_EQ(bobs["friends"][0]["status"], "accepted");

    // A visit from the friend row, then appreciation and a save from the room.
    tap(button_beside("参观", "bob"));
    ASSERT_TRUE(until([&] { return main->view_state().opened == SheetId::Visit; }));
    EXPECT_TRUE(shows("bob 的龟房"));
    EXPECT_TRUE(shows("池塘生态缸"));
    press("赞赏");
    settle();
    press("收藏造景");
    settle();
    CommunitySheet::open(sheets().context());
    frame();
    press("展览");
    ASSERT_TRUE(until_shows("池塘生态缸  ·  1 次赞赏  ·  1 人收藏"));
    press("收藏");
    ASSERT_TRUE(until_shows("bob 的龟房"));
    settle();
    EXPECT_FALSE(shows("alice 的龟房"));
}

TEST_F(LiveServer, TheRestorationProjectCountsEachContribution) {
    register_alice();
    CommunitySheet::open(sheets().context());
    settle();
    press("水岸共建");
    ASSERT_TRUE(until_shows("0 / 100"));
    EXPECT_TRUE(shows("0 / 5"));
    ASSERT_TRUE(is_true(game_server->mutate("/community/contribute", json::object(), bob).body["ok"]));
    press("贡献 1 份水草");
    ASSERT_TRUE(until_shows("2 / 100"));
    EXPECT_TRUE(shows("1 / 5"));
}

TEST_F(LiveServer, TheWeightBoardPagesAndRefreshes) {
    // Seven turtles of three players: two pages of five.
    const std::vector<std::pair<std::string, std::vector<double>>> herds = {
        {"bob", {300.5, 120.0, 50.0}}, {"cara", {120.0, 80.0}}, {"alice", {200.0, 10.0}}};
    game_server->join("cara");
    register_alice();
    for (const auto& [handle, weights] : herds)
        game_server->edit_state(handle, [&](json& st) {
            static const char* ids[] = {"N01", "N02", "N03"};
            st["turtles"] = json::object();
            for (std::size_t i = 0; i < weights.size(); ++i)
                st["turtles"][ids[i]] = {{"species", ids[i]}, {"name", handle + std::to_string(i)}, {"weight", weights[i]}};
        });
    // The board reads a snapshot of the places; the set-up above went straight into the database.
    game_server->app().service().refresh_rankings(true);

    sheets().board().open(*main);
    ASSERT_TRUE(until_shows("全服共 7 只   ·   我的最高名次  第 2 名"));
    EXPECT_TRUE(shows("300.5"));
    EXPECT_TRUE(shows("1 / 2"));
    EXPECT_TRUE(shows("我"));
    tap(icon_buttons("right").back());
    ASSERT_TRUE(until_shows("2 / 2"));
    EXPECT_TRUE(shows("alice1"));
    EXPECT_FALSE(shows("bob0"));

    // Thirty seconds on the session's clock later the page is read again and shows the change.
    game_server->edit_state("bob", [](json& st) { st["turtles"]["N03"]["weight"] = 5.0; });
    game_server->app().service().refresh_rankings(true);
    clock->ticks += 30'000;
    ASSERT_TRUE(until_shows("5.0"));
    EXPECT_TRUE(shows("2 / 2"));

    press("我的龟");
    ASSERT_TRUE(until_shows("1 / 1"));
    EXPECT_TRUE(shows("alice0"));
    EXPECT_FALSE(shows("bob"));
}

#endif

}  // namespace
}  // namespace velmora::sheets_test
