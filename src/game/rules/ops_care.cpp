// The ops of adoption, care and tanks. Each tests all its conditions in order before it changes anything.
#include <algorithm>

#include "game/rules/ops.hpp"
#include "game/rules/turtle_name.hpp"

namespace velmora::ops {
namespace {

// The slot a turtle lives in; records written before slots existed only name their habitat.
std::string turtle_slot(const json& turtle) {
    return as_text(get(turtle, "slot"), as_text(get(turtle, "habitat")));
}

bool lists_text(const json& list, const std::string& text) {
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const json& v) { return v.is_string() && v == text; });
}

std::string starter_name(const std::string& id, const json& sp) {
    if (id == "N01") return "青禾";
    if (id == "N03") return "赤豆";
    if (id == "N04") return "墨团";
    return as_text(get(sp, "chinese_name"));
}

}  // namespace

json sync(Context&) {
    return result(true, "");
}

json welcome(Context& c) {
    if (int_at(c.s, "intro", -1) != 2) return result(false, "请先完成初遇指引，礼包只能领取一次");
    c.s["intro"] = 3;
    c.bag.add("food", 6);
    c.s["rp"] = sat_add(int_at(c.s, "rp"), 4);
    Rules::note(c.s, c.now, "水岸初遇", "领取了 6 份龟粮和 4 RP，开启初遇旅程。", "leaf");
    return result(true, "礼包已收好，去拍下第一张照片吧");
}

json voucher(Context& c) {
    const json& counts = get(c.s, "counts");
    if (int_at(c.s, "intro", -1) != 3 || has(c.s, "voucher") || int_at(counts, "photo") < 1 ||
        int_at(counts, "gather") < 1)
        return result(false, "完成初遇旅程后可领取一次");
    c.s["voucher"] = c.rules.economy_int("welcome_discount");
    Rules::note(c.s, c.now, "水岸初遇", "拍照与采集都已完成，获得一张绑定扩缸券。", "home");
    return result(true, "下次新建生态缸会自动抵扣，最低付 1 TC");
}

json adopt(Context& c) {
    const json& turtles = get(c.s, "turtles");
    if (c.sp.is_null() || has(turtles, c.id)) return result(false, "这只龟已拥有，或条目无效");
    const auto& starters = Rules::STARTERS;
    if ((!turtles.is_object() || turtles.empty()) &&
        std::find(starters.begin(), starters.end(), c.id) == starters.end())
        return result(false, "请先选择一位初始伙伴");
    const json& unlock = get(c.sp, "unlock_conditions");
    if (int_at(c.s, "rp") < int_at(unlock, "rp")) return result(false, "研究进度尚未达到领养条件");
    if (is_true(get(unlock, "project")) && !has(get(c.s, "projects"), c.id))
        return result(false, "请先完成专属保育项目");
    if (!lists_text(get(c.sp, "compatible_habitat_types"), c.habitat))
        return result(false, text::fill_in("请先准备%s", as_text(get(c.sp, "habitat_label"))));
    const std::string slot = Rules::slot(c.s);
    if (turtles.is_object()) {
        for (const auto& t : turtles)
            if (turtle_slot(t) == slot) return result(false, "这个栖息位已有伙伴，请准备另一个生态缸");
    }
    // The player may name the turtle as it moves in; without a name it takes the one its kind suggests.
    std::string name = starter_name(c.id, c.sp);
    if (const json& given = get(c.a, "name"); !given.is_null()) {
        NameCheck chosen = check_turtle_name(given);
        if (!chosen.ok()) return result(false, chosen.refusal);
        name = std::move(chosen.name);
    }

    const std::int64_t seed = c.rules.uniform().uniform(1, 2147483646);
    const std::int64_t birth = Rules::later(c.now, -2 * Rules::DAY);
    const json size = c.rules.growth_at(c.id, birth, c.now);
    json turtle = json::object();
    turtle["uuid"] = std::to_string(c.now) + "-" + std::to_string(seed);
    turtle["species"] = c.id;
    turtle["name"] = name;
    turtle["seed"] = seed;
    turtle["birth"] = birth;
    turtle["adopted"] = c.now;
    turtle["sex"] = "暂未确定";
    turtle["bold"] = 0.25 + static_cast<double>(seed % 53) / 100.0;
    turtle["hunger_drive"] = 0.65 + static_cast<double>(seed % 31) / 100.0;
    turtle["explore"] = 0.3 + static_cast<double>(seed % 57) / 100.0;
    // A real, as settlement and feeding write it: the record holds satiety as a real throughout.
    turtle["satiety"] = 64.0;
    turtle["habitat"] = c.habitat;
    turtle["slot"] = slot;
    turtle["history"] = json::array();
    turtle["last_feed"] = 0;
    turtle["length"] = get(size, "length");
    turtle["weight"] = get(size, "weight");
    if (!get(c.s, "turtles").is_object()) c.s["turtles"] = json::object();
    c.s["turtles"][c.id] = std::move(turtle);

    c.s["active"] = c.id;
    if (!get(c.s, "seen").is_object()) c.s["seen"] = json::object();
    c.s["seen"][c.id] = true;
    if (has(c.s, "intro") && int_at(c.s, "intro", -1) == 0) c.s["intro"] = 1;
    Rules::note(c.s, c.now, "初次相遇", text::fill_in("%s（%s）住进了龟房。", name, as_text(get(c.sp, "chinese_name"))),
                "turtle");
    return result(true, text::fill_in("%s已经安家", name));
}

