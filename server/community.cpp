// The community: exhibits with likes and stars, friendships, the weekly shared restoration project,
// and visits to other players' rooms.
#include <algorithm>
#include <map>

#include "game/rules/json_parse.hpp"
#include "server/service.hpp"
#include "server/texts.hpp"

namespace velmora::server {

namespace {

std::string check_handle_field(const json& body) { return get(body, "handle").is_string() ? "" : text::BAD_BODY; }

// The invitation field is sent as typed; a space typed around a name still means that name.
std::string typed_handle(const json& body) {
    const std::string& s = body["handle"].get_ref<const std::string&>();
    const char* ws = " \t\r\n\f\v";
    auto a = s.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// The account a typed handle names, or 0. Handles are matched as they are unique: case-insensitively.
std::int64_t account_named(Connection& c, const std::string& handle) {
    if (!valid_handle(handle)) return 0;
    Result r = c.query("SELECT id FROM accounts WHERE handle_key = $1", {handle_key(handle)});
    return r.empty() ? 0 : r.int64(0, 0);
}

bool friends(Connection& c, std::int64_t a, std::int64_t b) {
    Result r = c.query(
        "SELECT accepted FROM friendships WHERE (from_id = $1 AND to_id = $2) OR (from_id = $2 AND to_id = $1)", {a, b});
    for (std::size_t i = 0; i < r.size(); ++i)
        if (r.int64(i, 0) != 0) return true;
    return false;
}

std::int64_t friend_count(Connection& c, std::int64_t id) {
    return c.query("SELECT COUNT(*) FROM friendships WHERE accepted <> 0 AND (from_id = $1 OR to_id = $1)", {id}).int64(0, 0);
}

// Invitations the player sent that are still open.
std::int64_t invites_out(Connection& c, std::int64_t id, std::int64_t since) {
    return c.query("SELECT COUNT(*) FROM friendships WHERE accepted = 0 AND from_id = $1 AND created > $2", {id, since}).int64(0, 0);
}

// What a visitor or an exhibit shows of a state: the current tank's kind, its turtle and its pieces.
json room_of(const json& state) {
    json room = json::object();
    room["habitat"] = as_text(get(state, "habitat"), "pond");
    room["species"] = as_text(get(state, "active"));
    const json& pieces = get(get(state, "tanks"), Rules::slot(state));
    room["pieces"] = pieces.is_array() ? pieces : json::array();
    return room;
}

}  // namespace

Service::Route Service::route_publish() const {
    Route r;
    r.check = [](const json&) { return std::string(); };
    r.perform = [](Context& ctx, const json&) -> Outcome {
        Account& me = ctx.actor();
        json room = room_of(me.state);
        // Likes and stars belong to the player's exhibit, not to one snapshot: a new publish keeps them.
        ctx.db.query(
            "INSERT INTO exhibits (account_id, habitat, species, pieces, published, likes, stars) "
            "VALUES ($1, $2, $3, $4, $5, 0, 0) ON CONFLICT (account_id) DO UPDATE SET habitat = excluded.habitat, "
            "species = excluded.species, pieces = excluded.pieces, published = excluded.published",
            {me.id, room["habitat"].get<std::string>(), room["species"].get<std::string>(), dump(room["pieces"]), ctx.now});
        return {true, text::PUBLISHED};
    };
    return r;
}

Service::Route Service::route_star_or_like(bool star) const {
    Route r;
    r.check = check_handle_field;
    r.perform = [star](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        std::int64_t owner = account_named(ctx.db, body["handle"].get<std::string>());
        if (owner == 0 || ctx.db.query("SELECT account_id FROM exhibits WHERE account_id = $1", {owner}).empty())
            return {false, text::NO_EXHIBIT};
        if (owner == me.id) return {false, text::OWN_EXHIBIT};
        const std::string table = star ? "exhibit_stars" : "exhibit_likes";
        Result added = ctx.db.query("INSERT INTO " + table +
                                        " (owner_id, account_id, created) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING RETURNING owner_id",
                                    {owner, me.id, ctx.now});
        if (added.empty()) return {false, star ? text::STARRED_BEFORE : text::LIKED_BEFORE};
        ctx.db.query(star ? "UPDATE exhibits SET stars = stars + 1 WHERE account_id = $1"
                          : "UPDATE exhibits SET likes = likes + 1 WHERE account_id = $1",
                     {owner});
        return {true, star ? text::STARRED : text::LIKED};
    };
    return r;
}

Service::Route Service::route_friend() const {
    Route r;
    r.check = check_handle_field;
    r.prepare = [](Connection& c, const json& body) -> std::vector<std::int64_t> {
        std::int64_t other = account_named(c, typed_handle(body));
        if (other == 0) return {};
        return {other};
    };
    r.perform = [](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        const std::string handle = typed_handle(body);
        if (valid_handle(handle) && handle_key(handle) == handle_key(me.handle)) return {false, text::FRIEND_SELF};
        std::int64_t other = account_named(ctx.db, handle);
        // Both accounts are locked (the preparation named the other), so two players inviting each
        // other at the same moment cannot both leave a one-sided invitation.
        if (other == 0 || !ctx.find(other)) return {false, text::FRIEND_UNKNOWN};
        Result rows = ctx.db.query(
            "SELECT from_id, accepted, created FROM friendships WHERE (from_id = $1 AND to_id = $2) OR (from_id = $2 AND to_id = $1)",
            {me.id, other});
        // An invitation lapses unanswered after INVITE_DAYS; until upkeep removes it, it is as good
        // as gone.
        const std::int64_t lapse = ctx.now - INVITE_DAYS * Rules::DAY;
        bool sent = false, received = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows.int64(i, 1) != 0) return {false, text::FRIEND_ALREADY};
            if (rows.int64(i, 2) > lapse) (rows.int64(i, 0) == me.id ? sent : received) = true;
        }
        // Only friends count against the friend limit; invitations have a limit of their own, so
        // that a crowd of invitations can never keep a player from making a real friend.
        if (received) {
            if (friend_count(ctx.db, me.id) >= MAX_FRIENDS || friend_count(ctx.db, other) >= MAX_FRIENDS)
                return {false, text::FRIEND_LIMIT};
            ctx.db.query("UPDATE friendships SET accepted = 1 WHERE from_id = $1 AND to_id = $2", {other, me.id});
            return {true, text::FRIEND_ACCEPTED};
        }
        if (sent) return {false, text::FRIEND_PENDING};
        if (friend_count(ctx.db, me.id) >= MAX_FRIENDS) return {false, text::FRIEND_LIMIT};
        if (invites_out(ctx.db, me.id, lapse) >= MAX_INVITES) return {false, text::INVITES_LIMIT};
        // A lapsed invitation between the two is replaced by the new one.
        ctx.db.query("DELETE FROM friendships WHERE accepted = 0 AND ((from_id = $1 AND to_id = $2) OR (from_id = $2 AND to_id = $1))",
                     {me.id, other});
        ctx.db.query("INSERT INTO friendships (from_id, to_id, accepted, created) VALUES ($1, $2, 0, $3)", {me.id, other, ctx.now});
        return {true, text::FRIEND_INVITED};
    };
    return r;
}

