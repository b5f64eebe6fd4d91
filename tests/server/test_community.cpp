// The community: exhibits with likes and stars, friendships, visits and who may make them, and the
// weekly shared restoration project.
#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Community : public ServerTest {
protected:
    Answer with_handle(const std::string& path, const std::string& token, const std::string& handle) {
        json b = json::object();
        b["handle"] = handle;
        return s().mutate(path, b, token);
    }
    Answer publish(const std::string& token) { return s().mutate("/community/publish", json::object(), token); }
    Answer contribute(const std::string& token) { return s().mutate("/community/contribute", json::object(), token); }
    json exhibit_of(const std::string& token, const std::string& owner) {
        Answer a = s().get("/community", token);
        for (const json& e : a.body["exhibits"])
            if (e["handle"] == owner) return e;
        return json();
    }
    json friend_row(const std::string& token, const std::string& other) {
        Answer a = s().get("/community", token);
        for (const json& f : a.body["friends"])
            if (f["handle"] == other) return f;
        return json();
    }
    void add_piece(const std::string& handle) {
        s().edit_state(handle, [](json& st) {
            st["tanks"]["pond"].push_back(json::parse(R"({"item": "stone3", "art": "rock", "x": 0.5, "y": 0.5, "angle": 30, "size_pct": 120})"));
        });
    }
};

TEST_P(Community, PublishExhibitsASnapshotOfTheCurrentTankAndReplacesTheLastOne) {
    std::string owner = s().join("Artist");
    std::string fan = s().join("fan");
    add_piece("Artist");
    Answer a = publish(owner);
    ASSERT_TRUE(is_true(a.body["ok"])) << a.raw;
    EXPECT_TRUE(a.body["state"].is_object());
    json e = exhibit_of(fan, "Artist");
    ASSERT_TRUE(e.is_object());
    EXPECT_EQ(e["habitat"], "pond");
    EXPECT_EQ(e["likes"], 0);
    EXPECT_EQ(e["stars"], 0);
    EXPECT_EQ(e["saved"], false);

    // The exhibit is a snapshot: a later change of the tank shows only after a new publish.
    add_piece("Artist");
    Answer before = s().get("/community/visit/Artist", fan);
    EXPECT_EQ(before.body["room"]["pieces"].size(), 1u);
    publish(owner);
    EXPECT_EQ(s().get("/community/visit/Artist", fan).body["room"]["pieces"].size(), 2u);
    std::size_t exhibits = 0;
    Answer all = s().get("/community", fan);
    for (const json& x : all.body["exhibits"]) exhibits += x["handle"] == "Artist";
    EXPECT_EQ(exhibits, 1u);
}

TEST_P(Community, LikesAndStarsCountOncePerPlayerAndSavedIsThePlayersOwn) {
    std::string owner = s().join("gallery");
    std::string a = s().join("admirer");
    std::string b = s().join("passerby");
    EXPECT_EQ(with_handle("/community/like", a, "gallery").body["message"], text::NO_EXHIBIT);
    publish(owner);
    EXPECT_TRUE(is_true(with_handle("/community/like", a, "GALLERY").body["ok"]));
    Answer twice = with_handle("/community/like", a, "gallery");
    EXPECT_FALSE(is_true(twice.body["ok"]));
    EXPECT_EQ(twice.body["message"], text::LIKED_BEFORE);
    EXPECT_TRUE(is_true(with_handle("/community/like", b, "gallery").body["ok"]));
    EXPECT_TRUE(is_true(with_handle("/community/star", a, "gallery").body["ok"]));
    EXPECT_EQ(with_handle("/community/star", a, "gallery").body["message"], text::STARRED_BEFORE);
    EXPECT_EQ(with_handle("/community/like", owner, "gallery").body["message"], text::OWN_EXHIBIT);
    EXPECT_EQ(with_handle("/community/like", a, "nobody_here").body["message"], text::NO_EXHIBIT);

    json seen_by_a = exhibit_of(a, "gallery");
    EXPECT_EQ(seen_by_a["likes"], 2);
    EXPECT_EQ(seen_by_a["stars"], 1);
    EXPECT_EQ(seen_by_a["saved"], true);
    EXPECT_EQ(exhibit_of(b, "gallery")["saved"], false);
    // A new publish keeps what the exhibit earned.
    publish(owner);
    EXPECT_EQ(exhibit_of(b, "gallery")["likes"], 2);
}