json select(Context& c) {
    const json& turtle = get(get(c.s, "turtles"), c.id);
    if (turtle.is_null()) return result(false, "还没有领养这只龟");
    // Copies first: writing `habitat` and `slot` into the state must not read through a moved record.
    const std::string habitat = as_text(get(turtle, "habitat"));
    const std::string slot = turtle_slot(turtle);
    c.s["active"] = c.id;
    c.s["habitat"] = habitat;
    c.s["slot"] = slot;
    return result(true, "已保存");
}

json rename(Context& c) {
    json* turtle = nullptr;
    if (auto ts = c.s.find("turtles"); ts != c.s.end() && ts->is_object())
        if (auto t = ts->find(c.id); t != ts->end()) turtle = &*t;
    if (turtle == nullptr) return result(false, "还没有领养这只龟");
    NameCheck chosen = check_turtle_name(get(c.a, "name"));
    if (!chosen.ok()) return result(false, chosen.refusal);
    (*turtle)["name"] = chosen.name;
    return result(true, text::fill_in("它现在叫%s了", chosen.name));
}

json feed(Context& c) {
    if (c.turtle == nullptr) return result(false, "先在右侧选择一只龟");
    json& t = *c.turtle;
    if (real_at(t, "satiety") >= 94.0 || Rules::span(int_at(t, "last_feed"), c.now) < 15)
        return result(false, "它已经吃饱了，稍后再来");
    // Basic food is free: without any in the bag the turtle is fed all the same.
    if (c.bag.count("food") >= 1) c.bag.add("food", -1);
    t["satiety"] = std::min(100.0, real_at(t, "satiety") + 16.0);
    t["last_feed"] = c.now;
    c.env.set_waste(std::min(1.0, c.env.waste() + 0.1));
    if (has(c.s, "intro") && int_at(c.s, "intro", -1) == 1) c.s["intro"] = 2;
    const std::string name = as_text(get(t, "name"));
    Rules::note(c.s, c.now, "水边投喂", text::fill_in("为%s投下了一份龟粮。", name), "feed");
    return result(true, "已投下龟粮");
}

json observe(Context& c) {
    if (c.sp.is_null()) return result(false, "请先选中观察对象");
    const std::string key = c.id + "-" + std::to_string(Rules::day_of(c.now));
    if (has(get(c.s, "study"), key)) return result(false, "今天已记录过这只龟");
    if (!get(c.s, "study").is_object()) c.s["study"] = json::object();
    c.s["study"][key] = true;
    Rules::forget_past_days(c.s, Rules::day_of(c.now));
    c.s["rp"] = sat_add(int_at(c.s, "rp"), 2);
    Rules::count_event(c.s, "observe");
    if (!get(c.s, "seen").is_object()) c.s["seen"] = json::object();
    c.s["seen"][c.id] = true;
    const json& features = get(c.sp, "features");
    const std::string feature = features.is_array() && !features.empty() ? as_text(features[0]) : "";
    Rules::note(c.s, c.now, "物种观察", text::fill_in("记录了%s的%s。", as_text(get(c.sp, "chinese_name")), feature),
                "eye");
    return result(true, "观察已记入手账  ·  +2 RP");
}

