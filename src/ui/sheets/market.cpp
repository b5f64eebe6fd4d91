#include "ui/sheets/market.hpp"

#include <algorithm>

#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/online_market.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Route;

using protocol::Op;

namespace {

const std::vector<std::string> MARKET_TABS = {"物资", "采购订单", "玩家挂牌"};
const std::vector<std::string> ORDERS = {"plant2", "wood2", "stone2", "gear2", "study2"};

}  // namespace

std::vector<std::string> MarketSheet::listed(const Velmora& v) const {
    std::vector<std::string> ids;
    if (mode == "采购订单") {
        ids = ORDERS;
    } else {
        // Food is what a keeper buys most, so it leads the list whatever the catalog's order.
        ids.push_back("food");
        const json& items = get(v.rules.catalog, "items");
        if (items.is_object())
            for (auto it = items.begin(); it != items.end(); ++it)
                if (it.key() != "food") ids.push_back(it.key());
    }
    return ids;
}

void MarketSheet::record(const SheetContext& c) {
    // The goods shown are quoted for the day, so the price the player is charged is the one shown.
    prices_.clear();
    if (mode != "物资") return;
    for (const std::string& id : SheetParts::page_ids(listed(c.velmora), page)) prices_[id] = c.velmora.quote(id);
}

void MarketSheet::draw(const SheetContext& c, kit::Widget* body) {
    Sheets* sheets = &c.sheets;
    c.parts.menu(body, MARKET_TABS, mode,
                 [this, sheets](const std::string& tab) { set_mode(sheets->context(), tab); });
    if (mode == "玩家挂牌") {
        online.draw(c, body);
        return;
    }

    Velmora& v = c.velmora;
    const json& st = v.state();
    const bool orders = mode == "采购订单";
    const std::vector<std::string> ids = listed(v);
    const std::vector<std::string> shown = SheetParts::page_ids(ids, page);
    SheetParts* parts = &c.parts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string id = shown[i];
        if (orders) {
            const std::string raw = id.substr(0, id.size() - 1) + "0";
            const std::int64_t credit = std::min<std::int64_t>(4, as_int(get(get(st, "harvest"), raw)));
            parts->item_row(body, int(i), id,
                            style::formatted("交付 2 件 · 每日一次 · 同类采集 %lld/4 可得全额", credit),
                            style::formatted("交付  +%lld TC", v.rules.order_price(st, id)),
                            [parts, id] { parts->do_act(Op::Order, id); });
        } else {
            parts->item_row(body, int(i), id, style::formatted("持有 %lld 件", BagView(st).count(id)),
                            style::formatted("购入  %lld TC", static_cast<long long>(prices_[id])),
                            [parts, id] { parts->do_act(Op::Shop, id); });
        }
    }
    parts->pager(body, page, int(ids.size()));
}

void MarketSheet::on_open(const SheetContext& c) {
    page = 0;
    online.on_open(c);
    // The sheet remembers its tab; the listings are read again on every opening, or listings sold
    // meanwhile would stay on screen.
    if (mode == "玩家挂牌" && c.velmora.mode() == Velmora::Mode::Online) c.sheets.fetch_data(Route::Market);
}

void MarketSheet::set_mode(const SheetContext& c, const std::string& tab) {
    mode = tab;
    page = 0;
    online.page = 0;
    c.host.schedule();
    if (tab == "玩家挂牌" && c.velmora.mode() == Velmora::Mode::Online) c.sheets.fetch_data(Route::Market);
}

}  // namespace velmora
