// An account's game state as the database holds it: the state's big members are rows of their own
// in state_parts, so that an action writes only what it changed. A long-played state is 400 KB of
// text, nine tenths of it the turtles' growth records, while an action mostly changes a few numbers.
//
// Every object member up to PART_DEPTH keys deep whose value is a record or a list (a tank's pieces,
// a turtle, its growth record, the journal) is a part: a row keyed by its JSON pointer (RFC 6901),
// holding the member's text with its own parts written as 0. accounts.state holds the root's text
// the same way. A state with no part rows is whole in accounts.state, as older servers and the load
// tool's seeding write it; its first write here splits it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/json.hpp"
#include "server/database.hpp"

namespace velmora::server {

// The rows one state write changes.
struct StateWrite {
    std::string root;                                         // accounts.state
    std::vector<std::pair<std::string, std::string>> upserts;  // part path, text
    std::vector<std::string> deletes;                         // part paths that went
    bool replace_all = false;                                 // every other part row goes too
    std::size_t bytes() const;                                // text written, for the cache's reckoning
};

inline constexpr int PART_DEPTH = 3;

// Every part of the state, for a state whose stored layout is unknown or whole.
StateWrite whole_write(const json& state);
// The rows that change when `before` (stored as parts) becomes `after`, given the merge patch between
// them (protocol::state_patch).
StateWrite changed_write(const json& before, const json& after, const json& patch);

// The state of an account from its root text and its part rows; `split` tells whether it had parts.
struct StoredState {
    json state;
    bool split = false;
    std::size_t bytes = 0;  // the stored text's length
};
StoredState read_state(Connection& c, std::int64_t account, const std::string& root);
// Writes the part rows (the caller updates accounts.state with w.root in its own statement).
void write_parts(Connection& c, std::int64_t account, const StateWrite& w);
// The part rows as two JSON texts for one PostgreSQL statement: {path: text} to upsert and
// [path] to delete.
std::pair<std::string, std::string> parts_as_json(const StateWrite& w);

// Replaces an account's whole state (root and parts) and raises its version: set-ups of tests and
// benchmarks, and nothing on a request's path.
void replace_state(Connection& c, std::int64_t account, const json& state);

}  // namespace velmora::server
