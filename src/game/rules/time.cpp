// The passage of real time: seasons, the water reading, growth, the winter plan, crafting times and the
// settlement that brings a state up to a given moment.
#include <algorithm>
#include <cmath>

#include "game/rules/rules.hpp"
#include "game/text/text_template.hpp"

namespace velmora {

namespace {

constexpr std::int64_t WEEK = 7 * Rules::DAY;
constexpr std::size_t HISTORY_CAP = 365;

// The tuning of the water reading: the temperature each season and device gives, where comfort
// starts and ends, and how waste turns into ammonia and nitrite. All on the reading's 0..1 scale.
struct ComfortTuning {
    double season_temp[4];    // spring, summer, autumn, winter
    double sheltered_temp;    // deep and tropical tanks keep one temperature all year
    double lamp_off;          // what a lamp switched off takes away
    double level_neutral;     // the water level that neither warms nor cools
    double level_weight;      // how much a level away from it warms (low) or cools (high)
    double heater_floor;      // a heater keeps the water at least this warm
    double temp_min, temp_max;  // comfortable between these
    double ammonia_base, ammonia_per_flow;
    double nitrite_onset, nitrite_rate, nitrite_weight;
    double filter_piece;      // what each filter piece ("gear4") in the tank takes off the waste
    double quality_poor, quality_fair;  // waste above these reads "需要改善" and "正常"
    double deep_level_min;    // a deep-water species is uncomfortable below this level
};
constexpr ComfortTuning COMFORT{
    {0.51, 0.6, 0.5, 0.41}, 0.55, 0.06, 0.62, 0.16, 0.51, 0.37, 0.64, 1.05, 0.28, 0.23, 0.45, 0.18, 0.08,
    0.72, 0.38, 0.66,
};

// Snaps to a decimal step and then divides by the step's whole reciprocal, so that the stored real is
// the double nearest to the decimal (5.43, not 5.430000000000001) and reads back as written.
double snap_decimal(double x, double step) {
    double per_unit = std::round(1.0 / step);
    return std::round(snap(x, step) * per_unit) / per_unit;
}

bool lists_text(const json& list, const std::string& value) {
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const json& v) { return v.is_string() && v == value; });
}

}  // namespace

int Rules::season(const json& s, std::int64_t now) const {
    std::int64_t since = span(as_int(get(s, "created")), now);
    // A server economy could carry 0 days; a season is never shorter than one day.
    std::int64_t days = std::max<std::int64_t>(1, economy_int("season_days"));
    return static_cast<int>((since / sat_mul(DAY, days)) % 4);
}

std::int64_t Rules::craft_seconds(const json& s, const std::string& id, std::int64_t now) const {
    double factor = as_real(economy("craft_time_percent")) / 100.0;
    if (id.rfind("plant", 0) == 0) {
        static constexpr double BY_SEASON[4] = {0.9, 0.85, 1.05, 1.12};
        factor *= BY_SEASON[season(s, now)];
    }
    double seconds = as_real(get(get(get(catalog, "recipes"), id), "seconds")) * factor;
    return std::max<std::int64_t>(1, round_half_away(seconds));
}

std::string Rules::winter_plan(const json& s) const {
    const json& sp = species_record(as_text(get(s, "active")));
    if (sp.is_null() || !is_true(get(sp, "brumation_eligibility"))) return "稳定水温";
    return as_text(get(environment_of(s), "winter"), "自然光照");
}

json Rules::growth_at(const std::string& id, std::int64_t birth, std::int64_t now) const {
    const json& curve = get(species_record(id), "growth_curve");
    double target = as_real(get(curve, "target"));
    double days = as_real(get(curve, "days"));
    double age = static_cast<double>(span(birth, now)) / static_cast<double>(DAY);
    // Only an unknown species lacks a curve (the loader refuses one without); it has no size to show.
    double grown = days > 0 ? 1.0 - std::exp(-age / days) : 0.0;
    double length = snap_decimal(target * (0.18 + 0.82 * grown), 0.01);
    double weight = snap_decimal(length * length * length * 0.3, 0.1);
    return json{{"length", length}, {"weight", weight}};
}

double TankEnv::temperature(int season) const {
    const ComfortTuning& k = COMFORT;
    double temp = (habitat_ == "deep" || habitat_ == "tropical") ? k.sheltered_temp : k.season_temp[season];
    if (!light()) temp -= k.lamp_off;
    temp += (k.level_neutral - level()) * k.level_weight;
    if (heater()) temp = std::max(temp, k.heater_floor);
    return temp;
}

json Rules::conditions(json& s, std::int64_t now) const {
    environment(s);
    return reading(s, now);
}