Service::Route Service::route_unfriend(bool declining) const {
    Route r;
    r.check = check_handle_field;
    r.perform = [declining](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        std::int64_t other = account_named(ctx.db, typed_handle(body));
        if (other == 0 || other == me.id) return {false, text::INVITE_GONE};
        // Declining removes the invitation the other sent; withdrawing, the one the player sent.
        // Nothing about it is told to the other player but its absence.
        const std::int64_t from = declining ? other : me.id, to = declining ? me.id : other;
        Result gone = ctx.db.query("DELETE FROM friendships WHERE from_id = $1 AND to_id = $2 AND accepted = 0 AND created > $3 RETURNING from_id",
                                   {from, to, ctx.now - INVITE_DAYS * Rules::DAY});
        if (gone.empty()) return {false, text::INVITE_GONE};
        return {true, declining ? text::INVITE_DECLINED : text::INVITE_WITHDRAWN};
    };
    return r;
}

Service::Route Service::route_contribute() const {
    Route r;
    r.check = [](const json&) { return std::string(); };
    r.perform = [](Context& ctx, const json&) -> Outcome {
        Account& me = ctx.actor();
        std::int64_t period = week_of(ctx.now);
        Result mine_r = ctx.db.query("SELECT units FROM project_contributions WHERE period = $1 AND account_id = $2", {period, me.id});
        std::int64_t mine = mine_r.empty() ? 0 : mine_r.int64(0, 0);
        if (mine >= PROJECT_UNITS_EACH) return {false, text::PROJECT_MINE_FULL};
        // The period's row is the lock every contributor of the week queues on, so the shared total
        // cannot pass 100 however many contribute at once.
        ctx.db.query("INSERT INTO project_periods (period, units) VALUES ($1, 0) ON CONFLICT (period) DO NOTHING", {period});
        std::int64_t units = ctx.db.query("SELECT units FROM project_periods WHERE period = $1" + ctx.db.for_update(), {period}).int64(0, 0);
        if (units >= PROJECT_UNITS) return {false, text::PROJECT_FULL};
        if (as_int(get(get(me.state, "bag"), "plant0")) < 1) return {false, text::PROJECT_NO_PLANT};
        ctx.db.query("UPDATE project_periods SET units = units + 1 WHERE period = $1", {period});
        ctx.db.query(
            "INSERT INTO project_contributions (period, account_id, units) VALUES ($1, $2, 1) "
            "ON CONFLICT (period, account_id) DO UPDATE SET units = project_contributions.units + 1",
            {period, me.id});
        Rules::add_item(me.state, "plant0", -1);
        bool first = mine == 0;
        if (first) me.state["rp"] = as_int(get(me.state, "rp")) + 1;
        Outcome o{true, first ? text::CONTRIBUTED_FIRST : text::CONTRIBUTED};
        json project = json::object();
        project["units"] = units + 1;
        project["mine"] = mine + 1;
        o.extra["project"] = std::move(project);
        return o;
    };
    return r;
}

