// Every route of the game server, as the game, the server and the load tool name it: one table gives
// each its path, its method and whether it changes an account. Code names a route by its enum; the
// path is the table's text, written once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::protocol {

enum class Route {
    // The mutations, in the order the server has always listed them.
    Action,
    MarketList,
    MarketCancel,
    MarketBuy,
    CommunityPublish,
    CommunityStar,
    CommunityLike,
    CommunityFriend,
    CommunityContribute,
    CommunityDecline,   // an invitation received, declined
    CommunityWithdraw,  // an invitation sent, withdrawn
    // Accounts.
    Register,
    Login,
    Logout,
    LogoutAll,  // every session of the account
    Password,   // a password change, which ends the other sessions
    Me,
    // Reads.
    Market,
    Community,
    CommunityVisit,  // its path is a prefix: the handle follows, percent-encoded
    RankingsWeight,
    // The operator's.
    Healthz,
    Readyz,
    Metrics,
};

enum class Verb { Get, Post };

struct RouteEntry {
    Route route;
    const char* path;
    Verb verb;
    // Changes an account: a POST with an idempotency `key`, run through the server's mutation frame and
    // replayed by the game while unconfirmed.
    bool mutation;
};

std::span<const RouteEntry> routes();
const RouteEntry& entry(Route route);
inline const char* path(Route route) { return entry(route).path; }
// The route whose path is exactly `path` (CommunityVisit only as its bare prefix).
std::optional<Route> route_of(std::string_view path);
// A room's visiting path: the prefix and the handle, which the caller has percent-encoded.
std::string visit_path(const std::string& encoded_handle);

}  // namespace velmora::protocol
