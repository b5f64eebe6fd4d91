// Long random games: thousands of ops with valid and broken arguments at random times, checking after
// every step that the state keeps its invariants, and that a state read back from JSON text (where every
// integer became a real) plays on exactly like the original.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "fixture.hpp"
#include "game/protocol/patch.hpp"
#include "game/rules/rules.hpp"

namespace velmora {
namespace {

constexpr std::int64_t START = 1'700'000'000;

// Every integer of a record turned into a real, as a JSON reader that knows only one number type would
// give it back.
json realify(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return json(v.get<double>());
    if (v.is_object()) {
        json out = json::object();
        for (const auto& [k, x] : v.items()) out[k] = realify(x);
        return out;
    }
    if (v.is_array()) {
        json out = json::array();
        for (const auto& x : v) out.push_back(realify(x));
        return out;
    }
    return v;
}

// Whether two records agree, numbers compared by value whatever their type. Keys must also agree in
// order: the records keep the order of their keys. On a mismatch `where` gets its path and the values.
bool agree(const json& a, const json& b, std::string& where) {
    if (a.is_number() && b.is_number()) {
        if (a.get<double>() == b.get<double>()) return true;
    } else if (a.type() == b.type() && a.is_object() && a.size() == b.size()) {
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) {
                where = ": key " + ia.key() + " vs " + ib.key();
                return false;
            }
            if (!agree(ia.value(), ib.value(), where)) {
                where = "/" + ia.key() + where;
                return false;
            }
        }
        return true;
    } else if (a.type() == b.type() && a.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!agree(a[i], b[i], where)) {
                where = "/" + std::to_string(i) + where;
                return false;
            }
        }
        return true;
    } else if (a.type() == b.type() && !a.is_structured() && a == b) {
        return true;
    }
    where = ": " + a.dump() + " vs " + b.dump();
    return false;
}

// The path of the first difference of two records; "" when they agree.
std::string difference(const json& a, const json& b) {
    std::string where;
    return agree(a, b, where) ? "" : (where.empty() ? "?" : where);
}

bool whole(const json& v) {
    return v.is_number() && std::trunc(v.get<double>()) == v.get<double>();
}

std::string kind_of(const std::string& slot) {
    return slot.substr(0, slot.find('~'));
}

// Every invariant the state record promises; "" when all hold, else the first one broken.
std::string broken_invariant(const Rules& rules, const json& s) {
    const json& turtles = get(s, "turtles");
    const json& tanks = get(s, "tanks");
    const std::string slot = as_text(get(s, "slot"));
    const std::string active = as_text(get(s, "active"));
    if (!tanks.is_object() || !turtles.is_object()) return "tanks or turtles not records";
    if (!has(tanks, slot)) return "slot " + slot + " is no tank";
    if (as_text(get(s, "habitat")) != kind_of(slot))
        return "habitat " + as_text(get(s, "habitat")) + " vs slot " + slot;
    if (!active.empty()) {
        if (!has(turtles, active)) return "active " + active + " is no turtle";
        if (as_text(get(turtles[active], "slot")) != slot)
            return "active turtle lives elsewhere than the slot";
    }
    std::set<std::string> lived_in;
    for (const auto& [id, t] : turtles.items()) {
        const std::string ts = as_text(get(t, "slot"));
        if (as_text(get(t, "species")) != id) return "turtle " + id + " names another species";
        if (!has(tanks, ts)) return "turtle " + id + " lives in no tank";
        if (!lived_in.insert(ts).second) return "two turtles in " + ts;
        const double sat = as_real(get(t, "satiety"));
        if (sat < 42.0 || sat > 100.0) return "satiety " + std::to_string(sat);
        const json& history = get(t, "history");
        if (!history.is_array() || history.size() > 365) return "history of " + id;
        for (std::size_t i = 1; i < history.size(); ++i)
            if (as_int(history[i]["day"]) <= as_int(history[i - 1]["day"])) return "history days not rising";
    }
    for (const auto& [id, n] : get(s, "bag").items())
        if (!whole(n) || as_int(n) < 0) return "bag " + id + " = " + n.dump();
    if (as_int(get(s, "tc")) < 0 || as_int(get(s, "rp")) < 0) return "tc or rp below 0";
    if (get(s, "journal").size() > 160) return "journal over 160";
    if (get(s, "photos").size() > 40) return "photos over 40";
    if (get(s, "jobs").size() > 3) return "jobs over 3";
    for (const auto& [item, n] : get(s, "harvest").items())
        if (as_int(n) < 0 || as_int(n) > 12) return "harvest " + item + " = " + n.dump();
    for (const auto& [key, pieces] : tanks.items()) {
        if (!has(get(rules.catalog, "habitats"), kind_of(key))) return "tank " + key + " of no kind";
        if (!pieces.is_array() || pieces.size() > 16) return "tank " + key + " over 16 pieces";
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const json& p = pieces[i];
            const double x = as_real(get(p, "x")), y = as_real(get(p, "y"));
            const std::int64_t angle = as_int(get(p, "angle")), size = as_int(get(p, "size_pct"));
            if (x < 0.08 || x > 0.92 || y < 0.2 || y > 0.88) return "piece outside the scene in " + key;
            if (!whole(get(p, "angle")) || angle < 0 || angle > 330 || angle % 30 != 0)
                return "angle " + get(p, "angle").dump();
            if (!whole(get(p, "size_pct")) || size < 40 || size > 200)
                return "size " + get(p, "size_pct").dump();
            for (std::size_t j = 0; j < i; ++j)
                if (std::hypot(x - as_real(pieces[j]["x"]), y - as_real(pieces[j]["y"])) < 0.115 - 1e-12)
                    return "pieces too close in " + key;
        }
    }
    for (const auto& [key, e] : get(s, "environments").items()) {
        const double w = as_real(get(e, "waste"));
        if (w < 0.1 - 1e-12 || w > 1.0 + 1e-12) return "waste of " + key + " = " + std::to_string(w);
    }
    const std::int64_t cap = rules.economy_int("daily_resource_capacity");
    for (const auto& [key, b] : get(s, "resources").items())
        if (as_int(get(b, "left")) < 0 || as_int(get(b, "left")) > cap ||
            as_int(get(b, "time")) > as_int(get(s, "last")))
            return "bucket " + key + " = " + b.dump();
    for (const auto& p : get(s, "photos")) {
        const std::string uid = as_text(get(p, "uid"));
        if (uid.size() != 16 || uid.find_first_not_of("0123456789abcdef") != std::string::npos)
            return "uid " + uid;
        if (utf8_length(as_text(get(p, "region"))) > 30) return "photo place over 30 characters";
    }
    return "";
}

