// The ops beyond the tank: conservation projects, the reserve's regions and spots, the material study,
// the workshop, the shop, market orders, task rewards and photographs.
#include <algorithm>
#include <array>
#include <string_view>

#include "game/rules/ops.hpp"

namespace velmora::ops {
namespace {

constexpr std::array<std::string_view, 5> RAW_MATERIALS = {"plant0", "wood0", "stone0", "gear0", "study0"};
constexpr std::array<std::string_view, 5> ORDER_GOODS = {"wood2", "plant2", "stone2", "gear2", "study2"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, const std::string& id) {
    return std::find(names.begin(), names.end(), id) != names.end();
}

json& record_at(json& s, const std::string& key) {
    if (!get(s, key).is_object()) s[key] = json::object();
    return s[key];
}

}  // namespace

json project(Context& c) {
    if (c.sp.is_null() || as_text(get(c.sp, "rarity")) != "SR" || has(get(c.s, "projects"), c.id))
        return result(false, "没有可执行的保育项目");
    if (int_at(c.s, "rp") < int_at(get(c.sp, "unlock_conditions"), "rp") ||
        int_at(get(c.s, "counts"), "restore") < 3 ||
        !has(get(c.s, "tanks"), as_text(get(c.sp, "habitat_type"))))
        return result(false, "需要对应专属缸、三次修复及足够研究积分");
    record_at(c.s, "projects")[c.id] = true;
    Rules::note(c.s, c.now, "保育立项", text::fill_in("%s专属养护资格已解锁。", as_text(get(c.sp, "chinese_name"))), "leaf");
    return result(true, "已保存");
}

json region(Context& c) {
    const json& regions = get(c.rules.catalog, "regions");
    const std::int64_t count = regions.is_array() ? static_cast<std::int64_t>(regions.size()) : 0;
    const std::int64_t index = int_at(c.a, "index", -1);
    if (index < 0 || index >= count ||
        int_at(c.s, "rp") < int_at(regions[static_cast<std::size_t>(index)], "rp"))
        return result(false, "当前研究进度尚未解锁这里");
    c.s["region"] = index;
    return result(true, "已保存");
}

json gather_or_restore(Context& c, const std::string& op) {
    const json& regions = get(c.rules.catalog, "regions");
    const std::int64_t index = int_at(c.s, "region");
    // Only "region" moves the state's region, and it checks the bounds; a region index from elsewhere
    // that names no region is refused like a locked one rather than read out of range.
    if (!regions.is_array() || index < 0 || index >= static_cast<std::int64_t>(regions.size()))
        return result(false, "当前研究进度尚未解锁这里");
    const json& reg = regions[static_cast<std::size_t>(index)];

    const std::string key = op + std::to_string(index);
    const std::int64_t cap = c.rules.economy_int("daily_resource_capacity");
    // The catalog promises a period of at least one second; a zero from elsewhere must not divide.
    const std::int64_t period = std::max<std::int64_t>(1, c.rules.economy_int("resource_regen_seconds"));
    const json& stored = get(get(c.s, "resources"), key);
    std::int64_t left = stored.is_null() ? cap : int_at(stored, "left");
    std::int64_t time = stored.is_null() ? c.now : int_at(stored, "time");
    const std::int64_t refill = Rules::span(time, c.now) / period;
    if (left >= cap) {
        // A full bucket restarts its clock at the moment it is used.
        left = cap;
        time = c.now;
    } else if (refill > 0) {
        left = refill >= Rules::span(left, cap) ? cap : left + refill;
        // Progress toward the next use carries over unless the bucket is full again.
        time = left >= cap ? c.now : time + refill * period;
    }
    if (left <= 0) return result(false, "这处资源正在自然恢复");
    left -= 1;
    record_at(c.s, "resources")[key] = json{{"left", left}, {"time", time}};

    if (op == "gather") {
        const std::string item = as_text(get(reg, "item"));
        const std::int64_t amount =
            c.rules.season(c.s, c.now) == 1 && item == "plant0" && left % 4 == 0 ? 2 : 1;
        c.bag.add(item, amount);
        json& harvest = record_at(c.s, "harvest");
        harvest[item] = std::min<std::int64_t>(12, sat_add(int_at(harvest, item), amount));
        Rules::count_event(c.s, "gather");
        return result(true, text::fill_in("%s  +%d", item_name(c.rules, item), amount));
    }
    c.s["rp"] = sat_add(int_at(c.s, "rp"), 1);
    Rules::count_event(c.s, "restore");
    Rules::note(c.s, c.now, "河岸修复", text::fill_in("在%s整理了水岸。", as_text(get(reg, "name"))), "leaf");
    return result(true, "修复已记录  ·  +1 RP");
}

json field_study(Context& c) {
    if (!one_of(RAW_MATERIALS, c.id)) return result(false, "请选择研究素材");
    const std::int64_t today = Rules::day_of(c.now);
    if (int_at(c.s, "study_day", -1) == today) return result(false, "今天已完成一次材料研究");
    const std::int64_t units = c.rules.economy_int("study_units");
    const std::int64_t fee = c.rules.economy_int("study_fee");
    if (c.bag.count(c.id) < units || int_at(c.s, "tc") < fee) return result(false, "材料或研究经费不足");
    c.bag.add(c.id, -units);
    c.s["tc"] = sat_sub(int_at(c.s, "tc"), fee);
    c.s["rp"] = sat_add(int_at(c.s, "rp"), 2);
    c.s["study_day"] = today;
    Rules::count_event(c.s, "field_study");
    Rules::note(c.s, c.now, "材料研究",
                text::fill_in("使用 %d 份%s和 %d TC 完成研究，获得 2 RP。", units, item_name(c.rules, c.id), fee),
                "book");
    return result(true, "材料研究完成  ·  +2 RP");
}

json craft(Context& c) {
    const json& recipe = get(get(c.rules.catalog, "recipes"), c.id);
    const json& jobs = get(c.s, "jobs");
    if (recipe.is_null() || (jobs.is_array() && jobs.size() >= 3)) return result(false, "工位已满或配方无效");
    const std::int64_t fee = int_at(recipe, "fee");
    if (int_at(c.s, "rp") < int_at(recipe, "rp") || int_at(c.s, "tc") < fee)
        return result(false, "研究进度或工费不足");
    const json& materials = get(recipe, "materials");
    if (materials.is_object()) {
        for (const auto& [m, need] : materials.items())
            if (c.bag.count(m) < as_int(need)) return result(false, text::fill_in("缺少%s", item_name(c.rules, m)));
        for (const auto& [m, need] : materials.items()) c.bag.add(m, -as_int(need));
    }
    c.s["tc"] = sat_sub(int_at(c.s, "tc"), fee);
    const std::int64_t ready = Rules::later(c.now, c.rules.craft_seconds(c.s, c.id, c.now));
    if (!get(c.s, "jobs").is_array()) c.s["jobs"] = json::array();
    c.s["jobs"].push_back(json{{"item", c.id}, {"ready", ready}});
    return result(true, "已开工，成品将自动放入背包");
}

json shop(Context& c) {
    if (!has(get(c.rules.catalog, "items"), c.id)) return result(false, "没有这件商品");
    // Looking the price up brings the item's quote up to date, and that stays even when the op is refused.
    const std::int64_t price = c.rules.shop_price(c.s, c.id, c.now);
    if (quote_differs(c.a, price)) return result(false, "价格已更新，请确认新价格后再购买");
    if (int_at(c.s, "tc") < price) return result(false, "龟币不足");
    c.s["tc"] = sat_sub(int_at(c.s, "tc"), price);
    c.rules.market_signal(c.s, c.id, true, c.now);
    c.bag.add(c.id, 1);
    return result(true, text::fill_in("已购入%s", item_name(c.rules, c.id)));
}

json order(Context& c) {
    if (!one_of(ORDER_GOODS, c.id)) return result(false, "没有这项订单");
    if (quote_differs(c.a, c.rules.order_price(c.s, c.id)))
        return result(false, "订单奖励已更新，请重新确认");
    const std::string key = std::to_string(Rules::day_of(c.now)) + "-" + c.id;
    if (has(get(c.s, "orders"), key)) return result(false, "今天这项订单已经交付");
    const std::int64_t units = c.rules.economy_int("order_units");
    const std::string name = item_name(c.rules, c.id);
    if (c.bag.count(c.id) < units) return result(false, text::fill_in("需要两份%s", name));
    c.bag.add(c.id, -units);
    record_at(c.s, "orders")[key] = true;
    Rules::forget_past_days(c.s, Rules::day_of(c.now));
    // The reward counts the harvest credit as it stood before this delivery spends it.
    const std::int64_t reward = c.rules.order_price(c.s, c.id);
    const std::string raw = c.id.substr(0, c.id.size() - 1) + "0";
    if (has(c.s, "harvest")) {
        json& harvest = c.s["harvest"];
        harvest[raw] = std::max<std::int64_t>(0, sat_sub(int_at(harvest, raw), 4));
    }
    c.s["tc"] = sat_add(int_at(c.s, "tc"), reward);
    Rules::note(c.s, c.now, "市集交货", text::fill_in("交付两份%s，获得 %d TC。", name, reward),
                "coin");
    return result(true, "已保存");
}

json claim(Context& c) {
    const json& tasks = get(c.rules.catalog, "tasks");
    const json* task = nullptr;
    if (tasks.is_array()) {
        for (const auto& t : tasks) {
            if (t.is_object() && as_text(get(t, "id")) == c.id && has(t, "id")) {
                task = &t;
                break;
            }
        }
    }
    if (task == nullptr) return result(false, "任务不存在");
    if (has(get(c.s, "claimed"), c.id) ||
        int_at(get(c.s, "counts"), as_text(get(*task, "event"))) < int_at(*task, "target"))
        return result(false, "尚未完成或已经领取");
    const std::int64_t tc = int_at(*task, "tc");
    const std::int64_t rp = int_at(*task, "rp");
    record_at(c.s, "claimed")[c.id] = true;
    c.s["tc"] = sat_add(int_at(c.s, "tc"), tc);
    c.s["rp"] = sat_add(int_at(c.s, "rp"), rp);
    return result(true, text::fill_in("已领取 %d TC 和 %d RP", tc, rp));
}

json photo(Context& c) {
    if (c.sp.is_null()) return result(false, "没有可记录的观察对象");
    Rules::count_event(c.s, "photo");
    json record = json::object();
    record["species"] = c.id;
    record["at"] = c.now;
    record["uid"] = random_hex(c.rules.crypto(), 8);
    record["region"] = utf8_prefix(as_text(get(c.a, "place"), "龟房"), 30);
    if (!get(c.s, "photos").is_array()) c.s["photos"] = json::array();
    json& photos = c.s["photos"];
    photos.insert(photos.begin(), std::move(record));
    while (photos.size() > 40) photos.erase(photos.end() - 1);
    Rules::note(c.s, c.now, "影像手记", text::fill_in("为%s留下了一张观察照片。", as_text(get(c.sp, "chinese_name"))),
                "camera");
    return result(true, "已保存");
}

}  // namespace velmora::ops
