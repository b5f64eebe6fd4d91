// The compact state reply: a new state sent as its changes from the state the game already holds,
// as a JSON merge patch (RFC 7386) that gives back the new state's very text, key order included.
// The game opts in by naming the revision it holds; the server answers with a patch when it still
// has that revision's state and the change can be written as a merge patch, else with the whole state.
#pragma once

#include <optional>

#include "game/rules/json.hpp"

namespace velmora::protocol {

// Request field of every mutation: the revision of the state the game holds (null: none known).
// Left out of the idempotency hash: a replayed mutation names whatever the game holds by then.
inline constexpr const char* HAVE = "have";
// Reply fields of a game that opted in: the revision of the state after the reply, and either the
// whole `state` or a `patch` against the revision `base`.
inline constexpr const char* REVISION = "revision";
inline constexpr const char* BASE = "base";
inline constexpr const char* PATCH = "patch";

// Whether two values are written as the same JSON text: keys in the same order, numbers of the same
// form (5 and 5.0 differ, -0.0 and 0.0 differ, a NaN and null do not).
bool same_text(const json& a, const json& b);

// The merge patch that turns `before` into `after` text for text, or nullopt when none can: a key
// that changed its place in a record, or a null (or NaN) that a merge patch would read as a removal.
// Both must be records. Lists are replaced whole.
std::optional<json> state_patch(const json& before, const json& after);

// The state a patch gives: RFC 7386 on records that keep their key order (new keys go last).
void apply_patch(json& state, const json& patch);

}  // namespace velmora::protocol
