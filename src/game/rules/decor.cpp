// Decor editing on the current tank: placing, moving, turning, sizing, restoring and taking back pieces.
#include <algorithm>
#include <cmath>

#include "game/rules/ops.hpp"

namespace velmora {
namespace {

constexpr std::size_t MAX_PIECES = 16;
constexpr double MIN_X = 0.08, MAX_X = 0.92, MIN_Y = 0.2, MAX_Y = 0.88;
constexpr double MIN_SPACING = 0.115;

// A position argument: a number, or the default when absent or not usable. NaN cannot come from JSON
// text, but a caller's record may carry one, and it would slip past every spacing test.
double coordinate(const json& a, const std::string& key, double fallback, double lo, double hi) {
    const double v = as_real(get(a, key), fallback);
    return std::clamp(std::isnan(v) ? fallback : v, lo, hi);
}

}  // namespace

json Rules::adjust_decor(json& s, const json& a, std::int64_t now) {
    const std::int64_t index = as_int(get(a, "index"), -1);
    const std::string mode = as_text(get(a, "mode"), "add");
    const std::string key = slot(s);
    const json& pieces = get(get(s, "tanks"), key);
    const std::int64_t count = pieces.is_array() ? static_cast<std::int64_t>(pieces.size()) : 0;

    if (mode != "add") {
        if (index < 0 || index >= count) return result(false, "请选中一件造景");
        const json& piece = pieces[static_cast<std::size_t>(index)];
        // The caller names the piece it believes is at `index`; another edit may have shifted the list.
        if (has(a, "item") && as_text(get(a, "item")) != as_text(get(piece, "item")))
            return result(false, "造景已变动，请重新选择");
    }

    if (mode == "remove") {
        json& list = s["tanks"][key];
        const std::string item = as_text(get(list[static_cast<std::size_t>(index)], "item"));
        list.erase(static_cast<std::size_t>(index));
        Bag(s).add(item, 1);
        return result(true, "造景已收回背包");
    }
    if (mode == "rotate") {
        const json& turn = has(a, "turn") ? get(a, "turn") : json(1);
        if (!turn.is_number() || std::fabs(as_real(turn)) != 1.0) return result(false, "请选择左转或右转");
        json& piece = s["tanks"][key][static_cast<std::size_t>(index)];
        const std::int64_t direction = as_real(turn) > 0 ? 1 : -1;
        const std::int64_t angle = sat_add(as_int(get(piece, "angle")), 30 * direction) % 360;
        piece["angle"] = angle < 0 ? angle + 360 : angle;
        return result(true, "");
    }
    if (mode == "resize") {
        const json& size = get(a, "size_pct");
        const double pct = as_real(size, std::nan(""));
        if (!size.is_number() || !std::isfinite(pct) || pct < MIN_DECOR_PCT || pct > MAX_DECOR_PCT ||
            pct != std::trunc(pct))
            return result(false, "请选择 40% 至 200% 的大小");
        s["tanks"][key][static_cast<std::size_t>(index)]["size_pct"] = static_cast<std::int64_t>(pct);
        return result(true, "");
    }
    if (mode == "reset_pose") {
        json& piece = s["tanks"][key][static_cast<std::size_t>(index)];
        piece["angle"] = 0;
        piece["size_pct"] = 100;
        return result(true, "已恢复原始大小和朝向");
    }
    if (mode != "move" && mode != "add") return result(false, "无效的造景操作");

    const double x = coordinate(a, "x", 0.5, MIN_X, MAX_X);
    const double y = coordinate(a, "y", 0.65, MIN_Y, MAX_Y);
    for (std::int64_t i = 0; i < count; ++i) {
        if (mode == "move" && i == index) continue;  // a piece may land near where it stood
        const json& other = pieces[static_cast<std::size_t>(i)];
        if (std::hypot(x - as_real(get(other, "x")), y - as_real(get(other, "y"))) < MIN_SPACING)
            return result(false, "请给两件造景留一点空间");
    }

    if (mode == "move") {
        json& piece = s["tanks"][key][static_cast<std::size_t>(index)];
        piece["x"] = x;
        piece["y"] = y;
        return result(true, "造景已保存");
    }

    const std::string item_id = as_text(get(a, "item"));
    const json& record = item(item_id);
    if (record.is_null() || as_text(get(record, "use")) != "造景或生态建设" || Bag(s).count(item_id) < 1)
        return result(false, "背包里没有这件造景");
    if (count >= static_cast<std::int64_t>(MAX_PIECES)) return result(false, "生态缸已放满造景");
    Bag(s).add(item_id, -1);
    json piece = json::object();
    piece["item"] = item_id;
    piece["art"] = get(record, "art");
    piece["x"] = x;
    piece["y"] = y;
    piece["angle"] = 0;
    piece["size_pct"] = 100;
    if (!get(s, "tanks").is_object()) s["tanks"] = json::object();
    if (!get(s["tanks"], key).is_array()) s["tanks"][key] = json::array();
    s["tanks"][key].push_back(std::move(piece));
    note(s, now, "造景更新", text::fill_in("在缸中放入了%s。", ops::item_name(*this, item_id)), "plant");
    return result(true, "造景已保存");
}

}  // namespace velmora