json care(Context& c) {
    c.env.set_waste(0.1);
    c.env.set_maintained(c.now);
    Rules::note(c.s, c.now, "日常养护", "清理了残饵，并检查了过滤设备。", "drop");
    return result(true, "养护完成，水质优良");
}

json light(Context& c) {
    c.env.set_light(!c.env.light());
    return result(true, "已保存");
}

json winter(Context& c) {
    if (c.turtle == nullptr || !is_true(get(c.rules.species_record(c.active), "brumation_eligibility")))
        return result(false, "此个体使用稳定水温方案");
    if (c.rules.season(c.s, c.now) != 3) return result(false, "越冬方案会在冬季开放");
    const bool resting = c.rules.winter_plan(c.s) == "平稳越冬";
    c.env.set_winter(resting ? "自然光照" : "平稳越冬");
    return result(true, "已保存");
}

json water(Context& c) {
    // Each device steps from the value the care sheet shows, which for a record lacking it is the
    // habitat kind's own water.
    TankEnv& e = c.env;
    if (c.id == "level") {
        const double level = e.level();
        e.set_level(level > 0.7 ? 0.46 : (level < 0.5 ? 0.66 : 0.86));
    } else if (c.id == "flow") {
        e.set_flow(e.flow() > 0.5 ? 0.25 : 0.72);
    } else if (c.id == "heater") {
        e.set_heater(!e.heater());
    } else if (c.id == "salt") {
        if (c.habitat != "estuary") return result(false, "此缸使用淡水环境");
        e.set_salinity(e.salinity() > 0.6 ? 0.48 : 0.74);
    } else {
        return result(false, "无效的设备设置");
    }
    Rules::note(c.s, c.now, "水环境调整", "调整了生态缸的水环境设备。", "wave");
    return result(true, "已保存");
}

json tank(Context& c) {
    const json& kind = get(get(c.rules.catalog, "habitats"), c.id);
    if (kind.is_null()) return result(false, "无效的生态缸");
    const json& tanks = get(c.s, "tanks");
    const std::int64_t count = tanks.is_object() ? static_cast<std::int64_t>(tanks.size()) : 0;
    std::string key = as_text(get(c.a, "slot"), c.id);
    if (is_true(get(c.a, "extra"))) {
        if (count >= 32) return result(false, "已经达到龟房容量");
        key = c.id + "~" + std::to_string(count + 1);
    } else if (key != c.id && (!has(tanks, key) || key.substr(0, key.find('~')) != c.id)) {
        return result(false, "生态缸不存在");
    }

    if (!has(tanks, key)) {
        const std::int64_t cost = c.rules.tank_price(c.s);
        if (quote_differs(c.a, cost)) return result(false, "建缸费用已更新，请重新确认");
        if (int_at(c.s, "tc") < cost) return result(false, text::fill_in("新建生态缸需要 %d TC", cost));
        c.s["tc"] = sat_sub(int_at(c.s, "tc"), cost);
        if (int_at(c.s, "voucher") > 0) {
            c.s["voucher"] = 0;
            c.s["voucher_used"] = true;
        }
        if (!get(c.s, "tanks").is_object()) c.s["tanks"] = json::object();
        c.s["tanks"][key] = json::array();
        const std::string shown = kind.is_array() && !kind.empty() ? as_text(kind[0]) : c.id;
        Rules::note(c.s, c.now, "扩建龟房", text::fill_in("新建了%s。", shown), "home");
    }

    c.s["habitat"] = c.id;
    c.s["slot"] = key;
    std::string active;
    if (get(c.s, "turtles").is_object()) {
        for (const auto& [tid, t] : c.s["turtles"].items())
            if (turtle_slot(t) == key) active = tid;
    }
    c.s["active"] = active;
    // The new tank's water takes the defaults of its own kind, now that it is the current tank.
    Rules::environment(c.s);
    return result(true, "已保存");
}

}  // namespace velmora::ops