TEST_P(Community, InvitingSomeoneWhoInvitedYouMakesYouFriends) {
    std::string a = s().join("Anna");
    std::string b = s().join("Bert");
    struct Case {
        std::string handle, message;
    };
    for (const Case& c : std::vector<Case>{{"Anna", text::FRIEND_SELF},
                                           {"anna", text::FRIEND_SELF},
                                           {"nobody", text::FRIEND_UNKNOWN},
                                           {" anna\t", text::FRIEND_SELF},
                                           {"Ber t", text::FRIEND_UNKNOWN},
                                           {"", text::FRIEND_UNKNOWN}}) {
        Answer r = with_handle("/community/friend", a, c.handle);
        EXPECT_FALSE(is_true(r.body["ok"])) << "'" << c.handle << "'";
        EXPECT_EQ(r.body["message"], c.message) << "'" << c.handle << "'";
    }
    // The field is sent as typed: spaces around a name still name it.
    EXPECT_TRUE(is_true(with_handle("/community/friend", a, " bert ").body["ok"]));
    EXPECT_EQ(with_handle("/community/friend", a, "Bert").body["message"], text::FRIEND_PENDING);
    EXPECT_EQ(friend_row(a, "Bert"), json::parse(R"({"handle": "Bert", "status": "pending", "incoming": false})"));
    EXPECT_EQ(friend_row(b, "Anna"), json::parse(R"({"handle": "Anna", "status": "pending", "incoming": true})"));

    Answer accept = with_handle("/community/friend", b, "Anna");
    EXPECT_TRUE(is_true(accept.body["ok"]));
    EXPECT_EQ(accept.body["message"], text::FRIEND_ACCEPTED);
    EXPECT_EQ(friend_row(a, "Bert")["status"], "accepted");
    EXPECT_EQ(friend_row(b, "Anna")["status"], "accepted");
    EXPECT_EQ(with_handle("/community/friend", a, "Bert").body["message"], text::FRIEND_ALREADY);
    EXPECT_EQ(s().get("/community", a).body["friends"].size(), 1u);
}

TEST_P(Community, InvitationsCanBeDeclinedOrWithdrawnAndLapseAfterTwoWeeks) {
    std::string a = s().join("Ada");
    std::string b = s().join("Ben");
    ASSERT_TRUE(is_true(with_handle("/community/friend", a, "Ben").body["ok"]));
    // Only the invitation's own side may end it, each in its own way.
    EXPECT_EQ(with_handle("/community/decline", a, "Ben").body["message"], text::INVITE_GONE);
    EXPECT_EQ(with_handle("/community/withdraw", b, "Ada").body["message"], text::INVITE_GONE);
    Answer declined = with_handle("/community/decline", b, "ada");
    EXPECT_TRUE(is_true(declined.body["ok"])) << declined.raw;
    EXPECT_EQ(declined.body["message"], text::INVITE_DECLINED);
    EXPECT_TRUE(friend_row(a, "Ben").is_null());
    EXPECT_TRUE(friend_row(b, "Ada").is_null());

    ASSERT_TRUE(is_true(with_handle("/community/friend", a, "Ben").body["ok"]));
    EXPECT_EQ(with_handle("/community/withdraw", a, "Ben").body["message"], text::INVITE_WITHDRAWN);
    EXPECT_TRUE(friend_row(b, "Ada").is_null());
    // An accepted friendship is no invitation to decline.
    with_handle("/community/friend", a, "Ben");
    with_handle("/community/friend", b, "Ada");
    EXPECT_EQ(with_handle("/community/decline", a, "Ben").body["message"], text::INVITE_GONE);
    EXPECT_EQ(friend_row(a, "Ben")["status"], "accepted");

    // Unanswered for two weeks, an invitation lapses: it is no longer shown, and a new one may go.
    std::string c = s().join("Cid");
    ASSERT_TRUE(is_true(with_handle("/community/friend", c, "Ada").body["ok"]));
    s().clock().advance(Service::INVITE_DAYS * Rules::DAY + 1);
    EXPECT_TRUE(friend_row(a, "Cid").is_null());
    EXPECT_EQ(with_handle("/community/decline", a, "Cid").body["message"], text::INVITE_GONE);
    EXPECT_TRUE(is_true(with_handle("/community/friend", c, "Ada").body["ok"]));
    EXPECT_EQ(friend_row(a, "Cid")["incoming"], true);
    s().clock().advance(Service::INVITE_DAYS * Rules::DAY + 1);
    s().app().service().maintain();
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM friendships WHERE accepted = 0").int64(0, 0), 0);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM friendships").int64(0, 0), 1);
}

