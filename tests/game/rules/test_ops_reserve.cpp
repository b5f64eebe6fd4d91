// The ops of the reserve, the workshop, the shop and market orders, task rewards and photographs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ops_game.hpp"

namespace velmora {
namespace {

using testing::expect_refused;
using testing::Game;
using testing::reply;
using testing::T0;

// One use of a gather or restore spot comes back after this many seconds.
constexpr std::int64_t HOUR = 3600;

TEST(ReserveOps, RefusalsInANewStateChangeNothingButTheSettlement) {
    struct Case {
        const char* op;
        json a;
        const char* message;
    };
    const Case cases[] = {
        {"project", {{"id", "R02"}}, "没有可执行的保育项目"},
        {"project", {{"id", "SR01"}}, "需要对应专属缸、三次修复及足够研究积分"},
        {"region", json::object(), "当前研究进度尚未解锁这里"},
        {"region", {{"index", 1}}, "当前研究进度尚未解锁这里"},
        {"field_study", {{"id", "food"}}, "请选择研究素材"},
        {"field_study", {{"id", "gear0"}}, "材料或研究经费不足"},
        {"craft", {{"id", "stone9"}}, "工位已满或配方无效"},
        {"craft", {{"id", "gear4"}}, "研究进度或工费不足"},
        {"craft", {{"id", "wood3"}}, "缺少河卵石"},
        {"order", {{"id", "food"}}, "没有这项订单"},
        {"order", {{"id", "stone2"}}, "需要两份石板"},
        {"claim", {{"id", "nope"}}, "任务不存在"},
        {"claim", {{"id", "observe3"}}, "尚未完成或已经领取"},
        {"photo", {{"id", "X9"}}, "没有可记录的观察对象"},
        {"shop", {{"id", "lamp"}}, "没有这件商品"},
    };
    for (const auto& c : cases) {
        Game g;
        // A new bag holds the wood for "wood3" but must lack the stones, so that the craft row
        // gets past the first material and names the second.
        g.s["bag"]["stone0"] = 0;
        g.pass(5000);
        expect_refused(g, c.op, c.a, c.message);
    }
}

// Each step removes one obstacle while the others are already cleared or still named by the same
// message: first the tank, then the third restore, then the last RP. The extra tank is stored as
// "ravine~2", and the test for the species' own tank wants the plain "ravine".
TEST(Project, NeedsAnSrSpeciesItsTankThreeRestoresAndTheResearch) {
    Game g;
    g.s["rp"] = 20;
    g.s["counts"]["restore"] = 2;
    g.op("tank", {{"id", "ravine"}, {"extra", true}});  // a further ravine tank is not the species' own
    expect_refused(g, "project", {{"id", "SR01"}}, "需要对应专属缸、三次修复及足够研究积分");
    g.op("tank", {{"id", "ravine"}});
    expect_refused(g, "project", {{"id", "SR01"}}, "需要对应专属缸、三次修复及足够研究积分");
    g.s["counts"]["restore"] = 3.0;
    g.s["rp"] = 19;
    expect_refused(g, "project", {{"id", "SR01"}}, "需要对应专属缸、三次修复及足够研究积分");
    g.s["rp"] = 20;
    EXPECT_EQ(g.op("project", {{"id", "SR01"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["projects"]["SR01"], true);
    EXPECT_EQ(g.last_note(), json({{"at", T0},
                                   {"title", "保育立项"},
                                   {"body", "金头闭壳龟专属养护资格已解锁。"},
                                   {"icon", "leaf"}}));
    // An approved project counts as no project at all, so the repeat gets a different message from
    // an unmet condition.
    expect_refused(g, "project", {{"id", "SR01"}}, "没有可执行的保育项目");

    // Approving adopts nothing by itself.
    EXPECT_FALSE(has(g.s["turtles"], "SR01"));
}

// N01 comes first because the first turtle must be a starter. The same adoption is tried before
// and after the approval, so the project is the one thing that changed.
TEST(Project, AnApprovedProjectOpensAdoption) {
    Game g;
    g.adopt("N01");
    g.s["rp"] = 20;
    g.s["counts"]["restore"] = 3;
    g.op("tank", {{"id", "ravine"}});
    expect_refused(g, "adopt", {{"id", "SR01"}}, "请先完成专属保育项目");
    ASSERT_EQ(g.op("project", {{"id", "SR01"}})["ok"], true);
    EXPECT_EQ(g.op("adopt", {{"id", "SR01"}}), reply(true, "金头闭壳龟已经安家"));
}

TEST(Region, OpensOnlyRegionsTheResearchHasReached) {
    Game g;
    g.s["rp"] = 6;
    struct Case {
        json index;
        bool ok;
    };
    // With 6 RP regions 0 and 1 are open. A fraction is cut off, so 1.9 opens region 1, while the
    // text "1" is no index. The null row stands for a request with no index at all.
    const Case cases[] = {{json(), false}, {-1, false}, {3, false}, {2, false}, {"1", false},
                          {1, true},       {1.9, true}, {0, true},  {1.0, true}};
    for (const auto& c : cases) {
        json a = json::object();
        if (!c.index.is_null()) a["index"] = c.index;
        if (c.ok) {
            EXPECT_EQ(g.op("region", a), reply(true, "已保存")) << c.index;
            EXPECT_EQ(g.s["region"], as_int(c.index)) << c.index;
        } else {
            expect_refused(g, "region", a, "当前研究进度尚未解锁这里");
        }
    }
}

// The first use of a full bucket starts the clock at T0 + 60, and later uses leave it there. After
// 90 minutes one use is back and the clock moves on by one hour, not to the present, so the spare
// 30 minutes count and the next use is ready at two hours, not two and a half.
TEST(Gather, FourUsesThenOneBackEachHourWithProgressCarriedOver) {
    Game g;
    for (int i = 0; i < 4; ++i) {
        g.pass(60);
        EXPECT_EQ(g.op("gather", {{"id", "x"}}), reply(true, "水草种苗  +1")) << i;
    }
    const std::int64_t anchor = T0 + 60;
    EXPECT_EQ(g.s["resources"]["gather0"], json({{"left", 0}, {"time", anchor}}));
    EXPECT_EQ(g.bag("plant0"), 6);
    EXPECT_EQ(g.s["harvest"]["plant0"], 4);
    EXPECT_EQ(g.s["counts"]["gather"], 4);
    EXPECT_TRUE(g.s["journal"].empty());
    expect_refused(g, "gather", json::object(), "这处资源正在自然恢复");

    g.now = anchor + 90 * 60;
    EXPECT_EQ(g.op("gather")["ok"], true);
    EXPECT_EQ(g.s["resources"]["gather0"], json({{"left", 0}, {"time", anchor + HOUR}}));
    expect_refused(g, "gather", json::object(), "这处资源正在自然恢复");
    g.now = anchor + 2 * HOUR;
    EXPECT_EQ(g.op("gather")["ok"], true);
}

// A bucket that is full gains nothing by waiting. If the old time were kept, the hours spent at
// the cap would pay out as extra uses right after this one.
TEST(Gather, AFullBucketRestartsItsClockWhenUsed) {
    Game g;
    g.op("gather");
    g.now += 10 * HOUR;  // refilled long ago
    g.op("gather");
    EXPECT_EQ(g.s["resources"]["gather0"], json({{"left", 3}, {"time", g.now}}));
    // Three uses left and refills that reach the cap: the clock starts again at this use.
    g.s["resources"]["gather0"] = {{"left", 2.0}, {"time", static_cast<double>(g.now)}};
    // Two left and two hours refilled make 4, the cap, so the 100 seconds over are dropped and the
    // clock is set to now; one use then leaves 3.
    g.now += 2 * HOUR + 100;
    g.op("gather");
    EXPECT_EQ(g.s["resources"]["gather0"], json({{"left", 3}, {"time", g.now}}));
}

// Buckets are named by op and region, such as "gather0" and "restore0". Emptying the first must
// not block restoring there or gathering in region 1.
TEST(Gather, GatheringAndRestoringKeepSeparateBucketsPerRegion) {
    Game g;
    for (int i = 0; i < 4; ++i) g.op("gather");
    EXPECT_EQ(g.op("restore"), reply(true, "修复已记录  ·  +1 RP"));
    EXPECT_EQ(g.s["rp"], 1);
    EXPECT_EQ(g.s["counts"]["restore"], 1);
    EXPECT_EQ(
        g.last_note(),
        json({{"at", T0}, {"title", "河岸修复"}, {"body", "在荷塘湿地整理了水岸。"}, {"icon", "leaf"}}));
    g.s["rp"] = 6;
    g.op("region", {{"index", 1}});
    EXPECT_EQ(g.op("gather"), reply(true, "河卵石  +1"));
    EXPECT_EQ(g.s["resources"]["gather1"]["left"], 3);
    EXPECT_EQ(g.s["resources"]["restore0"]["left"], 3);
}

// The count that matters is the one after the use: 3, 2, 1 and then 0, which is the multiple of
// four. The fourth gather therefore gives two, and the credit is 1 + 1 + 1 + 2 = 5.
TEST(Gather, SummerPlantSpotsYieldTwoWhenTheUsesLeftAreAMultipleOfFour) {
    Game g;
    g.pass(7 * Rules::DAY);  // summer
    std::vector<std::string> replies;
    for (int i = 0; i < 4; ++i) replies.push_back(g.op("gather")["message"]);
    EXPECT_EQ(replies,
              (std::vector<std::string>{"水草种苗  +1", "水草种苗  +1", "水草种苗  +1", "水草种苗  +2"}));
    EXPECT_EQ(g.s["harvest"]["plant0"], 5);

    // The credit stops at 12.
    g.s["harvest"]["plant0"] = 11;
    // Four hours refill all four uses. They yield 5 again, so an uncapped credit would reach 16.
    g.now += 4 * HOUR;
    for (int i = 0; i < 4; ++i) g.op("gather");
    EXPECT_EQ(g.s["harvest"]["plant0"], 12);

    // A stone spot yields one in every season.
    g.s["rp"] = 6;
    g.op("region", {{"index", 1}});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.op("gather")["message"], "河卵石  +1");
}

// The index is read from the save and may point past the list of regions, so it has to be tested
// before anything is looked up with it.
TEST(Gather, AStateRegionThatNamesNoRegionIsRefused) {
    Game g;
    g.s["region"] = 7;
    expect_refused(g, "gather", json::object(), "当前研究进度尚未解锁这里");
    expect_refused(g, "restore", json::object(), "当前研究进度尚未解锁这里");
}

// The day is stored as one number for all materials, so after studying plants the wood has to wait
// as well. Two pieces and 5 TC are the exact price: 4 TC or 1 piece is refused, 5 TC and 2 pieces
// leave nothing.
TEST(FieldStudy, OncePerDayForTheFeeAndTheMaterial) {
    Game g;
    EXPECT_EQ(g.op("field_study", {{"id", "plant0"}}), reply(true, "材料研究完成  ·  +2 RP"));
    EXPECT_EQ(g.bag("plant0"), 0);
    EXPECT_EQ(g.s["tc"], 115);
    EXPECT_EQ(g.s["rp"], 2);
    EXPECT_EQ(g.s["study_day"], 19700);
    EXPECT_EQ(g.s["counts"]["field_study"], 1);
    EXPECT_EQ(g.last_note(), json({{"at", T0},
                                   {"title", "材料研究"},
                                   {"body", "使用 2 份水草种苗和 5 TC 完成研究，获得 2 RP。"},
                                   {"icon", "book"}}));

    expect_refused(g, "field_study", {{"id", "wood0"}}, "今天已完成一次材料研究");
    g.pass(Rules::DAY);
    g.s["tc"] = 4;
    expect_refused(g, "field_study", {{"id", "wood0"}}, "材料或研究经费不足");
    g.s["tc"] = 5;
    g.s["bag"]["wood0"] = 1;
    expect_refused(g, "field_study", {{"id", "wood0"}}, "材料或研究经费不足");
    g.s["bag"]["wood0"] = 2.0;
    EXPECT_EQ(g.op("field_study", {{"id", "wood0"}})["ok"], true);
    EXPECT_EQ(g.s["tc"], 0);
}

// "wood3" takes two wood, one stone and 3 TC at the start, and the product comes 300 seconds later
// through a settlement.
TEST(Craft, TakesMaterialsAndFeeAndQueuesTheJob) {
    Game g;
    EXPECT_EQ(g.op("craft", {{"id", "wood3"}}), reply(true, "已开工，成品将自动放入背包"));
    EXPECT_EQ(g.bag("wood0"), 0);
    EXPECT_EQ(g.bag("stone0"), 1);
    EXPECT_EQ(g.s["tc"], 117);
    EXPECT_EQ(g.s["jobs"], json::array({{{"item", "wood3"}, {"ready", T0 + 300}}}));
    // A plant recipe of 100 s runs 90 s in spring.
    g.op("craft", {{"id", "plant3"}});
    EXPECT_EQ(g.s["jobs"][1]["ready"], T0 + 90);
    // Even a recipe of a fraction of a second takes one.
    g.s["bag"]["stone0"] = 2;
    g.op("craft", {{"id", "stone2"}});
    EXPECT_EQ(g.s["jobs"][2]["ready"], T0 + 1);
    g.s["bag"]["stone0"] = 2;
    expect_refused(g, "craft", {{"id", "stone2"}}, "工位已满或配方无效");

    g.pass(300);
    g.op("sync");
    EXPECT_TRUE(g.s["jobs"].empty());
    EXPECT_EQ(g.bag("wood3"), 2);
    EXPECT_EQ(g.bag("stone2"), 1);
    EXPECT_EQ(g.s["counts"]["craft"], 3);
}

// Research and fee are tested before materials: at 9 TC "gear4" is refused for the fee although
// its parts are missing too, and at 10 TC the parts are named.
TEST(Craft, RefusalsComeInTheirOrder) {
    Game g;
    g.s["bag"]["wood0"] = 0;
    g.s["bag"]["stone0"] = 0;
    expect_refused(g, "craft", {{"id", "wood3"}}, "缺少原木段");  // the first short material in recipe order
    g.s["bag"]["wood0"] = 2;
    expect_refused(g, "craft", {{"id", "wood3"}}, "缺少河卵石");
    g.s["rp"] = 4;
    g.s["tc"] = 9;
    expect_refused(g, "craft", {{"id", "gear4"}}, "研究进度或工费不足");
    g.s["tc"] = 10;
    expect_refused(g, "craft", {{"id", "gear4"}}, "缺少旧零件");
}

// The quote is optional; without one the purchase goes through at the current price. The purchase
// raises demand but not today's price, so the last try at 20 fails for lack of money and not for
// the quote.
TEST(Shop, BuysAtTheQuotedPriceAndRecordsDemand) {
    Game g;
    EXPECT_EQ(g.op("shop", {{"id", "stone3"}, {"quote", 20}}), reply(true, "已购入晒背石"));
    EXPECT_EQ(g.s["tc"], 100);
    EXPECT_EQ(g.bag("stone3"), 3);
    EXPECT_EQ(g.s["market"]["stone3"]["demand"], 1);
    EXPECT_EQ(g.op("shop", {{"id", "food"}}), reply(true, "已购入龟粮"));
    EXPECT_EQ(g.s["tc"], 97);

    g.s["tc"] = 19;
    expect_refused(g, "shop", {{"id", "stone3"}, {"quote", 20}}, "龟币不足");
}

TEST(Shop, AChangedPriceIsRefusedButTheQuoteIsBroughtUpToDate) {
    Game g;
    g.s["tc"] = 10000;
    // Six sales in one day lift the price from 100 to 105 on the next, when the demand count
    // starts again at 0.
    for (int i = 0; i < 6; ++i) g.op("shop", {{"id", "gear5"}});
    g.pass(Rules::DAY);
    const auto tc = as_int(g.s["tc"]);
    // This refusal does change the state, since the new day's price is written to the market
    // record, so the reply is compared directly and the money checked by hand.
    EXPECT_EQ(g.op("shop", {{"id", "gear5"}, {"quote", 100}}),
              reply(false, "价格已更新，请确认新价格后再购买"));
    EXPECT_EQ(g.s["tc"], tc);
    EXPECT_EQ(g.s["market"]["gear5"]["price"], 105);
    EXPECT_EQ(g.s["market"]["gear5"]["demand"], 0);
    EXPECT_EQ(g.op("shop", {{"id", "gear5"}, {"quote", 105.0}})["ok"], true);
    EXPECT_EQ(g.s["tc"], tc - 105);
}

// The credit of 2 gathered stones raises the reward from 10 to 20 and is used up by the delivery.
// The reward must be worked out before the credit is cleared, or the player would be paid 10
// against a quote of 20.
TEST(Order, DeliversOncePerDayForTheRewardOfTheOldCredit) {
    Game g;
    g.s["bag"]["stone2"] = 3;
    g.s["harvest"] = {{"stone0", 2}};
    EXPECT_EQ(g.rules.order_price(g.s, "stone2"), 20);
    EXPECT_EQ(g.op("order", {{"id", "stone2"}, {"quote", 20}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 140);
    EXPECT_EQ(g.bag("stone2"), 1);
    EXPECT_EQ(g.s["harvest"]["stone0"], 0);
    EXPECT_EQ(g.s["orders"]["19700-stone2"], true);
    EXPECT_EQ(
        g.last_note(),
        json({{"at", T0}, {"title", "市集交货"}, {"body", "交付两份石板，获得 20 TC。"}, {"icon", "coin"}}));

    // Already delivered today is told before the missing goods, and a stale quote before both.
    expect_refused(g, "order", {{"id", "stone2"}}, "今天这项订单已经交付");
    // With the credit gone the reward is back at 10, so a quote of 20 no longer matches, and that
    // is reported before the delivery already made today.
    expect_refused(g, "order", {{"id", "stone2"}, {"quote", 20}}, "订单奖励已更新，请重新确认");
    g.pass(Rules::DAY);
    expect_refused(g, "order", {{"id", "stone2"}, {"quote", 10}}, "需要两份石板");
    g.s["bag"]["stone2"] = 2;
    EXPECT_EQ(g.op("order", {{"id", "stone2"}, {"quote", 10}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 150);
}

// A missing record means no credit and the plain reward of 10. Clearing the credit must not create
// the key as a side effect.
TEST(Order, WithoutAHarvestRecordNoneIsMade) {
    Game g;
    g.s["bag"]["wood2"] = 2;
    ASSERT_EQ(g.op("order", {{"id", "wood2"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 130);
    EXPECT_FALSE(has(g.s, "harvest"));
}

// Three observations give 6 RP and the reward 2 more, hence 8. The "claimed" entry is what blocks
// a second payment, since the observe count stays at its goal.
TEST(Claim, PaysEachReachedTaskOnce) {
    Game g;
    g.op("observe", {{"id", "N01"}});
    g.op("observe", {{"id", "N03"}});
    expect_refused(g, "claim", {{"id", "observe3"}}, "尚未完成或已经领取");
    g.op("observe", {{"id", "N04"}});
    const auto notes = g.s["journal"].size();
    EXPECT_EQ(g.op("claim", {{"id", "observe3"}}), reply(true, "已领取 20 TC 和 2 RP"));
    EXPECT_EQ(g.s["tc"], 140);
    EXPECT_EQ(g.s["rp"], 8);
    EXPECT_EQ(g.s["claimed"]["observe3"], true);
    EXPECT_EQ(g.s["journal"].size(), notes);
    expect_refused(g, "claim", {{"id", "observe3"}}, "尚未完成或已经领取");
}

// A crypto source that gives the bytes 1, 2, 3, ... in turn.
struct CountingCrypto final : CryptoSource {
    // The counter runs on across calls, so two pictures get different bytes and their ids can be
    // predicted.
    unsigned char next = 1;
    void fill(unsigned char* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = next++;
    }
};

// The uid is 8 random bytes in lower-case hex, 16 digits, so the second picture starts at 09.
// Without a place the region is "龟房".
TEST(Photo, RecordsThePictureNewestFirst) {
    Game g(
        Rules(DataDir(VELMORA_TEST_DIR "/fixture"), seeded_uniform(1), std::make_shared<CountingCrypto>()));
    EXPECT_EQ(g.op("photo", {{"id", "N01"}}), reply(true, "已保存"));
    EXPECT_EQ(
        g.s["photos"],
        json::array({{{"species", "N01"}, {"at", T0}, {"uid", "0102030405060708"}, {"region", "龟房"}}}));
    EXPECT_EQ(g.s["counts"]["photo"], 1);
    EXPECT_EQ(
        g.last_note(),
        json(
            {{"at", T0}, {"title", "影像手记"}, {"body", "为草龟留下了一张观察照片。"}, {"icon", "camera"}}));

    const std::string long_place = "荷塘湿地的一个清晨，雾气还没有散去，一只草龟从水草丛里探出头来看着镜头";
    g.op("photo", {{"id", "R04"}, {"place", long_place}});
    // The cut counts characters, not bytes. These characters take three bytes each in UTF-8, so a
    // cut at 30 bytes would keep only ten of them, and other byte limits could split one and leave
    // invalid text.
    EXPECT_EQ(g.s["photos"][0]["region"], utf8_prefix(long_place, 30));
    EXPECT_EQ(utf8_length(as_text(g.s["photos"][0]["region"])), 30u);
    EXPECT_EQ(g.s["photos"][0]["uid"], "090a0b0c0d0e0f10");
}

// Pictures are taken from T0 + 1 to T0 + 41. The list keeps 40, so the one at T0 + 1 is gone and
// T0 + 2 is last, while the count of photos taken still goes up to 41.
TEST(Photo, TheFortyFirstPushesOutTheOldest) {
    Game g;
    for (int i = 0; i < 41; ++i) {
        g.pass(1);
        g.op("photo", {{"id", "N01"}});
    }
    ASSERT_EQ(g.s["photos"].size(), 40u);
    EXPECT_EQ(g.s["photos"][0]["at"], T0 + 41);
    EXPECT_EQ(g.s["photos"][39]["at"], T0 + 2);
    EXPECT_EQ(g.s["counts"]["photo"], 41);
}

}  // namespace
}  // namespace velmora
