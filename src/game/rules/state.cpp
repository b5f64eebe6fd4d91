// The game state record: a new state, the small shared edits on it, the tank environments, and the
// look-ups into the packaged data that every op uses.
#include "game/rules/rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr std::size_t JOURNAL_CAP = 160;
constexpr std::size_t PHOTO_CAP = 40;
constexpr std::size_t JOB_CAP = 3;
constexpr std::size_t HISTORY_CAP = 365;
constexpr std::size_t PIECE_CAP = 16;
constexpr std::int64_t HARVEST_CAP = 12;

// Every number in depth, held within ±STORED_MAX; a number in range is left exactly as it was read.
void clamp_numbers(json& v) {
    constexpr std::int64_t MAX = Rules::STORED_MAX;
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(MAX)) v = MAX;
    } else if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        if (i > MAX || i < -MAX) v = i > 0 ? MAX : -MAX;
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::fabs(d) > static_cast<double>(MAX))
            v = d > 0 ? static_cast<double>(MAX) : -static_cast<double>(MAX);
    } else if (v.is_structured()) {
        for (auto& e : v) clamp_numbers(e);
    }
}

// Newest first: the oldest entries, at the end, go.
void cap_from_end(json& list, std::size_t cap) {
    if (list.is_array() && list.size() > cap)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(cap), list.end());
}

// The day number in a key, or -1 when the part is no plain day number.
std::int64_t day_in(const std::string& key, std::size_t from, std::size_t to) {
    if (from >= to || to - from > 18) return -1;
    std::int64_t day = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        day = day * 10 + (key[i] - '0');
    }
    return day;
}

// Keeps only the keys whose day (read by `day_of_key`) is today or later, or that name no day.
template <typename DayOf>
void keep_recent(json& set, std::int64_t today, DayOf day_of_key) {
    if (!set.is_object()) return;
    bool stale = false;
    for (auto it = set.begin(); it != set.end() && !stale; ++it) {
        const std::int64_t d = day_of_key(it.key());
        stale = d >= 0 && d < today;
    }
    if (!stale) return;
    json kept = json::object();
    for (auto it = set.begin(); it != set.end(); ++it) {
        const std::int64_t d = day_of_key(it.key());
        if (d < 0 || d >= today) kept[it.key()] = std::move(it.value());
    }
    set = std::move(kept);
}

// A key that holds something else than a record (a damaged or foreign state) is replaced, so that the
// edits below never throw on a type mismatch.
json& record_at(json& s, const std::string& key) {
    json& v = s[key];
    if (!v.is_object()) v = json::object();
    return v;
}

}  // namespace

json result(bool ok, const std::string& message) {
    return json{{"ok", ok}, {"message", message}};
}

const std::vector<std::string> Rules::STARTERS = {"N01", "N03", "N04"};

const json Rules::BASIC_DECOR =
    json{{"rock", "stone3"}, {"wood", "wood3"}, {"plant", "plant3"}, {"hide", "stone4"}};

json Rules::fresh(std::int64_t now) const {
    json s = json::object();
    s["v"] = 2;
    s["created"] = now;
    s["last"] = now;
    s["tc"] = economy_int("initial_tc");
    s["rp"] = 0;
    s["active"] = "";
    s["turtles"] = json::object();
    s["tanks"] = json{{"pond", json::array()}};
    s["habitat"] = "pond";
    s["slot"] = "pond";
    s["region"] = 0;
    s["bag"] = json{{"food", 8},   {"plant3", 2}, {"wood3", 1}, {"stone3", 2},
                    {"stone4", 1}, {"plant0", 2}, {"wood0", 2}, {"stone0", 2}};
    s["journal"] = json::array();
    s["seen"] = json::object();
    s["counts"] = json::object();
    s["claimed"] = json::object();
    s["resources"] = json::object();
    s["orders"] = json::object();
    s["jobs"] = json::array();
    s["study"] = json::object();
    s["projects"] = json::object();
    s["env"] = json{{"waste", 0.15}, {"maintained", now}, {"light", true}};
    s["environments"] = json::object();
    s["market"] = json::object();
    s["photos"] = json::array();
    s["season_plan"] = "自然光照";
    s["room_level"] = 1;
    return s;
}

void Rules::note(json& s, std::int64_t now, const std::string& title, const std::string& body,
                 const std::string& icon) {
    json& journal = s["journal"];
    if (!journal.is_array()) journal = json::array();
    journal.insert(journal.begin(), json{{"at", now}, {"title", title}, {"body", body}, {"icon", icon}});
    while (journal.size() > JOURNAL_CAP) journal.erase(journal.end() - 1);
}

void Rules::count_event(json& s, const std::string& kind) {
    json& counts = record_at(s, "counts");
    counts[kind] = sat_add(as_int(get(counts, kind)), 1);
}

void Rules::add_item(json& s, const std::string& id, std::int64_t delta) { Bag(s).add(id, delta); }

