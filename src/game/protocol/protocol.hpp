// The game server protocol as both ends speak it: the mutation routes and when two bodies are one mutation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/rules/json.hpp"

namespace velmora::protocol {

// The routes that change an account. Each takes a POST with an idempotency `key` in its body; the
// server runs them through one mutation frame and the game replays an unconfirmed one.
inline constexpr const char* ACTION = "/action";
inline constexpr const char* MARKET_LIST = "/market/list";
inline constexpr const char* MARKET_CANCEL = "/market/cancel";
inline constexpr const char* MARKET_BUY = "/market/buy";
inline constexpr const char* COMMUNITY_PUBLISH = "/community/publish";
inline constexpr const char* COMMUNITY_STAR = "/community/star";
inline constexpr const char* COMMUNITY_LIKE = "/community/like";
inline constexpr const char* COMMUNITY_FRIEND = "/community/friend";
inline constexpr const char* COMMUNITY_CONTRIBUTE = "/community/contribute";
// Declining an invitation received, and withdrawing one sent; both take the other's `handle`.
inline constexpr const char* COMMUNITY_DECLINE = "/community/decline";
inline constexpr const char* COMMUNITY_WITHDRAW = "/community/withdraw";

// The eleven mutation routes, in this order.
const std::vector<std::string>& mutation_routes();
bool is_mutation_route(std::string_view path);

// The body's canonical text: keys sorted at every depth, whole reals (below 9e18 in size) and
// unsigned numbers that fit written as signed integers, invalid UTF-8 replaced. The server keeps a
// hash of the route and this text with every idempotency key, so the text must never change for a
// body it has seen.
std::string canonical_body(const json& body);
// Whether a pending mutation's body, read back from the preferences, is the same mutation as a new
// payload: the same canonical text once the previous body's `key` is left out, which is how the
// server tells a replay from another action under a reused key.
bool same_mutation(const json& previous, const json& payload);

}  // namespace velmora::protocol