json Rules::reading(const json& s, std::int64_t now) const {
    json record = environment_of(s);
    const TankEnv e(record, as_text(get(s, "habitat")));
    const std::string& habitat = e.habitat();
    const double level = e.level(), salinity = e.salinity(), flow = e.flow();

    const ComfortTuning& k = COMFORT;
    const double temp = e.temperature(season(s, now));
    bool comfortable = temp >= k.temp_min && temp <= k.temp_max;

    double w = e.waste();
    double ammonia = w * (k.ammonia_base - k.ammonia_per_flow * flow);
    double nitrite = std::max(0.0, ammonia - k.nitrite_onset) * k.nitrite_rate;
    w = std::max(w, ammonia + nitrite * k.nitrite_weight);
    const json& pieces = get(get(s, "tanks"), slot(s));
    if (pieces.is_array())
        for (const json& p : pieces)
            if (as_text(get(p, "item")) == "gear4") w -= k.filter_piece;

    const json& sp = species_record(as_text(get(s, "active")));
    if (!sp.is_null()) {
        w *= as_real(get(sp, "water_quality_sensitivity"), 1.0);
        const json& profile = get(sp, "salinity_profile");
        comfortable = comfortable && lists_text(get(sp, "compatible_habitat_types"), habitat) &&
                      salinity >= as_real(get(profile, "virtual_min")) &&
                      salinity <= as_real(get(profile, "virtual_max"));
        if (as_text(get(sp, "habitat_type")) == "deep" && level < k.deep_level_min) comfortable = false;
    }

    json reading = json::object();
    reading["temperature"] = temp < k.temp_min ? "偏冷" : temp > k.temp_max ? "偏热" : "舒适";
    reading["quality"] = w > k.quality_poor ? "需要改善" : w > k.quality_fair ? "正常" : "优良";
    reading["comfort"] = comfortable && w <= k.quality_poor ? "舒适" : "需要调整";
    reading["ammonia_index"] = ammonia;
    reading["nitrite_index"] = nitrite;
    reading["salinity"] = salinity;
    reading["flow"] = flow;
    reading["level"] = level;
    return reading;
}

void Rules::settle(json& s, std::int64_t now) const {
    TankEnv e = tank_env(s);
    if (as_text(get(s, "season_plan")) == "平稳越冬" && !e.has_winter()) {
        e.set_winter("平稳越冬");
        s["season_plan"] = "自然光照";
    }

    std::int64_t last = as_int(get(s, "last"));
    if (now <= last) return;
    std::int64_t elapsed = span(last, now);

    // Only the current tank's water clears with time, and by one day's worth at most.
    e.set_waste(std::max(0.1, e.waste() - static_cast<double>(std::min(elapsed, DAY)) * 0.0000008));

    std::string active = as_text(get(s, "active"));
    std::int64_t today = day_of(now);
    json& turtles = s["turtles"];
    if (!turtles.is_object()) turtles = json::object();
    for (auto it = turtles.begin(); it != turtles.end(); ++it) {
        json& t = it.value();
        if (!t.is_object()) continue;
        if (it.key() == active && elapsed < WEEK && conditions(s, now)["comfort"] == "需要调整")
            t["recovery_until"] = later(now, 120);

        // A turtle of a species this data does not know keeps the size it has.
        if (!species_record(it.key()).is_null()) {
            json size = growth_at(it.key(), as_int(get(t, "birth")), now);
            t["length"] = size["length"];
            t["weight"] = size["weight"];
        }

        json& history = t["history"];
        if (!history.is_array()) history = json::array();
        if (history.empty() || as_int(get(history.back(), "day")) < today) {
            history.push_back(
                json{{"day", today}, {"length", get(t, "length")}, {"weight", get(t, "weight")}});
            if (history.size() > HISTORY_CAP) history.erase(history.begin());
        }

        double hungrier = static_cast<double>(std::min(elapsed, WEEK)) / 10800.0;
        t["satiety"] = std::max(42.0, as_real(get(t, "satiety")) - hungrier);
    }

    if (elapsed >= 30 * DAY && !turtles.empty())
        note(s, now, "安心托管归来", "离开期间，基础过滤和养护持续运作。", "leaf");

    // Jobs are visited from the last to the first, so among jobs finishing in one settlement the
    // earliest one's note ends up on top of the journal.
    // The list is looked up afresh for every job: the edits below may add top-level keys, and that
    // moves the record's values.
    if (!s["jobs"].is_array()) s["jobs"] = json::array();
    for (std::size_t i = s["jobs"].size(); i-- > 0;) {
        const json& job = s["jobs"][i];
        if (now < as_int(get(job, "ready"))) continue;
        std::string id = as_text(get(job, "item"));
        Bag(s).add(id, 1);
        count_event(s, "craft");
        market_signal(s, id, false, now);
        note(s, now, "工坊完工", text::fill_in("%s已放入背包。", as_text(get(item(id), "name"), id)), "craft");
        json& jobs = s["jobs"];
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
    }

    s["last"] = now;
}

