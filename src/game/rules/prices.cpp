// The three moving prices: a new tank, a market order's reward, and the shop price with its daily
// memory of demand and supply in the state.
#include <algorithm>

#include "game/rules/rules.hpp"

namespace velmora {

namespace {

// Integer division rounded down and up. The 5% bounds of a price step are computed on whole numbers,
// because price × 0.95 in doubles can land a hair above or below the integer it should be.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    // Not -floor_div(-a, b): the negation of the smallest whole number overflows.
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q;
}

}  // namespace

std::int64_t Rules::tank_price(const json& s) const {
    return std::max<std::int64_t>(1, sat_sub(economy_int("tank_cost"), as_int(get(s, "voucher"))));
}

std::int64_t Rules::order_price(const json& s, const std::string& id) const {
    std::int64_t cap = economy_int("order_reward");
    std::string raw = (id.empty() ? id : id.substr(0, id.size() - 1)) + "0";
    // The invariant keeps credit within 0..12; a damaged state must not push a reward below its base.
    std::int64_t credit = std::clamp<std::int64_t>(as_int(get(get(s, "harvest"), raw)), 0, 4);
    std::int64_t base = std::min(cap, economy_int("order_cash_base"));
    return sat_add(base, floor_div(sat_mul(sat_sub(cap, base), credit), 4));
}

json& Rules::quote(json& s, const std::string& id, std::int64_t now) const {
    json& market = s["market"];
    if (!market.is_object()) market = json::object();
    std::int64_t base = as_int(get(item(id), "price"));
    std::int64_t today = day_of(now);

    json& q = market[id];
    if (!q.is_object()) q = json{{"price", base}, {"day", today}, {"demand", 0}, {"supply", 0}, {"ema", 1.0}};

    if (today > as_int(get(q, "day"))) {
        std::int64_t demand = as_int(get(q, "demand"));
        std::int64_t supply = as_int(get(q, "supply"));
        if (sat_add(demand, supply) >= 4 && base > 20) {
            double ratio = (static_cast<double>(demand) + 4.0) / (static_cast<double>(supply) + 4.0);
            double ema = 0.78 * as_real(get(q, "ema"), 1.0) + 0.22 * std::clamp(ratio, 0.6, 1.6);
            std::int64_t target = round_half_away(static_cast<double>(base) * std::clamp(ema, 0.7, 1.5));
            std::int64_t price = as_int(get(q, "price"), base);
            q["ema"] = ema;
            q["price"] = std::min(std::max(target, ceil_div(sat_mul(price, 95), 100)), floor_div(sat_mul(price, 105), 100));
        }
        q["day"] = today;
        q["demand"] = 0;
        q["supply"] = 0;
    }
    return q;
}

std::int64_t Rules::shop_price(json& s, const std::string& id, std::int64_t now) const {
    return as_int(get(quote(s, id, now), "price"));
}

std::int64_t Rules::shop_price_of(const json& s, const std::string& id, std::int64_t now) const {
    // The quote is worked out on a copy of the one record it touches.
    json probe = json{{"market", json{{id, get(get(s, "market"), id)}}}};
    return shop_price(probe, id, now);
}

void Rules::market_signal(json& s, const std::string& id, bool demand, std::int64_t now) const {
    json& q = quote(s, id, now);
    const char* counter = demand ? "demand" : "supply";
    q[counter] = sat_add(as_int(get(q, counter)), 1);
}

}  // namespace velmora