Rules::Water Rules::water_defaults(const std::string& habitat) {
    // Every kind not listed has the still fresh water of a pond.
    static constexpr Water POND{0.63, 0.02, 0.32};
    static const std::pair<const char*, Water> BY_KIND[] = {
        {"deep", {0.82, 0.02, 0.65}},
        {"mud", {0.42, 0.02, 0.32}},
        {"estuary", {0.63, 0.48, 0.32}},
        {"stream", {0.63, 0.02, 0.65}},
        {"ravine", {0.63, 0.02, 0.65}},
    };
    for (const auto& [kind, water] : BY_KIND)
        if (habitat == kind) return water;
    return POND;
}

bool Rules::light_on(const json& env) {
    const json& light = get(env, "light");
    return !light.is_boolean() || light.get<bool>();
}

void Rules::forget_past_days(json& s, std::int64_t today) {
    // Study keys are "<species>-<day>", order keys "<day>-<item>".
    if (auto it = s.find("study"); it != s.end())
        keep_recent(*it, today, [](const std::string& k) {
            const std::size_t dash = k.rfind('-');
            return dash == std::string::npos ? std::int64_t{-1} : day_in(k, dash + 1, k.size());
        });
    if (auto it = s.find("orders"); it != s.end())
        keep_recent(*it, today, [](const std::string& k) {
            const std::size_t dash = k.find('-');
            return dash == std::string::npos ? std::int64_t{-1} : day_in(k, 0, dash);
        });
}

bool Rules::bring_into_range(json& s) {
    if (!s.is_object()) return false;
    clamp_numbers(s);
    for (const char* list : {"journal", "photos", "jobs"})
        if (auto it = s.find(list); it != s.end())
            cap_from_end(*it, std::string_view(list) == "journal"  ? JOURNAL_CAP
                              : std::string_view(list) == "photos" ? PHOTO_CAP
                                                                   : JOB_CAP);
    if (auto ts = s.find("tanks"); ts != s.end() && ts->is_object())
        for (auto& pieces : *ts) cap_from_end(pieces, PIECE_CAP);
    if (auto ts = s.find("turtles"); ts != s.end() && ts->is_object()) {
        for (auto& t : *ts) {
            if (!t.is_object()) continue;
            auto h = t.find("history");
            // Oldest first: the oldest measurements, at the front, go.
            if (h != t.end() && h->is_array() && h->size() > HISTORY_CAP)
                h->erase(h->begin(), h->begin() + static_cast<std::ptrdiff_t>(h->size() - HISTORY_CAP));
        }
    }
    if (auto hv = s.find("harvest"); hv != s.end() && hv->is_object()) {
        for (auto& credit : *hv) {
            if (!credit.is_number()) continue;
            const std::int64_t c = as_int(credit);
            if (c < 0 || c > HARVEST_CAP) credit = std::clamp<std::int64_t>(c, 0, HARVEST_CAP);
        }
    }
    forget_past_days(s, day_of(std::max<std::int64_t>(0, as_int(get(s, "last")))));
    return get(s, "tanks").is_object();
}

std::string Rules::slot(const json& s) {
    if (has(s, "slot")) return as_text(get(s, "slot"));
    return as_text(get(s, "habitat"));
}

json Rules::environment_of(const json& s) {
    const json& kept = get(get(s, "environments"), slot(s));
    if (kept.is_object()) return kept;
    const json& tmpl = get(s, "env");
    // A state without its template still gets the water a new state would have.
    json e = tmpl.is_object() ? tmpl : json{{"waste", 0.15}, {"maintained", as_int(get(s, "created"))}, {"light", true}};
    const Water water = water_defaults(as_text(get(s, "habitat")));
    e["level"] = water.level;
    e["salinity"] = water.salinity;
    e["flow"] = water.flow;
    return e;
}

json& Rules::environment(json& s) {
    json& all = record_at(s, "environments");
    std::string key = slot(s);
    json& e = all[key];
    if (!e.is_object()) e = environment_of(s);
    return e;
}

TankEnv Rules::tank_env(json& s) { return TankEnv(environment(s), as_text(get(s, "habitat"))); }

void Rules::set_economy(const json& values) {
    json economy = packaged_economy_;
    if (values.is_object())
        for (auto it = values.begin(); it != values.end(); ++it) economy[it.key()] = it.value();
    catalog["economy"] = std::move(economy);
}

const json& Rules::economy(const std::string& key) const {
    return get(get(catalog, "economy"), key);
}

std::int64_t Rules::economy_int(const std::string& key) const {
    return as_int(economy(key));
}

const json& Rules::species_record(const std::string& id) const {
    return get(species, id);
}

const json& Rules::item(const std::string& id) const {
    return get(get(catalog, "items"), id);
}

std::int64_t Rules::day_of(std::int64_t t) {
    return t / DAY;
}

std::int64_t Rules::span(std::int64_t from, std::int64_t to) {
    if (to <= from) return 0;
    // The true difference is below 2^64, so it is exact in unsigned arithmetic.
    const std::uint64_t d = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    return d > static_cast<std::uint64_t>(MAX) ? MAX : static_cast<std::int64_t>(d);
}

std::int64_t Rules::later(std::int64_t t, std::int64_t seconds) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    if (seconds > 0 && t > MAX - seconds) return MAX;
    if (seconds < 0 && t < MIN - seconds) return MIN;
    return t + seconds;
}

}  // namespace velmora
