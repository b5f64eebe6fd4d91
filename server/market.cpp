// The players' market: listings hold one unit of an item in escrow; a purchase moves currency and
// item between the two locked accounts inside the mutation's one transaction, so that two buyers of
// one listing can never both succeed and nothing is created or lost.
#include <algorithm>

#include "game/text/text_template.hpp"
#include "server/service.hpp"
#include "server/texts.hpp"

namespace velmora::server {

namespace {

std::optional<std::int64_t> listing_id(const json& body) {
    const json& v = get(body, "id");
    if (auto n = whole_number(v)) return n;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return std::nullopt;
        return std::stoll(s);
    }
    return std::nullopt;
}

std::string check_listing_id(const json& body) { return listing_id(body) ? "" : text::BAD_BODY; }

std::string item_name(const Rules& rules, const std::string& id) { return as_text(get(rules.item(id), "name"), id); }

}  // namespace

Service::Route Service::route_market_list() const {
    Route r;
    r.check = [](const json& body) -> std::string {
        if (!get(body, "item").is_string() || !get(body, "price").is_number()) return text::BAD_BODY;
        return "";
    };
    r.perform = [](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        const std::string& item = body["item"].get_ref<const std::string&>();
        const json& entry = ctx.rules.item(item);
        if (entry.is_null() || !is_true(get(entry, "tradable"))) return {false, text::NOT_TRADABLE};
        auto price = whole_number(body["price"]);
        if (!price || *price < MIN_PRICE || *price > MAX_PRICE) return {false, text::BAD_PRICE};
        if (as_int(get(get(me.state, "bag"), item)) < 1) return {false, text::NOT_IN_BAG};
        Result open = ctx.db.query("SELECT COUNT(*) FROM listings WHERE seller_id = $1", {me.id});
        if (open.int64(0, 0) >= MAX_LISTINGS) return {false, text::TOO_MANY_LISTINGS};
        Rules::add_item(me.state, item, -1);
        Result id = ctx.db.query("INSERT INTO listings (seller_id, item, price, created) VALUES ($1, $2, $3, $4) RETURNING id",
                                 {me.id, item, *price, ctx.now});
        Outcome o{true, velmora::text::fill_in(text::LISTED, item_name(ctx.rules, item))};
        o.extra["id"] = id.int64(0, 0);
        return o;
    };
    return r;
}

Service::Route Service::route_market_cancel() const {
    Route r;
    r.check = check_listing_id;
    r.perform = [](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        std::int64_t id = *listing_id(body);
        Result l = ctx.db.query("SELECT seller_id, item FROM listings WHERE id = $1" + ctx.db.for_update(), {id});
        if (l.empty()) return {false, text::LISTING_GONE};
        if (l.int64(0, 0) != me.id) return {false, text::NOT_YOUR_LISTING};
        ctx.db.query("DELETE FROM listings WHERE id = $1", {id});
        Rules::add_item(me.state, l.text(0, 1), 1);
        return {true, text::WITHDRAWN};
    };
    return r;
}

Service::Route Service::route_market_buy() const {
    Route r;
    r.check = check_listing_id;
    r.prepare = [](Connection& c, const json& body) -> std::vector<std::int64_t> {
        Result l = c.query("SELECT seller_id FROM listings WHERE id = $1", {*listing_id(body)});
        if (l.empty()) return {};
        return {l.int64(0, 0)};
    };
    r.perform = [](Context& ctx, const json& body) -> Outcome {
        Account& me = ctx.actor();
        std::int64_t id = *listing_id(body);
        Result l = ctx.db.query("SELECT seller_id, item, price FROM listings WHERE id = $1" + ctx.db.for_update(), {id});
        if (l.empty()) return {false, text::LISTING_GONE};
        std::int64_t seller_id = l.int64(0, 0);
        if (seller_id == me.id) return {false, text::OWN_LISTING};
        // The seller was locked from what the listing said before the locks were taken; ids are never
        // reused, so a listing that still exists still names that seller.
        Account* seller = ctx.find(seller_id);
        if (!seller) return {false, text::LISTING_GONE};
        std::string item = l.text(0, 1);
        std::int64_t price = l.int64(0, 2);
        if (as_int(get(me.state, "tc")) < price) return {false, text::NO_TC};

        // The fee is rounded up, so the seller never receives more than the price less the rate.
        std::int64_t percent = std::clamp<std::int64_t>(ctx.rules.economy_int("market_fee_percent"), 0, 100);
        std::int64_t fee = std::min(price, (price * percent + 99) / 100);
        me.state["tc"] = as_int(get(me.state, "tc")) - price;
        Rules::add_item(me.state, item, 1);
        seller->state["tc"] = as_int(get(seller->state, "tc")) + (price - fee);
        std::string name = item_name(ctx.rules, item);
        Rules::note(seller->state, ctx.now, "玩家市集成交",
                    velmora::text::fill_in("售出一份%s，收入 %d TC（成交费 %d TC）。", name, price - fee, fee),
                    "coin");
        seller->dirty = true;
        ctx.db.query("DELETE FROM listings WHERE id = $1", {id});
        ctx.db.query(
            "INSERT INTO trades (listing_id, seller_id, buyer_id, item, price, fee, traded_at) VALUES ($1, $2, $3, $4, $5, $6, $7)",
            {id, seller_id, me.id, item, price, fee, ctx.now});
        return {true, velmora::text::fill_in(text::BOUGHT, name)};
    };
    return r;
}

Reply Service::market(const std::string& authorization) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    return db_.transact(TxKind::read, [&](Connection& c) -> Reply {
        const std::string select =
            "SELECT l.id, l.item, a.handle, l.price, l.created FROM listings l JOIN accounts a ON a.id = l.seller_id ";
        // The newest listings of everyone, and always the player's own, so that each can be withdrawn.
        Result newest = c.query(select + "ORDER BY l.id DESC LIMIT $1", {MARKET_PAGE});
        Result own = c.query(select + "WHERE l.seller_id = $1 ORDER BY l.id DESC", {who->account});
        std::map<std::int64_t, json, std::greater<>> rows;
        for (const Result* res : {&newest, &own})
            for (std::size_t i = 0; i < res->size(); ++i) {
                json row = json::object();
                row["id"] = res->int64(i, 0);
                row["item"] = res->text(i, 1);
                row["seller"] = res->text(i, 2);
                row["price"] = res->int64(i, 3);
                row["created"] = res->int64(i, 4);
                rows[res->int64(i, 0)] = std::move(row);
            }
        json listings = json::array();
        for (auto& [id, row] : rows) listings.push_back(std::move(row));
        json j = json::object();
        j["ok"] = true;
        j["message"] = "";
        j["listings"] = std::move(listings);
        j["fee_percent"] = rules_.catalog().economy_int("market_fee_percent");
        return Reply{200, dump(j)};
    });
}

}  // namespace velmora::server