std::string broken_reply(const json& r) {
    if (!r.is_object() || !get(r, "ok").is_boolean() || !get(r, "message").is_string())
        return "bad reply " + r.dump();
    return "";
}

std::vector<std::string> keys_of(const json& rec) {
    std::vector<std::string> out;
    for (const auto& [k, v] : rec.items()) out.push_back(k);
    return out;
}

// Draws ops, arguments and times. The ids come from the loaded data, plus values no op accepts.
class Player {
public:
    Player(const Rules& rules, std::uint64_t seed) : gen_(seed) {
        species_ = keys_of(rules.species);
        items_ = keys_of(get(rules.catalog, "items"));
        recipes_ = keys_of(get(rules.catalog, "recipes"));
        habitats_ = keys_of(get(rules.catalog, "habitats"));
        for (const auto& t : get(rules.catalog, "tasks")) tasks_.push_back(as_text(get(t, "id")));
        regions_ = static_cast<int>(get(rules.catalog, "regions").size());
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(gen_) < p; }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
    }

    // The next time given to apply: mostly forward by seconds to 40 days, now and then back.
    std::int64_t step_time(std::int64_t now) {
        const int r = below(20);
        if (r < 10) return now + below(120);
        if (r < 15) return now + below(86400);
        if (r < 18) return now + static_cast<std::int64_t>(below(40 * 86400));
        return now - below(3 * 86400);
    }

    // A value of a wrong type or shape for any argument.
    json junk() {
        switch (below(8)) {
            case 0:
                return json();
            case 1:
                return json(true);
            case 2:
                return json(below(5));
            case 3:
                return json(static_cast<double>(below(5)) + 0.5);
            case 4:
                return json::array({1, 2});
            case 5:
                return json::object();
            case 6:
                return json("");
            default:
                return json("不存在");
        }
    }

    json some_id(const std::vector<std::string>& pool) {
        if (chance(0.12)) return junk();
        return pool.empty() ? json("") : json(pick(pool));
    }

    // An op and its arguments. `s` is read to aim many arguments at what the state holds.
    std::pair<std::string, json> draw(const Rules& rules, const json& s, std::int64_t now) {
        static const std::vector<std::string> OPS = {
            "sync",    "welcome", "voucher",     "adopt",  "adopt",  "select", "feed",
            "feed",    "observe", "observe",     "care",   "light",  "winter", "water",
            "tank",    "tank",    "project",     "region", "gather", "gather", "gather",
            "restore", "restore", "field_study", "craft",  "craft",  "shop",   "shop",
            "order",   "order",   "claim",       "claim",  "photo",  "decor",  "decor",
            "decor",   "decor",   "decor",       "rename", "rename", "bogus",  "",
            "Feed"};
        std::string op = pick(OPS);
        json a = json::object();
        if (op == "adopt" || op == "select" || op == "observe" || op == "project" || op == "photo" || op == "rename") {
            a["id"] = some_id(species_);
            if ((op == "adopt" && chance(0.3)) || (op == "rename" && chance(0.9)))
                a["name"] = chance(0.6) ? json(chance(0.5) ? std::string(" 小绿 ") : std::string(13, 'n')) : junk();
            if (op == "photo" && chance(0.6))
                a["place"] = chance(0.3) ? json(std::string(40, 'x') + "荷塘") : junk();
        } else if (op == "water") {
            a["id"] = some_id({"level", "flow", "heater", "salt", "salt", "pump"});
        } else if (op == "tank") {
            a["id"] = some_id(habitats_);
            if (chance(0.3)) a["extra"] = chance(0.8) ? json(true) : junk();
            if (chance(0.3)) {
                const auto tanks = keys_of(get(s, "tanks"));
                a["slot"] = chance(0.8) ? json(pick(tanks)) : junk();
            }
            if (chance(0.5)) a["quote"] = chance(0.8) ? json(rules.tank_price(s)) : junk();
        } else if (op == "region") {
            if (chance(0.9)) a["index"] = chance(0.8) ? json(below(regions_ + 2) - 1) : junk();
        } else if (op == "field_study") {
            a["id"] = some_id({"plant0", "wood0", "stone0", "gear0", "study0", "food"});
        } else if (op == "craft") {
            a["id"] = some_id(recipes_);
        } else if (op == "shop") {
            a["id"] = some_id(items_);
            if (chance(0.5)) {
                json copy = s;  // the price lookup updates the quote; the look must not change the state
                const std::int64_t at = std::max(now, as_int(get(s, "last")));
                a["quote"] = chance(0.85) ? json(rules.shop_price(copy, as_text(a["id"]), at)) : junk();
            }
        } else if (op == "order") {
            a["id"] = some_id({"wood2", "plant2", "stone2", "gear2", "study2", "food"});
            if (chance(0.5))
                a["quote"] = chance(0.85) ? json(rules.order_price(s, as_text(a["id"]))) : junk();
        } else if (op == "claim") {
            a["id"] = some_id(tasks_);
        } else if (op == "decor") {
            a = draw_decor(s);
        } else if (chance(0.5)) {
            a["id"] = "";
        }
        if (chance(0.03)) return {op, chance(0.5) ? json() : json::array({"id"})};
        if (chance(0.05) && a.is_object() && !a.empty()) a.erase(a.begin());  // a missing key
        if (chance(0.05) && a.is_object())
            a[pick(std::vector<std::string>{"id", "index", "quote", "x"})] = junk();
        return {op, a};
    }

