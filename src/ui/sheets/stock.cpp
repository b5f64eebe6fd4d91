// The inventory "背包" and the workshop "制作台" (two faces of one builder), and the list pieces
// every paged sheet shares: the item picture, the item row and the pager of five.
#include <algorithm>
#include <cstdio>

#include "game/rules/decor_roles.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/host.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float ROW_TOP = 56, ROW_STEP = 63;
constexpr float BODY_W = 830;
constexpr int STATIONS = 3;

std::string item_name(const Velmora& v, const std::string& id) {
    const json& item = v.rules.item(id);
    const std::string name = as_text(get(item, "name"));
    return name.empty() ? id : name;
}

}  // namespace

kit::TextureRef Sheets::item_art(const std::string& id) const {
    const json& item = velmora().rules.item(id);
    return kit::TextureRef(item_picture(id, item));
}

void Sheets::item_row(kit::Widget* body, int i, const std::string& id, const std::string& sub, const std::string& label,
                      std::function<void()> callback) {
    const float y = ROW_TOP + ROW_STEP * float(i);
    kit::Panel* tile = style::panel(body, 0, y + 6, 50, 50, style::MINT, 10);
    style::picture(tile, item_art(id), 4, 4, 42, 42);
    style::label(body, item_name(velmora(), id), 66, y + 5, 580, 28, 18, style::INK, true);
    style::label(body, sub, 66, y + 33, 590, 22, 14, style::MUTED);
    // A button given nothing to call does nothing when pressed (the "done today" state of research).
    if (!label.empty()) style::button(body, label, "", BODY_W - 164, y + 11, 164, 40, std::move(callback), "outlined");
    style::line(body, 0, y + ROW_STEP - 1, BODY_W);
}

std::vector<std::string> Sheets::page_ids(const std::vector<std::string>& ids) {
    const int n = int(ids.size());
    const int last = std::max(0, (n + PAGE - 1) / PAGE - 1);
    list_page = std::clamp(list_page, 0, last);
    const auto from = std::size_t(std::min(n, PAGE * list_page));
    const auto to = std::size_t(std::min(n, PAGE * (list_page + 1)));
    return {ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(to)};
}

void Sheets::pager(kit::Widget* body, int n, float y) {
    const int total = std::max(1, (n + PAGE - 1) / PAGE);
    char text[48];
    std::snprintf(text, sizeof text, "%d / %d 页", list_page + 1, total);
    const float centre = BODY_W / 2;
    style::button(body, "", "left", centre - 72 - 44, y, 44, 40, [this, total] { flip(-1, total); }, "outlined");
    style::label(body, text, centre - 72, y, 144, 40, 16, style::INK, false, style::Align::Centre);
    style::button(body, "", "right", centre + 72, y, 44, 40, [this, total] { flip(1, total); }, "outlined");
}

void Sheets::flip(int dir, int total) {
    if (total < 1) total = 1;
    list_page = ((list_page + dir) % total + total) % total;
    host.schedule();
}

void Sheets::stock_sheet(kit::Widget* body, bool craft) {
    Velmora& v = velmora();
    json& st = v.state;
    std::vector<std::string> ids;
    if (craft) {
        const json& recipes = get(v.rules.catalog, "recipes");
        if (recipes.is_object())
            for (auto it = recipes.begin(); it != recipes.end(); ++it) ids.push_back(it.key());
    } else {
        const json& bag = get(st, "bag");
        if (bag.is_object())
            for (auto it = bag.begin(); it != bag.end(); ++it)
                if (as_int(it.value()) > 0) ids.push_back(it.key());
    }

    char heading[64];
    if (craft) {
        const json& jobs = get(st, "jobs");
        std::snprintf(heading, sizeof heading, "工位  %zu / %d", jobs.is_array() ? jobs.size() : std::size_t(0), STATIONS);
    } else {
        std::snprintf(heading, sizeof heading, "共 %zu 种物品", ids.size());
    }
    style::label(body, heading, 0, 0, 420, 40, 24, style::INK, true);
    if (craft)
        style::button(body, "背包", "bag", BODY_W - 132, 2, 132, 38, [this] { host.open_sheet("背包"); }, "active");
    else
        style::button(body, "制作台", "craft", BODY_W - 132, 2, 132, 38, [this] { host.open_sheet("制作台"); }, "active");

    const std::vector<std::string> page = page_ids(ids);
    const std::int64_t now = v.now();
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::string id = page[i];
        if (craft) {
            const json& recipe = get(get(v.rules.catalog, "recipes"), id);
            std::string sub;
            const json& materials = get(recipe, "materials");
            if (materials.is_object())
                for (auto it = materials.begin(); it != materials.end(); ++it) {
                    char part[160];
                    std::snprintf(part, sizeof part, "%s ×%lld", item_name(v, it.key()).c_str(),
                                  static_cast<long long>(as_int(it.value())));
                    if (!sub.empty()) sub += "、";
                    sub += part;
                }
            char tail[96];
            std::snprintf(tail, sizeof tail, "   ·   %lld 秒   ·   %lld TC",
                          static_cast<long long>(v.rules.craft_seconds(st, id, now)),
                          static_cast<long long>(as_int(get(recipe, "fee"))));
            item_row(body, int(i), id, sub + tail, "制作", [this, id] { do_act("craft", id); });
        } else {
            const json& item = v.rules.item(id);
            const bool placeable = as_text(get(item, "use")) == "造景或生态建设";
            char sub[160];
            std::snprintf(sub, sizeof sub, "%s   ·   库存 %lld", as_text(get(item, "chain")).c_str(),
                          static_cast<long long>(as_int(get(get(st, "bag"), id))));
            item_row(body, int(i), id, sub, placeable ? "用于造景" : "查看配方",
                     [this, id, placeable] { use_item(id, placeable); });
        }
    }
    pager(body, int(ids.size()));
}

void Sheets::use_item(const std::string& id, bool placeable) {
    if (!placeable) {
        host.open_sheet("制作台");
        return;
    }
    // go() closes the sheet and drops the scene's selection; the editor opens at the next rebuild
    // with the item ready to place.
    host.go("龟房");
    sheets_host::deselect_piece(host);
    host.edit = true;
    host.inspect_piece = -1;
    host.decor_item = id;
}

}  // namespace velmora
