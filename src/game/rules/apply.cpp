// The frame every player action runs in: time first, then one op chosen by name.
#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "game/rules/ops.hpp"

namespace velmora {
namespace ops {

std::int64_t int_at(const json& rec, const std::string& key, std::int64_t fallback) {
    return as_int(get(rec, key), fallback);
}

double real_at(const json& rec, const std::string& key, double fallback) {
    return as_real(get(rec, key), fallback);
}

bool quote_differs(const json& a, std::int64_t price) {
    if (!has(a, "quote")) return false;
    const json& q = get(a, "quote");
    if (!q.is_number()) return true;
    return as_real(q) != static_cast<double>(price);
}

std::string item_name(const Rules& rules, const std::string& id) {
    return as_text(get(rules.item(id), "name"), id);
}

json decor(Context& c) {
    return c.rules.adjust_decor(c.s, c.a, c.now);
}

namespace {

using Handler = std::function<json(Context&)>;

const std::unordered_map<std::string_view, Handler>& handlers() {
    static const std::unordered_map<std::string_view, Handler> table = {
        {"sync", sync},
        {"welcome", welcome},
        {"voucher", voucher},
        {"adopt", adopt},
        {"select", select},
        {"rename", rename},
        {"feed", feed},
        {"observe", observe},
        {"care", care},
        {"light", light},
        {"winter", winter},
        {"water", water},
        {"tank", tank},
        {"project", project},
        {"region", region},
        {"gather", [](Context& c) { return gather_or_restore(c, "gather"); }},
        {"restore", [](Context& c) { return gather_or_restore(c, "restore"); }},
        {"field_study", field_study},
        {"craft", craft},
        {"shop", shop},
        {"order", order},
        {"claim", claim},
        {"photo", photo},
        {"decor", decor},
    };
    return table;
}

}  // namespace
}  // namespace ops

std::vector<std::string> Rules::op_names() {
    std::vector<std::string> names;
    for (const auto& [name, handler] : ops::handlers()) names.emplace_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

json Rules::apply(json& s, const std::string& op, const json& a, std::int64_t now) {
    // An op stamped before the last settlement runs at that settlement, so the game clock never runs back.
    now = std::max(now, as_int(get(s, "last")));
    // The settlement stays whatever the op answers, also for ops that are refused or unknown.
    settle(s, now);

    json* turtle = nullptr;
    std::string active = as_text(get(s, "active"));
    if (auto ts = s.find("turtles"); !active.empty() && ts != s.end() && ts->is_object()) {
        if (auto t = ts->find(active); t != ts->end()) turtle = &*t;
    }
    // A bag of the wrong kind becomes an empty one before any op counts in it.
    if (!get(s, "bag").is_object()) s["bag"] = json::object();
    std::string id = as_text(get(a, "id"));
    const std::string habitat = as_text(get(s, "habitat"));
    ops::Context c{*this, s, a, now, id, active, species_record(id), turtle, habitat, tank_env(s), Bag(s)};

    auto it = ops::handlers().find(op);
    if (it == ops::handlers().end()) return result(false, "无法识别的操作");
    json reply = it->second(c);
    if (reply.is_null()) return result(true, "已保存");
    return reply;
}

}  // namespace velmora