private:
    json draw_decor(const json& s) {
        static const std::vector<std::string> MODES = {"add",    "add",    "add",        "move",
                                                       "move",   "remove", "rotate",     "rotate",
                                                       "resize", "resize", "reset_pose", "spin"};
        json a = json::object();
        const json& pieces = get(get(s, "tanks"), Rules::slot(s));
        const int n = static_cast<int>(pieces.size());
        const std::string mode = pick(MODES);
        if (!chance(0.05)) a["mode"] = mode;
        if (mode == "add") {
            static const std::vector<std::string> DECOR = {"stone3", "wood3", "plant3", "stone4",
                                                           "gear4",  "food",  "plant0"};
            a["item"] = chance(0.8) ? json(pick(DECOR)) : some_id(items_);
        } else {
            const int index = below(n + 2) - 1;
            a["index"] = chance(0.1) ? json(static_cast<double>(index)) : json(index);
            if (index >= 0 && index < n && chance(0.8))
                a["item"] = pieces[static_cast<std::size_t>(index)]["item"];
            else if (chance(0.3))
                a["item"] = some_id(items_);
        }
        if (mode == "add" || mode == "move") {
            if (chance(0.9)) a["x"] = chance(0.9) ? json(real(-0.1, 1.1)) : junk();
            if (chance(0.9)) a["y"] = chance(0.9) ? json(real(0.0, 1.1)) : junk();
            if (chance(0.02)) a["x"] = std::numeric_limits<double>::quiet_NaN();
        }
        if (mode == "rotate" && chance(0.9)) {
            static const std::vector<json> TURNS = {1, -1, 1.0, -1.0, 2, 0, "1", 0.5};
            a["turn"] = pick(TURNS);
        }
        if (mode == "resize" && chance(0.95)) {
            switch (below(5)) {
                case 0:
                    a["size_pct"] = 30 + below(181);
                    break;
                case 1:
                    a["size_pct"] = static_cast<double>(40 + below(161));
                    break;
                case 2:
                    a["size_pct"] = real(35, 205);
                    break;
                case 3:
                    a["size_pct"] = std::numeric_limits<double>::infinity();
                    break;
                default:
                    a["size_pct"] = junk();
            }
        }
        return a;
    }

    std::mt19937_64 gen_;
    std::vector<std::string> species_, items_, recipes_, habitats_, tasks_;
    int regions_ = 0;
};