Reply Service::community(const std::string& authorization) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    std::int64_t t = now();
    return db_.transact(TxKind::read, [&](Connection& c) -> Reply {
        const std::string select =
            "SELECT e.account_id, a.handle, e.habitat, e.likes, e.stars, e.published, "
            "(SELECT COUNT(*) FROM exhibit_stars s WHERE s.owner_id = e.account_id AND s.account_id = $1) "
            "FROM exhibits e JOIN accounts a ON a.id = e.account_id ";
        // The newest exhibits, and every exhibit the player saved, so the saved tab is never short.
        Result newest = c.query(select + "ORDER BY e.published DESC, e.account_id DESC LIMIT $2", {who->account, EXHIBIT_PAGE});
        Result saved = c.query(select + "WHERE e.account_id IN (SELECT owner_id FROM exhibit_stars WHERE account_id = $1)", {who->account});
        std::map<std::pair<std::int64_t, std::int64_t>, json, std::greater<>> ordered;  // (published, id)
        for (const Result* res : {&newest, &saved})
            for (std::size_t i = 0; i < res->size(); ++i) {
                json row = json::object();
                row["handle"] = res->text(i, 1);
                row["habitat"] = res->text(i, 2);
                row["likes"] = res->int64(i, 3);
                row["stars"] = res->int64(i, 4);
                row["saved"] = res->int64(i, 6) > 0;
                ordered[{res->int64(i, 5), res->int64(i, 0)}] = std::move(row);
            }
        json exhibits = json::array();
        for (auto& [k, row] : ordered) exhibits.push_back(std::move(row));

        // Friends and the player's own open invitations (both bounded), and the newest invitations
        // received, which anyone can send: lapsed ones are left out.
        const std::int64_t lapse = t - INVITE_DAYS * Rules::DAY;
        Result links = c.query(
            "SELECT a.handle, f.accepted, 0, f.created FROM friendships f JOIN accounts a ON a.id = f.to_id "
            "WHERE f.from_id = $1 AND (f.accepted <> 0 OR f.created > $2) "
            "UNION ALL "
            "SELECT a.handle, f.accepted, 1, f.created FROM friendships f JOIN accounts a ON a.id = f.from_id "
            "WHERE f.to_id = $1 AND f.accepted <> 0 "
            "ORDER BY 4",
            {who->account, lapse});
        Result invited = c.query(
            "SELECT a.handle, f.accepted, 1, f.created FROM friendships f JOIN accounts a ON a.id = f.from_id "
            "WHERE f.to_id = $1 AND f.accepted = 0 AND f.created > $2 ORDER BY f.created DESC LIMIT $3",
            {who->account, lapse, INVITES_SHOWN});
        for (auto it = invited.rows.rbegin(); it != invited.rows.rend(); ++it) links.rows.push_back(std::move(*it));
        // Invitations waiting for the player first, then friends, then invitations still unanswered.
        std::vector<std::pair<int, json>> list;
        for (std::size_t i = 0; i < links.size(); ++i) {
            bool accepted = links.int64(i, 1) != 0, incoming = links.int64(i, 2) != 0;
            json row = json::object();
            row["handle"] = links.text(i, 0);
            row["status"] = accepted ? "accepted" : "pending";
            row["incoming"] = incoming;
            list.emplace_back(accepted ? 1 : (incoming ? 0 : 2), std::move(row));
        }
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        json friend_rows = json::array();
        for (auto& [rank, row] : list) friend_rows.push_back(std::move(row));

        std::int64_t period = week_of(t);
        Result units = c.query("SELECT units FROM project_periods WHERE period = $1", {period});
        Result mine = c.query("SELECT units FROM project_contributions WHERE period = $1 AND account_id = $2", {period, who->account});
        json project = json::object();
        project["units"] = units.empty() ? 0 : units.int64(0, 0);
        project["mine"] = mine.empty() ? 0 : mine.int64(0, 0);
        project["period"] = period;

        json j = json::object();
        j["ok"] = true;
        j["message"] = "";
        j["exhibits"] = std::move(exhibits);
        j["friends"] = std::move(friend_rows);
        j["project"] = std::move(project);
        return Reply{200, dump(j)};
    });
}