TEST_P(Community, ACrowdOfInvitationsNeverKeepsAPlayerFromARealFriend) {
    std::string target = s().join("popular");
    // Invitations from many other accounts, written directly: each would come from its own sock.
    std::int64_t id = s().sql("SELECT id FROM accounts WHERE handle = 'popular'").int64(0, 0);
    for (int i = 0; i < Service::MAX_FRIENDS + 50; ++i) {
        std::string h = "sock" + std::to_string(i);
        s().sql("INSERT INTO accounts (handle, handle_key, password_hash, created, state, version) VALUES ($1, $1, 'x', 0, '{}', 1)", {h});
        std::int64_t sock = s().sql("SELECT id FROM accounts WHERE handle = $1", {h}).int64(0, 0);
        s().sql("INSERT INTO friendships (from_id, to_id, accepted, created) VALUES ($1, $2, 0, $3)", {sock, id, s().clock().now()});
    }
    std::string real = s().join("real_friend");
    ASSERT_TRUE(is_true(with_handle("/community/friend", target, "real_friend").body["ok"]));
    Answer accepted = with_handle("/community/friend", real, "popular");
    EXPECT_EQ(accepted.body["message"], text::FRIEND_ACCEPTED) << accepted.raw;
    // The reply lists the friend and only the newest received invitations.
    Answer mine = s().get("/community", target);
    EXPECT_EQ(mine.body["friends"].size(), static_cast<std::size_t>(1 + Service::INVITES_SHOWN));
    EXPECT_EQ(friend_row(target, "real_friend")["status"], "accepted");
    // Sending has its own limit.
    for (int i = 0; i < Service::MAX_INVITES; ++i)
        ASSERT_TRUE(is_true(with_handle("/community/friend", real, "sock" + std::to_string(i)).body["ok"])) << i;
    EXPECT_EQ(with_handle("/community/friend", real, "sock200").body["message"], text::INVITES_LIMIT);
}

TEST_P(Community, RoomsOpenToFriendsAndToPublishedExhibitsOnly) {
    std::string owner = s().join("Host");
    std::string friend_token = s().join("pal");
    std::string stranger = s().join("stranger");
    add_piece("Host");

    Answer closed = s().get("/community/visit/Host", stranger);
    EXPECT_EQ(closed.status, 403);
    EXPECT_FALSE(is_true(closed.body["ok"]));
    EXPECT_EQ(closed.body["message"], text::ROOM_CLOSED);
    EXPECT_EQ(s().get("/community/visit/nobody", stranger).body["message"], text::ROOM_CLOSED);

    with_handle("/community/friend", owner, "pal");
    EXPECT_EQ(s().get("/community/visit/Host", friend_token).status, 403) << "an invitation alone opens nothing";
    with_handle("/community/friend", friend_token, "Host");
    Answer visit = s().get("/community/visit/host", friend_token);
    ASSERT_EQ(visit.status, 200) << visit.raw;
    EXPECT_EQ(visit.body["handle"], "Host");
    EXPECT_EQ(visit.body["room"]["habitat"], "pond");
    EXPECT_EQ(visit.body["room"]["species"], "");
    EXPECT_EQ(visit.body["room"]["pieces"][0]["item"], "stone3");
    EXPECT_EQ(visit.body["room"]["pieces"][0]["size_pct"], 120);

    publish(owner);
    EXPECT_EQ(s().get("/community/visit/Host", stranger).status, 200);
}

