#include "ui/sheets/online_market.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Route;

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
constexpr float CONTROLS_Y = 52, CONTROL_H = 41;
constexpr float LISTING_TOP = 104, LISTING_STEP = 68;
constexpr style::Rect FEE{BODY_W - 200, 0, 200, 38};

// The controls row: the stock choice, the price field, the list button, the search field and button.
constexpr float CHOICE_W = 226, PRICE_X = 236, PRICE_W = 118, LIST_X = 364, LIST_W = 134;
constexpr float SEARCH_X = 560, SEARCH_W = 210, SEARCH_BUTTON_W = 52;

// A listing: the item's tile, its name over the seller and price, the buy (or take back) button.
constexpr float TILE = 52, TILE_Y = 8, TILE_INSET = 4;
constexpr float TEXT_X = 68, NAME_Y = 6, NAME_H = 30, LINE_Y = 36, LINE_H = 24, TEXT_W = 560;
constexpr float DEAL_W = 132, DEAL_Y = 14, DEAL_H = 40;
constexpr style::Rect EMPTY{0, 210, BODY_W, 36};
constexpr float PAGER_Y = 389;

std::string item_name(const Velmora& v, const std::string& id) {
    return as_text(get(v.rules.item(id), "name"), id);
}

// The price field's text as whole TC: digits with an optional sign and surrounding spaces. Anything
// else (a decimal, a word, nothing) is no price, so a mistyped field never lists at a guessed price.
std::optional<std::int64_t> whole_price(const std::string& text) {
    std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return std::nullopt;
    std::size_t to = text.find_last_not_of(" \t") + 1;
    if (text[from] == '+') ++from;
    std::int64_t value = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

}  // namespace

// ---- players' market --------------------------------------------------------------------------

void OnlineMarketSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    if (v.mode() != Velmora::Mode::Online) {
        c.parts.need_account(body);
        return;
    }

    Sheets* sheets = &c.sheets;
    MainScreen* h = &c.host;
    char fee[48];
    std::snprintf(fee, sizeof fee, "成交费率 %lld%%",
                  static_cast<long long>(v.rules.economy_int("market_fee_percent")));
    style::label(body, fee, FEE, style::text::note.sized(15).right());

    // What may be listed: tradable goods the bag holds, in the bag's order.
    std::vector<std::string> stock;
    std::vector<std::string> entries;
    const json& bag = get(v.state(), "bag");
    if (bag.is_object())
        for (auto it = bag.begin(); it != bag.end(); ++it) {
            const std::int64_t count = as_int(it.value());
            if (count <= 0 || !is_true(get(v.rules.item(it.key()), "tradable"))) continue;
            stock.push_back(it.key());
            char entry[160];
            std::snprintf(entry, sizeof entry, "%s ×%lld", item_name(v, it.key()).c_str(),
                          static_cast<long long>(count));
            entries.push_back(entry);
        }

    auto dropdown = std::make_unique<kit::DropDown>();
    dropdown->font = style::SANS;
    dropdown->font_size = 15;
    dropdown->text_color = style::INK;
    dropdown->style = style::box(style::WHITE, 7, style::EDGE, 1);
    dropdown->hover_style = style::box(style::lighten(style::MINT, 0.4f), 7, style::EDGE, 1);
    dropdown->list_style = style::box(style::WHITE, 7, style::EDGE, 1);
    dropdown->item_hover_style = style::box(style::MINT, 5);
    dropdown->set_items(entries);
    kit::DropDown* choice = style::at(body, std::move(dropdown), {0, CONTROLS_Y, CHOICE_W, CONTROL_H});

    kit::TextField* price = SheetParts::input(body, "25", "单价 TC", PRICE_X, CONTROLS_Y, PRICE_W);
    style::button(
        body, "挂牌一份", "plus", {LIST_X, CONTROLS_Y, LIST_W, CONTROL_H},
        [sheets, h, choice, price, stock] {
            const int index = choice->selected();
            if (stock.empty() || index < 0 || std::size_t(index) >= stock.size()) return;
            const std::optional<std::int64_t> value = whole_price(price->text());
            if (!value) {
                h->message("单价请填写整数 TC");
                return;
            }
            sheets->remote_post(Route::MarketList, json{{"item", stock[std::size_t(index)]}, {"price", *value}},
                                Route::Market);
        },
        style::ButtonKind::Primary);
    kit::TextField* search = SheetParts::input(body, filter, "搜索商品", SEARCH_X, CONTROLS_Y, SEARCH_W);
    style::button(
        body, "", "search", {BODY_W - SEARCH_BUTTON_W, CONTROLS_Y, SEARCH_BUTTON_W, CONTROL_H},
        [this, h, search] {
            filter = search->text();
            page = 0;
            h->schedule();
        },
        style::ButtonKind::Outlined);

    std::vector<json> listings;
    const json& kept = get(c.sheets.fetched(Route::Market), "listings");
    if (kept.is_array())
        for (const json& listing : kept)
            if (filter.empty() ||
                item_name(v, as_text(get(listing, "item"))).find(filter) != std::string::npos)
                listings.push_back(listing);

    const int count = int(listings.size());
    const int pages = std::max(1, (count + LISTINGS_PAGE - 1) / LISTINGS_PAGE);
    page = std::clamp(page, 0, pages - 1);
    const int first = LISTINGS_PAGE * page;
    for (int i = first; i < std::min(count, first + LISTINGS_PAGE); ++i) {
        const json& listing = listings[std::size_t(i)];
        const float y = LISTING_TOP + LISTING_STEP * float(i - first);
        const std::string item = as_text(get(listing, "item"));
        const std::string seller = as_text(get(listing, "seller"));
        kit::Panel* tile = style::panel(body, {0, y + TILE_Y, TILE, TILE}, style::MINT, 10);
        style::picture(tile, c.parts.item_art(item),
                       {TILE_INSET, TILE_INSET, TILE - 2 * TILE_INSET, TILE - 2 * TILE_INSET});
        style::label(body, item_name(v, item), {TEXT_X, y + NAME_Y, TEXT_W, NAME_H}, style::text::name);
        char line[200];
        std::snprintf(line, sizeof line, "%s   ·   %lld TC", seller.c_str(),
                      static_cast<long long>(as_int(get(listing, "price"))));
        style::label(body, line, {TEXT_X, y + LINE_Y, TEXT_W, LINE_H}, style::text::caption);
        const bool own = seller == v.account;
        const json id = get(listing, "id");
        const Route path = own ? Route::MarketCancel : Route::MarketBuy;
        style::button(
            body, own ? "收回挂牌" : "购买", "", {BODY_W - DEAL_W, y + DEAL_Y, DEAL_W, DEAL_H},
            [sheets, path, id] {
                sheets->remote_post(path, json{{"id", id}}, Route::Market);
            },
            style::ButtonKind::Outlined);
        style::line(body, 0, y + LISTING_STEP - 1, BODY_W);
    }
    if (count == 0) style::label(body, "暂无符合条件的挂牌", EMPTY, style::text::empty);

    // The shared pager counts pages of five, so it is given five entries for each page of four.
    c.parts.pager(body, page, pages * SheetParts::PAGE, PAGER_Y);
}

}  // namespace velmora