Reply Service::visit(const std::string& authorization, const std::string& handle) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    if (!valid_handle(handle)) return refusal(404, text::ROOM_CLOSED);
    return db_.transact(TxKind::read, [&](Connection& c) -> Reply {
        Result owner = c.query("SELECT id, handle, state FROM accounts WHERE handle_key = $1", {handle_key(handle)});
        if (owner.empty()) return refusal(404, text::ROOM_CLOSED);
        std::int64_t id = owner.int64(0, 0);
        json room;
        // Friends (and the owner) see the room as it is now; everyone else sees the published exhibit.
        if (id == who->account || friends(c, id, who->account)) {
            room = room_of(read_state(c, id, owner.text(0, 2)).state);
        } else {
            Result e = c.query("SELECT habitat, species, pieces FROM exhibits WHERE account_id = $1", {id});
            if (e.empty()) return refusal(403, text::ROOM_CLOSED);
            room = json::object();
            room["habitat"] = e.text(0, 0);
            room["species"] = e.text(0, 1);
            room["pieces"] = json::parse(e.text(0, 2), nullptr, false);
            if (!room["pieces"].is_array()) room["pieces"] = json::array();
        }
        json j = json::object();
        j["ok"] = true;
        j["message"] = "";
        j["handle"] = owner.text(0, 1);
        j["room"] = std::move(room);
        return Reply{200, dump(j)};
    });
}

}  // namespace velmora::server
