#include "game/protocol/routes.hpp"

#include <iterator>

namespace velmora::protocol {
namespace {

// In the enum's order, which entry() relies on.
constexpr RouteEntry ROUTES[] = {
    {Route::Action, "/action", Verb::Post, true},
    {Route::MarketList, "/market/list", Verb::Post, true},
    {Route::MarketCancel, "/market/cancel", Verb::Post, true},
    {Route::MarketBuy, "/market/buy", Verb::Post, true},
    {Route::CommunityPublish, "/community/publish", Verb::Post, true},
    {Route::CommunityStar, "/community/star", Verb::Post, true},
    {Route::CommunityLike, "/community/like", Verb::Post, true},
    {Route::CommunityFriend, "/community/friend", Verb::Post, true},
    {Route::CommunityContribute, "/community/contribute", Verb::Post, true},
    {Route::CommunityDecline, "/community/decline", Verb::Post, true},
    {Route::CommunityWithdraw, "/community/withdraw", Verb::Post, true},
    {Route::Register, "/account/register", Verb::Post, false},
    {Route::Login, "/account/login", Verb::Post, false},
    {Route::Logout, "/account/logout", Verb::Post, false},
    {Route::LogoutAll, "/account/logout_all", Verb::Post, false},
    {Route::Password, "/account/password", Verb::Post, false},
    {Route::Me, "/me", Verb::Get, false},
    {Route::Market, "/market", Verb::Get, false},
    {Route::Community, "/community", Verb::Get, false},
    {Route::CommunityVisit, "/community/visit/", Verb::Get, false},
    {Route::RankingsWeight, "/rankings/weight", Verb::Get, false},
    {Route::Healthz, "/healthz", Verb::Get, false},
    {Route::Readyz, "/readyz", Verb::Get, false},
    {Route::Metrics, "/metrics", Verb::Get, false},
};

constexpr bool in_enum_order() {
    for (std::size_t i = 0; i < std::size(ROUTES); ++i)
        if (static_cast<std::size_t>(ROUTES[i].route) != i) return false;
    return true;
}
static_assert(in_enum_order(), "ROUTES lists every route once, in the order of the enum");

}  // namespace

std::span<const RouteEntry> routes() { return ROUTES; }

const RouteEntry& entry(Route route) { return ROUTES[static_cast<std::size_t>(route)]; }

std::optional<Route> route_of(std::string_view path) {
    for (const RouteEntry& e : ROUTES)
        if (path == e.path) return e.route;
    return std::nullopt;
}

std::string visit_path(const std::string& encoded_handle) { return path(Route::CommunityVisit) + encoded_handle; }

}  // namespace velmora::protocol