TEST_P(Community, VisitedHandlesArePercentDecodedAsOneSegment) {
    std::string owner = s().join("Open_Room");
    std::string visitor = s().join("walker");
    publish(owner);
    EXPECT_EQ(s().get("/community/visit/Open%5FRoom", visitor).body["handle"], "Open_Room");
    for (const char* path : {"/community/visit/Open_Room%2Fx", "/community/visit/a%2F..%2F..%2Fmetrics", "/community/visit/what%3Fmine=1",
                             "/community/visit/Open%20Room", "/community/visit/%E9%BE%9F", "/community/visit/", "/community/visit/%zz"}) {
        Answer a = s().get(path, visitor);
        EXPECT_EQ(a.status, 404) << path;
        EXPECT_FALSE(is_true(a.body["ok"])) << path;
        EXPECT_EQ(a.body["message"], text::ROOM_CLOSED) << path;
    }
}

TEST_P(Community, TheProjectTakesFivePortionsAPlayerAWeekAndAHundredInAll) {
    std::string token = s().join("gardener");
    s().edit_state("gardener", [](json& st) { st["bag"]["plant0"] = 7; });
    Answer first = contribute(token);
    ASSERT_TRUE(is_true(first.body["ok"])) << first.raw;
    EXPECT_EQ(first.body["message"], text::CONTRIBUTED_FIRST);
    EXPECT_EQ(first.body["state"]["rp"], 1);
    EXPECT_EQ(first.body["state"]["bag"]["plant0"], 6);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(contribute(token).body["message"], text::CONTRIBUTED);
    Answer sixth = contribute(token);
    EXPECT_EQ(sixth.body["message"], text::PROJECT_MINE_FULL);
    EXPECT_EQ(sixth.body["state"]["rp"], 1) << "only the first contribution of a period earns RP";
    EXPECT_EQ(sixth.body["state"]["bag"]["plant0"], 2);
    json project = s().get("/community", token).body["project"];
    EXPECT_EQ(project["units"], 5);
    EXPECT_EQ(project["mine"], 5);

    // A new UTC week opens a new period (the start is a Friday; Monday is three days on).
    s().clock().advance(3 * Rules::DAY);
    Answer next = contribute(token);
    EXPECT_EQ(next.body["message"], text::CONTRIBUTED_FIRST);
    EXPECT_EQ(s().get("/community", token).body["project"]["units"], 1);

    // The shared total stops at 100.
    s().sql("UPDATE project_periods SET units = 100 WHERE period = $1", {Service::week_of(s().clock().now())});
    EXPECT_EQ(contribute(token).body["message"], text::PROJECT_FULL);
    s().edit_state("gardener", [](json& st) { st["bag"]["plant0"] = 0; });
    s().clock().advance(7 * Rules::DAY);
    EXPECT_EQ(contribute(token).body["message"], text::PROJECT_NO_PLANT);
}

TEST(ServerProjectPeriods, WeeksStartOnMondayMidnightUtc) {
    const std::int64_t monday = 1'800'230'400;  // Monday 18 January 2027, 00:00 UTC
    EXPECT_EQ(Service::week_of(monday - 1) + 1, Service::week_of(monday));
    EXPECT_EQ(Service::week_of(monday), Service::week_of(monday + 7 * Rules::DAY - 1));
    EXPECT_EQ(Service::week_of(TestServer::START), Service::week_of(monday - 1));
}

VELMORA_BACKENDS(Community);

}  // namespace
}  // namespace velmora::server::testing
