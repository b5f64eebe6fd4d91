// The game server protocol as both ends speak it: the mutation routes and when two bodies are one mutation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/ops.hpp"
#include "game/protocol/routes.hpp"
#include "game/rules/json.hpp"

namespace velmora::protocol {

// The paths of the routes that change an account (the table's mutations), in the table's order (eleven).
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
