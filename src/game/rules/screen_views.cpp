#include "game/rules/screen_views.hpp"

#include "game/rules/rules.hpp"

namespace velmora {

BagView::BagView(const json& state) : bag_(get(state, "bag")) {}

std::int64_t BagView::count(const std::string& item) const { return as_int(get(bag_, item)); }

std::vector<std::string> BagView::held() const {
    std::vector<std::string> ids;
    if (bag_.is_object())
        for (auto it = bag_.begin(); it != bag_.end(); ++it)
            if (as_int(it.value()) > 0) ids.push_back(it.key());
    return ids;
}

JobsView jobs_view(const json& s) {
    const json& jobs = get(s, "jobs");
    return JobsView{jobs.is_array() ? jobs.size() : std::size_t(0)};
}

TankView tank_view(const Rules& rules, const json& s, std::int64_t now) {
    TankView t;
    t.habitat = as_text(get(s, "habitat"));
    const json& entry = get(get(rules.catalog, "habitats"), t.habitat);
    t.name = entry.is_array() && !entry.empty() ? as_text(entry[0]) : t.habitat;
    t.art = entry.is_array() && entry.size() > 1 ? as_text(entry[1]) : "";
    const json env = Rules::environment_of(s);
    t.level = as_real(get(env, "level"));
    t.flow = as_real(get(env, "flow"));
    t.salinity = as_real(get(env, "salinity"));
    t.heater = is_true(get(env, "heater"));
    t.light = is_true(get(env, "light"));
    t.winter_plan = rules.winter_plan(s);
    const json r = rules.reading(s, now);
    t.temperature = as_text(get(r, "temperature"));
    t.quality = as_text(get(r, "quality"));
    t.comfort = as_text(get(r, "comfort"));
    return t;
}

std::string condition_text(const std::string& comfort, const json& turtle, std::int64_t now) {
    if (comfort == "需要调整") return "需要观察";
    const json& until = get(turtle, "recovery_until");
    if (until.is_number() && as_int(until) > now) return "恢复中";
    return "健康";
}

std::string satiety_text(const json& turtle) { return as_real(get(turtle, "satiety")) > 78 ? "已吃饱" : "适中"; }

TurtleView turtle_view(const Rules& rules, const json& s, std::int64_t now) {
    TurtleView t;
    t.id = as_text(get(s, "active"));
    const json& turtle = t.id.empty() ? get(s, "__none__") : get(get(s, "turtles"), t.id);
    t.present = turtle.is_object();
    if (!t.present) return t;
    t.name = as_text(get(turtle, "name"));
    t.satiety = as_real(get(turtle, "satiety"));
    t.condition = condition_text(as_text(get(rules.reading(s, now), "comfort")), turtle, now);
    t.satiety_text = satiety_text(turtle);
    return t;
}

}  // namespace velmora