namespace {

void shift_time(json& record, const char* key, std::int64_t by) {
    auto it = record.find(key);
    if (it != record.end() && it->is_number()) *it = Rules::later(as_int(*it), by);
}

// A set whose keys carry a day number: "<day>-<item>" (orders) or "<species>-<day>" (study).
void shift_key_days(json& s, const char* key, bool day_first, std::int64_t days) {
    auto it = s.find(key);
    if (it == s.end() || !it->is_object()) return;
    json moved = json::object();
    for (auto e = it->begin(); e != it->end(); ++e) {
        const std::string& k = e.key();
        const std::size_t dash = day_first ? k.find('-') : k.rfind('-');
        const std::string day = dash == std::string::npos ? "" : day_first ? k.substr(0, dash) : k.substr(dash + 1);
        const bool plain = !day.empty() && day.size() <= 18 &&
                           std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!plain) {
            moved[k] = e.value();
            continue;
        }
        const std::string shifted = std::to_string(std::max<std::int64_t>(0, Rules::later(std::stoll(day), days)));
        moved[day_first ? shifted + k.substr(dash) : k.substr(0, dash + 1) + shifted] = e.value();
    }
    *it = std::move(moved);
}

}  // namespace

bool Rules::rebase(json& s, std::int64_t now) {
    if (!s.is_object()) return false;
    const std::int64_t last = as_int(get(s, "last"));
    const std::int64_t created = as_int(get(s, "created"));
    const bool ran_ahead = last > later(now, DAY);
    const bool from_1970 = created < CLOCK_FLOOR && last < CLOCK_FLOOR && now >= CLOCK_FLOOR;
    // A clock that comes back to the time it had run ahead to, soon after it was set right, brings
    // the state back there too: otherwise every swing forward would count as time waited, and
    // swinging the clock to and fro would hand out a new day (a study, orders, full gathering
    // spots) each time.
    const json back = get(s, REBASED);
    bool swung_back = false;
    if (back.is_object()) {
        const std::int64_t ahead_at = as_int(get(back, "ahead_at")), by = as_int(get(back, "by"));
        const bool played_on = last > later(later(ahead_at, by), 30 * DAY) || now > ahead_at + 30 * DAY;
        if (played_on) {
            s.erase(REBASED);
        } else if (!ran_ahead && !from_1970 && by < 0) {
            // A jump of about the size of the move, landing no later than where the state would be
            // put: time that simply passed since is no swing.
            const std::int64_t jump = span(last, now);
            swung_back = jump >= -by - DAY && later(last, -by) <= later(now, DAY);
        }
    }
    if (!ran_ahead && !from_1970 && !swung_back) return false;
    const std::int64_t by = swung_back ? -as_int(get(back, "by")) : now - last;
    const std::int64_t days = day_of(later(last, by)) - day_of(last);
    if (swung_back)
        s.erase(REBASED);
    else if (ran_ahead)
        s[REBASED] = json{{"ahead_at", last}, {"by", by}};
    shift_time(s, "created", by);
    shift_time(s, "last", by);
    if (auto ts = s.find("turtles"); ts != s.end() && ts->is_object()) {
        for (auto& t : *ts) {
            if (!t.is_object()) continue;
            for (const char* key : {"birth", "adopted", "recovery_until"}) shift_time(t, key, by);
            // 0 is "never fed", not a time.
            if (as_int(get(t, "last_feed")) > 0) shift_time(t, "last_feed", by);
            if (auto h = t.find("history"); h != t.end() && h->is_array())
                for (auto& m : *h)
                    if (m.is_object()) shift_time(m, "day", days);
        }
    }
    if (auto env = s.find("env"); env != s.end() && env->is_object()) shift_time(*env, "maintained", by);
    if (auto all = s.find("environments"); all != s.end() && all->is_object())
        for (auto& e : *all)
            if (e.is_object()) shift_time(e, "maintained", by);
    for (const char* list : {"journal", "photos"})
        if (auto l = s.find(list); l != s.end() && l->is_array())
            for (auto& e : *l)
                if (e.is_object()) shift_time(e, "at", by);
    if (auto jobs = s.find("jobs"); jobs != s.end() && jobs->is_array())
        for (auto& j : *jobs)
            if (j.is_object()) shift_time(j, "ready", by);
    if (auto res = s.find("resources"); res != s.end() && res->is_object())
        for (auto& r : *res)
            if (r.is_object()) shift_time(r, "time", by);
    if (auto market = s.find("market"); market != s.end() && market->is_object())
        for (auto& q : *market)
            if (q.is_object()) shift_time(q, "day", days);
    shift_time(s, "study_day", days);
    shift_key_days(s, "orders", true, days);
    shift_key_days(s, "study", false, days);
    return true;
}

}  // namespace velmora
