#include "ui/sheets/bag.hpp"

#include <cstdio>

#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/host.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/sheets/workshop.hpp"
#include "ui/style.hpp"

namespace velmora {

void BagSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const BagView bag(st);
    const std::vector<std::string> ids = bag.held();

    char heading[64];
    std::snprintf(heading, sizeof heading, "共 %zu 种物品", ids.size());
    MainScreen* h = &c.host;
    SheetParts::stock_heading(body, heading, "制作台", "craft", [h] { h->open_sheet(WorkshopSheet::ID); });

    const std::vector<std::string> shown = SheetParts::page_ids(ids, page);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string id = shown[i];
        const json& item = v.rules.item(id);
        const bool placeable = as_text(get(item, "use")) == "造景或生态建设";
        char sub[160];
        std::snprintf(sub, sizeof sub, "%s   ·   库存 %lld", as_text(get(item, "chain")).c_str(),
                      static_cast<long long>(bag.count(id)));
        Sheets* sheets = &c.sheets;
        c.parts.item_row(body, int(i), id, sub, placeable ? "用于造景" : "查看配方",
                         [sheets, id, placeable] { use_item(sheets->context(), id, placeable); });
    }
    c.parts.pager(body, page, int(ids.size()));
}

void BagSheet::use_item(const SheetContext& c, const std::string& id, bool placeable) {
    MainScreen& host = c.host;
    if (!placeable) {
        host.open_sheet(WorkshopSheet::ID);
        return;
    }
    host.place_from_bag(id);
    sheets_host::deselect_piece(host);
}

}  // namespace velmora
