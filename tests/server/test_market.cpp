// The players' market: escrow on listing, withdrawal, purchases with the fee, the limits, and two
// buyers racing for one listing.
#include <fstream>
#include <thread>

#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Market : public ServerTest {
protected:
    Answer list(const std::string& token, const std::string& item, const json& price) {
        json b = json::object();
        b["item"] = item;
        b["price"] = price;
        return s().mutate("/market/list", b, token);
    }
    Answer on_listing(const std::string& path, const std::string& token, std::int64_t id) {
        json b = json::object();
        b["id"] = id;
        return s().mutate(path, b, token);
    }
    std::int64_t bag(const std::string& handle, const std::string& item) {
        return as_int(get(get(s().stored_state(handle), "bag"), item));
    }
    std::int64_t tc(const std::string& handle) { return as_int(get(s().stored_state(handle), "tc")); }
};

TEST_P(Market, ListingTakesOneUnitIntoEscrowAndShowsOnTheMarket) {
    std::string seller = s().join("Seller");
    std::string viewer = s().join("viewer");
    Answer a = list(seller, "wood0", 25);
    ASSERT_EQ(a.status, 200) << a.raw;
    ASSERT_TRUE(is_true(a.body["ok"])) << a.raw;
    EXPECT_EQ(a.body["state"]["bag"]["wood0"], 1);
    EXPECT_FALSE(as_text(a.body["message"]).empty());

    Answer m = s().get("/market", viewer);
    ASSERT_EQ(m.status, 200);
    ASSERT_EQ(m.body["listings"].size(), 1u);
    const json& row = m.body["listings"][0];
    EXPECT_EQ(row["id"], a.body["id"]);
    EXPECT_EQ(row["item"], "wood0");
    EXPECT_EQ(row["seller"], "Seller");
    EXPECT_EQ(row["price"], 25);
}

TEST_P(Market, ListingRefusalsChangeNothing) {
    std::string seller = s().join("picky");
    struct Case {
        std::string item;
        json price;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{"food", 10, text::NOT_TRADABLE},
                                           {"no_such_item", 10, text::NOT_TRADABLE},
                                           {"gear0", 10, text::NOT_IN_BAG},
                                           {"wood0", 0, text::BAD_PRICE},
                                           {"wood0", 100000, text::BAD_PRICE},
                                           {"wood0", 12.5, text::BAD_PRICE},
                                           {"wood0", -3, text::BAD_PRICE}}) {
        Answer a = list(seller, c.item, c.price);
        EXPECT_EQ(a.status, 200) << c.item << " " << c.price;
        EXPECT_FALSE(is_true(a.body["ok"])) << c.item << " " << c.price;
        EXPECT_EQ(a.body["message"], c.message) << c.item << " " << c.price;
        EXPECT_EQ(a.body["state"]["bag"]["wood0"], 2);
    }
    EXPECT_EQ(list(seller, "wood0", "25").status, 400) << "a price that is no number is a bad body";
    // The limits themselves are allowed.
    EXPECT_TRUE(is_true(list(seller, "wood0", 1).body["ok"]));
    EXPECT_TRUE(is_true(list(seller, "wood0", 99999.0).body["ok"]));
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM listings").int64(0, 0), 2);
}

TEST_P(Market, AtMostTwentyOpenListingsPerSeller) {
    std::string seller = s().join("hoarder");
    s().edit_state("hoarder", [](json& st) { st["bag"]["stone0"] = 30; });
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(is_true(list(seller, "stone0", 5 + i).body["ok"])) << i;
    Answer over = list(seller, "stone0", 5);
    EXPECT_FALSE(is_true(over.body["ok"]));
    EXPECT_EQ(over.body["message"], text::TOO_MANY_LISTINGS);
    EXPECT_EQ(bag("hoarder", "stone0"), 10);
}