// Plays `steps` random ops on one state with invariants checked after every step; every `branch_every`
// steps, plays a branch of `branch_steps` on the state and on its re-read real-number twin side by side.
void play(std::uint64_t seed, int steps, bool with_intro) {
    Rules rules = make_rules(seed);
    Player player(rules, seed * 7919 + 1);
    json s = rules.fresh(START);
    // States the server makes carry the first-meeting step; local ones do not.
    if (with_intro) s["intro"] = 0;
    std::int64_t now = START;
    std::map<std::string, int> succeeded;
    int wholes = 0;  // steps no merge patch can tell, sent as the whole state
    constexpr int branch_every = 50, branch_steps = 20;

    for (int step = 0; step < steps; ++step) {
        now = player.step_time(now);
        auto [op, a] = player.draw(rules, s, now);
        const std::int64_t last_before = as_int(get(s, "last"));
        const json before = s;
        const json reply = rules.apply(s, op, a, now);
        const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " +
                                  op + " " + a.dump(-1, ' ', false, json::error_handler_t::replace);
        ASSERT_EQ(broken_reply(reply), "") << where;
        ASSERT_EQ(as_int(get(s, "last")), std::max(now, last_before)) << where;
        ASSERT_EQ(broken_invariant(rules, s), "") << where << "\n" << s.dump();
        if (is_true(reply["ok"])) ++succeeded[op];
        // The compact reply: the step as a merge patch, read from text onto the text of before, gives
        // the new state's text.
        if (auto patch = protocol::state_patch(before, s)) {
            json held = json::parse(before.dump());
            protocol::apply_patch(held, json::parse(patch->dump()));
            ASSERT_EQ(held.dump(), s.dump()) << where << "\npatch " << patch->dump();
        } else {
            ++wholes;
        }

        if (step % branch_every != branch_every - 1) continue;
        const json reread = json::parse(realify(s).dump());
        ASSERT_EQ(difference(s, reread), "") << where;
        ASSERT_EQ(broken_invariant(rules, reread), "") << where;
        // Two engines with the same seed, so that adoption seeds and photo uids agree.
        const std::uint64_t branch_seed = seed * 1'000'003 + static_cast<std::uint64_t>(step);
        Rules ra = make_rules(branch_seed), rb = make_rules(branch_seed);
        Player twin(rules, branch_seed);
        json sa = s, sb = reread;
        std::int64_t t = now;
        for (int k = 0; k < branch_steps; ++k) {
            t = twin.step_time(t);
            auto [bop, ba] = twin.draw(ra, sa, t);
            const json ra_reply = ra.apply(sa, bop, ba, t);
            const json rb_reply = rb.apply(sb, bop, ba, t);
            const std::string bwhere = where + " / branch " + std::to_string(k) + " " + bop + " " +
                                       ba.dump(-1, ' ', false, json::error_handler_t::replace);
            ASSERT_EQ(ra_reply, rb_reply) << bwhere;
            ASSERT_EQ(difference(sa, sb), "") << bwhere;
            ASSERT_EQ(broken_invariant(rb, sb), "") << bwhere;
        }
    }
    EXPECT_LT(wholes, steps / 100) << "seed " << seed << ": the whole state was needed " << wholes << " times";
    // A random game that never gets past the refusals proves little: the main ops must have run.
    for (const char* op :
         {"adopt", "feed", "observe", "gather", "restore", "craft", "shop", "decor", "tank", "photo"})
        EXPECT_GT(succeeded[op], 0) << "seed " << seed << ": no " << op << " ever succeeded";
}

class RulesProperty : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(RulesProperty, RandomGamesKeepTheStateInvariantsAndSurviveJsonAsReals) {
    // Even seeds play a state with the first-meeting step, as the server makes them.
    play(GetParam(), 3000, GetParam() % 2 == 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RulesProperty, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace velmora
