// Inside the rules engine: what `apply` prepares for every op, and the op handlers it dispatches to.
// Not for use outside src/game/rules.
#pragma once

#include <cstdint>
#include <string>

#include "game/rules/rules.hpp"
#include "game/text/text_template.hpp"

namespace velmora::ops {

// Step 3 of `apply`: everything an op reads, prepared once after the settlement.
struct Context {
    Rules& rules;
    json& s;
    const json& a;
    std::int64_t now;  // already the later of the given time and the state's `last`
    std::string id;    // a.id as text, "" when absent
    std::string active;
    const json& sp;    // species record of id, null when id is no species
    json* turtle;      // the active turtle's record, nullptr when none
    std::string habitat;
    TankEnv env;       // the current tank's water
    Bag bag;
};

// Adoption, care and tanks.
json sync(Context& c);
json welcome(Context& c);
json voucher(Context& c);
json adopt(Context& c);
json select(Context& c);
json rename(Context& c);
json feed(Context& c);
json observe(Context& c);
json care(Context& c);
json light(Context& c);
json winter(Context& c);
json water(Context& c);
json tank(Context& c);

// Reserve, workshop, market, tasks and photos.
json project(Context& c);
json region(Context& c);
json gather_or_restore(Context& c, const std::string& op);
json field_study(Context& c);
json craft(Context& c);
json shop(Context& c);
json order(Context& c);
json claim(Context& c);
json photo(Context& c);

// Decor editing: hands the arguments to Rules::adjust_decor.
json decor(Context& c);

// Small readers the ops share.
std::int64_t int_at(const json& rec, const std::string& key, std::int64_t fallback = 0);
double real_at(const json& rec, const std::string& key, double fallback = 0.0);
// Whether the argument record carries a `quote` that is not the price now in force. A quote that is no
// number cannot be the price, so it differs too.
bool quote_differs(const json& a, std::int64_t price);
// The display name of a catalog item, or its id when the catalog lacks it.
std::string item_name(const Rules& rules, const std::string& id);

}  // namespace velmora::ops