TEST_P(Market, PagesByPriceShowTheFairListingsUnderAFloodOfDearOnes) {
    std::string honest = s().join("honest");
    std::string buyer = s().join("shopper");
    s().edit_state("honest", [](json& st) { st["bag"]["stone0"] = 3; });
    ASSERT_TRUE(is_true(list(honest, "stone0", 12).body["ok"]));
    // A flood of dear listings, newer than the fair one, from many sellers (written directly).
    s().join("flooder");
    const std::int64_t flooder = s().sql("SELECT id FROM accounts WHERE handle = 'flooder'").int64(0, 0);
    s().sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "INSERT INTO listings (seller_id, item, price, created) SELECT $1, 'stone0', 99999, $2 FROM n",
            {flooder, s().clock().now()});
    ASSERT_TRUE(is_true(list(honest, "stone0", 7).body["ok"]));
    auto fair_on = [](const Answer& a) {
        std::vector<std::int64_t> prices;
        for (const json& l : a.body["listings"])
            if (l["seller"] == "honest") prices.push_back(as_int(l["price"]));
        return prices;
    };
    // Newest first, the older fair listing is off the first page but on a later one.
    Answer newest = s().get("/market", buyer);
    EXPECT_EQ(newest.body["pages"], 3);
    EXPECT_EQ(newest.body["total"], 1202);
    EXPECT_EQ(fair_on(newest), std::vector<std::int64_t>{7});
    EXPECT_EQ(fair_on(s().get("/market?page=3", buyer)), std::vector<std::int64_t>{12});
    // By price, the fair ones lead, cheapest first.
    Answer cheap = s().get("/market?sort=price", buyer);
    ASSERT_EQ(cheap.body["listings"].size(), static_cast<std::size_t>(Service::MARKET_PAGE));
    EXPECT_EQ(cheap.body["listings"][0]["price"], 7);
    EXPECT_EQ(cheap.body["listings"][1]["price"], 12);
    EXPECT_EQ(cheap.body["sort"], "price");
    // Pages beyond the last are the last; a page that is no number is refused.
    Answer last = s().get("/market?sort=price&page=99", buyer);
    EXPECT_EQ(last.body["page"], 3);
    EXPECT_EQ(last.body["listings"].size(), 1202u - 2 * Service::MARKET_PAGE);
    EXPECT_EQ(s().get("/market?page=-1", buyer).status, 400);
    EXPECT_EQ(s().get("/market?page=x", buyer).status, 400);
}

TEST_P(Market, OnlyTheSellerWithdrawsAndTheItemComesBack) {
    std::string seller = s().join("owner");
    std::string other = s().join("stranger");
    std::int64_t id = as_int(list(seller, "plant0", 30).body["id"]);
    Answer refused = on_listing("/market/cancel", other, id);
    EXPECT_FALSE(is_true(refused.body["ok"]));
    EXPECT_EQ(refused.body["message"], text::NOT_YOUR_LISTING);

    Answer back = on_listing("/market/cancel", seller, id);
    EXPECT_TRUE(is_true(back.body["ok"])) << back.raw;
    EXPECT_EQ(back.body["state"]["bag"]["plant0"], 2);
    EXPECT_EQ(on_listing("/market/cancel", seller, id).body["message"], text::LISTING_GONE);
    EXPECT_EQ(s().get("/market", seller).body["listings"].size(), 0u);
}

TEST_P(Market, BuyingMovesTheItemAndThePriceLessTheFee) {
    std::string seller = s().join("merchant");
    std::string buyer = s().join("customer");
    std::int64_t id = as_int(list(seller, "stone0", 50).body["id"]);

    EXPECT_EQ(on_listing("/market/buy", seller, id).body["message"], text::OWN_LISTING);
    Answer bought = on_listing("/market/buy", buyer, id);
    ASSERT_TRUE(is_true(bought.body["ok"])) << bought.raw;
    // The fee of 5 % on 50 TC is 2.5, rounded up: the seller gets 47.
    EXPECT_EQ(bought.body["state"]["tc"], 120 - 50);
    EXPECT_EQ(bought.body["state"]["bag"]["stone0"], 3);
    EXPECT_EQ(tc("merchant"), 120 + 47);
    EXPECT_EQ(bag("merchant", "stone0"), 1);
    EXPECT_EQ(s().stored_state("merchant")["journal"][0]["icon"], "coin");
    EXPECT_EQ(on_listing("/market/buy", buyer, id).body["message"], text::LISTING_GONE);

    std::int64_t dear = as_int(list(seller, "stone0", 99999).body["id"]);
    Answer poor = on_listing("/market/buy", buyer, dear);
    EXPECT_EQ(poor.body["message"], text::NO_TC);
    EXPECT_EQ(poor.body["state"]["tc"], 70);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM trades").int64(0, 0), 1);
}

