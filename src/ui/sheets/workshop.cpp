#include "ui/sheets/workshop.hpp"

#include <cstdio>

#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/bag.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

void WorkshopSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    std::vector<std::string> ids;
    const json& recipes = get(v.rules.catalog, "recipes");
    if (recipes.is_object())
        for (auto it = recipes.begin(); it != recipes.end(); ++it) ids.push_back(it.key());

    char heading[64];
    std::snprintf(heading, sizeof heading, "工位  %zu / %d", jobs_view(st).running, STATIONS);
    MainScreen* h = &c.host;
    SheetParts::stock_heading(body, heading, "背包", "bag", [h] { h->open_sheet(BagSheet::ID); });

    const std::vector<std::string> shown = SheetParts::page_ids(ids, page);
    const std::int64_t now = v.now();
    SheetParts* parts = &c.parts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string id = shown[i];
        const json& recipe = get(recipes, id);
        std::string sub;
        const json& materials = get(recipe, "materials");
        if (materials.is_object())
            for (auto it = materials.begin(); it != materials.end(); ++it) {
                char part[160];
                std::snprintf(part, sizeof part, "%s ×%lld", parts->item_name(it.key()).c_str(),
                              static_cast<long long>(as_int(it.value())));
                if (!sub.empty()) sub += "、";
                sub += part;
            }
        char tail[96];
        std::snprintf(tail, sizeof tail, "   ·   %lld 秒   ·   %lld TC",
                      static_cast<long long>(v.rules.craft_seconds(st, id, now)),
                      static_cast<long long>(as_int(get(recipe, "fee"))));
        parts->item_row(body, int(i), id, sub + tail, "制作", [parts, id] { parts->do_act(Op::Craft, id); });
    }
    c.parts.pager(body, page, int(ids.size()));
}

}  // namespace velmora