TEST_P(Market, TwoBuyersRacingForOneListingNeverBothSucceed) {
    std::string seller = s().join("auction");
    constexpr int BUYERS = 6;
    std::vector<std::string> buyers;
    for (int i = 0; i < BUYERS; ++i) buyers.push_back(s().join("bidder" + std::to_string(i)));
    for (int round = 0; round < 3; ++round) {
        std::int64_t id = as_int(list(seller, "wood0", 10).body["id"]);
        if (round == 1) s().edit_state("auction", [](json& st) { st["bag"]["wood0"] = 2; });
        std::atomic<int> wins{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < BUYERS; ++i)
            threads.emplace_back([&, i] {
                json b = json::object();
                b["id"] = id;
                Answer a = s().mutate("/market/buy", b, buyers[static_cast<std::size_t>(i)]);
                EXPECT_EQ(a.status, 200) << a.raw;
                if (is_true(a.body["ok"])) ++wins;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(wins, 1) << "round " << round;
    }
    // Currency is conserved but for the fees: 3 sales of 10 TC, each with a fee of 1 TC.
    std::int64_t total = tc("auction");
    std::int64_t items = 0;
    for (int i = 0; i < BUYERS; ++i) {
        total += tc("bidder" + std::to_string(i));
        items += bag("bidder" + std::to_string(i), "wood0") - 2;
    }
    EXPECT_EQ(total, 120 * (BUYERS + 1) - 3);
    EXPECT_EQ(tc("auction"), 120 + 27);
    EXPECT_EQ(items, 3);
}

TEST_P(Market, ListingIdsSentAsRealsOrTextStillName) {
    std::string seller = s().join("numbers");
    std::string buyer = s().join("reader");
    std::int64_t id = as_int(list(seller, "wood0", 7).body["id"]);
    json b = json::object();
    b["id"] = static_cast<double>(id);
    EXPECT_TRUE(is_true(s().mutate("/market/buy", b, buyer).body["ok"]));
    b["id"] = "not-a-number";
    EXPECT_EQ(s().mutate("/market/buy", b, buyer).status, 400);
}

VELMORA_BACKENDS(Market);

class MarketWithFee : public Market {
    void tweak(Config& c) override {
        std::string path = (std::filesystem::temp_directory_path() / ("velmora-economy-" + new_key() + ".json")).string();
        std::ofstream(path) << R"({"market_fee_percent": 20, "tank_cost": 70})";
        c.economy_file = path;
    }
};

TEST_P(MarketWithFee, EconomyOverridesReachEveryStateReplyAndTheFee) {
    std::string seller = s().join("taxed");
    std::string buyer = s().join("payer");
    Answer a = list(seller, "wood0", 11);
    EXPECT_EQ(a.body["economy"]["market_fee_percent"], 20);
    EXPECT_EQ(a.body["economy"]["tank_cost"], 70);
    EXPECT_EQ(s().get("/me", buyer).body["economy"]["market_fee_percent"], 20);
    on_listing("/market/buy", buyer, as_int(a.body["id"]));
    // 20 % of 11 is 2.2, rounded up to 3.
    EXPECT_EQ(tc("taxed"), 120 + 8);
}

VELMORA_BACKENDS(MarketWithFee);

}  // namespace
}  // namespace velmora::server::testing
