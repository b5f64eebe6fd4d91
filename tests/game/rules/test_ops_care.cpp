// The frame of apply and the ops of adoption, care and tanks.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "ops_game.hpp"

namespace velmora {
namespace {

using testing::expect_refused;
using testing::Game;
using testing::reply;
using testing::T0;

// A uniform source that always gives one value and remembers the range it was asked for.
struct FixedUniform final : UniformSource {
    // The range starts as 0 to 0, which no test here expects, so the checks on lo and hi also fail
    // if the source was never asked.
    std::int64_t value, lo = 0, hi = 0;
    explicit FixedUniform(std::int64_t v) : value(v) {}
    // The value is returned without a look at the range, so a test has to pick one that lies
    // inside what the caller asks for.
    std::int64_t uniform(std::int64_t l, std::int64_t h) override {
        lo = l;
        hi = h;
        return value;
    }
};

// Settlement comes before the op's name is looked at, so even a refused name brings "last" up to
// the current time.
TEST(ApplyFrame, UnknownOpsStillSettleTheState) {
    Game g;
    g.pass(3600);
    // "Feed" and "sync " differ from real ops by a capital and a trailing space: names must match
    // exactly, with no folding or trimming.
    for (const char* op : {"bogus", "", "Feed", "sync "}) {
        EXPECT_EQ(g.op(op), reply(false, "无法识别的操作")) << op;
        EXPECT_EQ(g.s["last"], g.now);
    }
}

// An op runs at the later of the clock and "last". If "last" could move back, the hour between
// would be settled a second time once the clock caught up.
TEST(ApplyFrame, AnEarlierTimeRunsAtTheLastSettlement) {
    Game g;
    g.adopt("N01");
    g.pass(600);
    EXPECT_EQ(g.op("sync"), reply(true, ""));
    // The device clock went back an hour: the feeding is stamped with the settlement, not the clock.
    g.now -= 3600;
    // The clock now reads T0 - 3000, yet feeding works as at T0 + 600. A new turtle has a
    // last_feed of 0, so the wait between feedings does not hold it back.
    EXPECT_EQ(g.op("feed")["ok"], true);
    EXPECT_EQ(g.s["last"], T0 + 600);
    EXPECT_EQ(g.turtle("N01")["last_feed"], T0 + 600);
    EXPECT_EQ(g.last_note()["at"], T0 + 600);
}

TEST(ApplyFrame, SyncFinishesDueJobs) {
    Game g;
    // This recipe takes 100 seconds, cut to 90 in spring, so 89 seconds is one short and the 90th
    // finishes it: a job is due when its ready time equals the current time.
    ASSERT_EQ(g.op("craft", {{"id", "plant3"}})["ok"], true);
    g.pass(89);
    g.op("sync");
    EXPECT_EQ(g.bag("plant3"), 2);
    g.pass(1);
    EXPECT_EQ(g.op("sync"), reply(true, ""));
    EXPECT_EQ(g.bag("plant3"), 3);
    EXPECT_EQ(g.last_note()["title"], "工坊完工");
}

TEST(ApplyFrame, RefusalsInANewStateChangeNothingButTheSettlement) {
    struct Case {
        const char* op;
        json a;
        const char* message;
    };
    // In a new state there is a pond tank with fresh water and no turtle, so ops that need a
    // selected turtle, a finished intro or salt water all stop here. An id that is a number, as in
    // the last row, is refused like an unknown species and must not throw.
    const Case cases[] = {
        {"feed", json::object(), "先在右侧选择一只龟"},
        {"select", {{"id", "N01"}}, "还没有领养这只龟"},
        {"observe", {{"id", "X9"}}, "请先选中观察对象"},
        {"observe", json::object(), "请先选中观察对象"},
        {"winter", {{"id", ""}}, "此个体使用稳定水温方案"},
        {"water", {{"id", "pump"}}, "无效的设备设置"},
        {"water", {{"id", "salt"}}, "此缸使用淡水环境"},
        {"tank", {{"id", "lagoon"}}, "无效的生态缸"},
        {"welcome", json::object(), "请先完成初遇指引，礼包只能领取一次"},
        {"voucher", json::object(), "完成初遇旅程后可领取一次"},
        {"adopt", {{"id", "R02"}}, "请先选择一位初始伙伴"},
        {"adopt", {{"id", 3}}, "这只龟已拥有，或条目无效"},
    };
    // Every case gets its own game, so no row depends on what an earlier one left behind. The 5000
    // seconds give the settlement something to do before the refusal.
    for (const auto& c : cases) {
        Game g;
        g.pass(5000);
        expect_refused(g, c.op, c.a, c.message);
    }
}

// Times in a save can be anything; the ops saturate at the ends of the range instead of overflowing.
TEST(ApplyFrame, SavedTimesAtTheEndsOfTheRangeSaturate) {
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    {
        Game g;
        g.s = g.rules.fresh(MIN);
        g.now = MIN;
        g.adopt("N01");
        // Birth is set two days before adoption. That subtraction would run below the range here,
        // so it stops at MIN.
        EXPECT_EQ(g.turtle("N01")["birth"], MIN);
    }
    {
        Game g;
        g.adopt("N01");
        // The wait is measured as now minus last_feed. T0 is positive, so T0 - MIN does not fit in
        // 64 bits; a wrapped result would be negative and look like a feeding that has just
        // happened.
        g.turtle("N01")["last_feed"] = MIN;  // long ago, not in the future
        EXPECT_EQ(g.op("feed")["ok"], true);
    }
    {
        // A bucket last used at the start of the range is full again; a damaged count of uses left
        // far below zero refills by all those seconds' worth and is still empty.
        Game g;
        // The elapsed time saturates and the refill stops at the cap of 4. This gather takes one,
        // leaving 3, and restarts the clock at T0.
        g.s["resources"]["gather0"] = {{"left", 0}, {"time", MIN}};
        EXPECT_EQ(g.op("gather")["ok"], true);
        EXPECT_EQ(g.s["resources"]["gather0"], json({{"left", 3}, {"time", T0}}));
        // At one use per hour even MAX seconds give back about 2.6e15 uses, far too few to lift a
        // count of about -9.2e18 above zero.
        g.s["resources"]["gather0"] = {{"left", MIN}, {"time", MIN}};
        expect_refused(g, "gather", json::object(), "这处资源正在自然恢复");
    }
    {
        Game g;
        // With "last" at MAX the op runs at MAX, and the 300 seconds of the recipe can no longer
        // be added. The ready time stays at MAX instead of wrapping into the past, where the job
        // would be done at once.
        g.s["last"] = MAX;
        ASSERT_EQ(g.op("craft", {{"id", "wood3"}})["ok"], true);
        EXPECT_EQ(g.s["jobs"], json::array({{{"item", "wood3"}, {"ready", MAX}}}));
    }
}

// The step goes 0, 1, 2, 3 by adopt, feed and welcome. Welcome works at step 2 alone: it is
// refused at 1, before the feeding, and at 3, after the gift, which is what keeps the gift from
// being taken twice.
TEST(Intro, AdoptFeedAndWelcomeAdvanceItOneStepEach) {
    Game g;
    // A fresh state has no "intro" key, so a test that wants the guide has to put it in.
    g.s["intro"] = 0;
    g.adopt("N01");
    EXPECT_EQ(g.s["intro"], 1);
    expect_refused(g, "welcome", json::object(), "请先完成初遇指引，礼包只能领取一次");
    ASSERT_EQ(g.op("feed")["ok"], true);
    EXPECT_EQ(g.s["intro"], 2);

    // Read after the feeding, which has already taken one portion, so the 6 added by the gift can
    // be checked on their own.
    const auto food = g.bag("food");
    EXPECT_EQ(g.op("welcome"), reply(true, "礼包已收好，去拍下第一张照片吧"));
    EXPECT_EQ(g.s["intro"], 3);
    EXPECT_EQ(g.bag("food"), food + 6);
    EXPECT_EQ(g.s["rp"], 4);
    EXPECT_EQ(g.last_note()["title"], "水岸初遇");
    EXPECT_EQ(g.last_note()["body"], "领取了 6 份龟粮和 4 RP，开启初遇旅程。");
    EXPECT_EQ(g.last_note()["icon"], "leaf");
    expect_refused(g, "welcome", json::object(), "请先完成初遇指引，礼包只能领取一次");
}

// Adopt and feed may advance an existing step but must not create one. A default of 0 written here
// would start the guide in a game that has none.
TEST(Intro, AStateWithoutTheStepNeverMovesIt) {
    Game g;
    g.adopt("N01");
    g.op("feed");
    EXPECT_FALSE(has(g.s, "intro"));
}

// All three conditions are needed: step 3 alone is refused, step 3 with a photo is refused, and
// the gather completes the set. The photographed species need not be owned.
TEST(Voucher, NeedsTheFinishedIntroAPhotoAndAGatherAndIsClaimedOnce) {
    Game g;
    g.s["intro"] = 3.0;  // as read back from JSON text
    expect_refused(g, "voucher", json::object(), "完成初遇旅程后可领取一次");
    g.op("photo", {{"id", "N01"}});
    expect_refused(g, "voucher", json::object(), "完成初遇旅程后可领取一次");
    g.op("gather");
    EXPECT_EQ(g.op("voucher"), reply(true, "下次新建生态缸会自动抵扣，最低付 1 TC"));
    EXPECT_EQ(g.s["voucher"], 10);
    EXPECT_EQ(g.last_note()["body"], "拍照与采集都已完成，获得一张绑定扩缸券。");
    EXPECT_EQ(g.last_note()["icon"], "home");
    expect_refused(g, "voucher", json::object(), "完成初遇旅程后可领取一次");

    // A voucher of 10 on a tank of 8 still costs 1 TC, and is spent by the build.
    const auto tc = as_int(g.s["tc"]);
    // The price is 8 - 10, raised to the minimum of 1, and the quote has to name that discounted
    // price, not the plain 8. The 2 TC left over on the voucher are lost, since it drops to 0.
    ASSERT_EQ(g.op("tank", {{"id", "mud"}, {"quote", 1}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], tc - 1);
    EXPECT_EQ(g.s["voucher"], 0);
    EXPECT_EQ(g.s["voucher_used"], true);
    // A spent voucher cannot be claimed again: the key is still there.
    expect_refused(g, "voucher", json::object(), "完成初遇旅程后可领取一次");
}

// The checks run in the order valid and not owned, research, project, kind of tank, free place.
// N01 is adopted first because with no turtle the starter rule would answer for the later rows.
TEST(Adopt, RefusalsComeInTheirOrder) {
    Game g;
    g.adopt("N01");
    g.s["rp"] = 0;
    struct Case {
        const char* id;
        std::int64_t rp;
        const char* message;
    };
    // A threshold is met by reaching it: R04 is stopped by research at 9 RP and gets through to
    // the tank check at 10. SR01 at 20 RP lacks its tank as well, but hears about the project
    // first.
    const Case cases[] = {
        {"X9", 99, "这只龟已拥有，或条目无效"},
        {"N01", 99, "这只龟已拥有，或条目无效"},
        {"R04", 9, "研究进度尚未达到领养条件"},
        {"SR01", 0, "研究进度尚未达到领养条件"},  // RP is tested before the project
        {"SR01", 20, "请先完成专属保育项目"},
        {"R04", 10, "请先准备深水缸"},
        {"R02", 6, "请先准备河口缸"},
        {"N03", 0, "这个栖息位已有伙伴，请准备另一个生态缸"},
    };
    // One game serves all rows because a refused adoption leaves the state as it was; the RP is
    // overwritten before each try.
    for (const auto& c : cases) {
        g.s["rp"] = c.rp;
        expect_refused(g, "adopt", {{"id", c.id}}, c.message);
    }
}

// Research and tank are both in place for R02, so the starter rule is the one thing left that can
// refuse it.
TEST(Adopt, TheFirstTurtleMustBeAStarterWhateverTheResearch) {
    Game g;
    g.s["rp"] = 50;
    g.op("tank", {{"id", "estuary"}});
    expect_refused(g, "adopt", {{"id", "R02"}}, "请先选择一位初始伙伴");
}

TEST(Adopt, WritesTheWholeTurtleRecord) {
    // The value is the top of the range that adopt asks for, which shows that the upper end is
    // itself a possible seed.
    auto fixed = std::make_shared<FixedUniform>(2147483646);
    Game g(Rules(DataDir(VELMORA_TEST_DIR "/fixture"), fixed, seeded_crypto(1)));
    g.pass(100);
    EXPECT_EQ(g.op("adopt", {{"id", "N01"}}), reply(true, "青禾已经安家"));
    EXPECT_EQ(fixed->lo, 1);
    EXPECT_EQ(fixed->hi, 2147483646);

    const json& t = g.turtle("N01");
    const std::int64_t now = T0 + 100, seed = 2147483646;
    // The turtle arrives two days old, so its size is what growth gives for that age. The expected
    // size comes from the same rules, so this test fixes the age and not the growth figures.
    const json size = g.rules.growth_at("N01", now - 2 * Rules::DAY, now);
    // The traits derive from the seed alone. For 2147483646 the remainders by 53, 31 and 57 are
    // 19, 0 and 39, giving bold 0.44, hunger_drive 0.65 and explore 0.69. Whole objects are
    // compared, so an added or missing key fails too.
    const json expected = {{"uuid", std::to_string(now) + "-2147483646"},
                           {"species", "N01"},
                           {"name", "青禾"},
                           {"seed", seed},
                           {"birth", now - 2 * Rules::DAY},
                           {"adopted", now},
                           {"sex", "暂未确定"},
                           {"bold", 0.25 + static_cast<double>(seed % 53) / 100},
                           {"hunger_drive", 0.65 + static_cast<double>(seed % 31) / 100},
                           {"explore", 0.3 + static_cast<double>(seed % 57) / 100},
                           {"satiety", 64},
                           {"habitat", "pond"},
                           {"slot", "pond"},
                           {"history", json::array()},
                           {"last_feed", 0},
                           {"length", size["length"]},
                           {"weight", size["weight"]}};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(g.s["active"], "N01");
    EXPECT_EQ(g.s["seen"]["N01"], true);
    EXPECT_EQ(
        g.last_note(),
        json({{"at", now}, {"title", "初次相遇"}, {"body", "青禾（草龟）住进了龟房。"}, {"icon", "turtle"}}));
}

TEST(Adopt, StartersHaveTheirOwnNamesAndOthersTheirSpeciesName) {
    Game g;
    g.adopt("N03");
    EXPECT_EQ(g.turtle("N03")["name"], "赤豆");
    // N03 has taken the pond and a tank holds one turtle, so N04 needs a tank of its own kind
    // before it can move in.
    g.op("tank", {{"id", "mud"}});
    g.adopt("N04");
    EXPECT_EQ(g.turtle("N04")["name"], "墨团");
    g.s["rp"] = 6;
    g.op("tank", {{"id", "estuary"}});
    EXPECT_EQ(g.op("adopt", {{"id", "R02"}}), reply(true, "钻纹龟已经安家"));
    EXPECT_EQ(g.turtle("R02")["slot"], "estuary");
    EXPECT_EQ(g.last_note()["body"], "钻纹龟（钻纹龟）住进了龟房。");
}

// Occupancy falls back to the habitat when "slot" is missing. Without that the pond would look
// empty and a second turtle could be put into it.
TEST(Adopt, ATurtleWithoutSlotStillOccupiesItsHabitat) {
    Game g;
    g.adopt("N01");
    g.turtle("N01").erase("slot");
    g.op("tank", {{"id", "mud"}});
    g.op("tank", {{"id", "pond"}});
    expect_refused(g, "adopt", {{"id", "N03"}}, "这个栖息位已有伙伴，请准备另一个生态缸");
}

// Slot and habitat have to change together: the slot names one tank, such as "pond~2", and the
// habitat its kind, "pond".
TEST(Select, SwitchesToTheTurtlesTank) {
    Game g;
    g.adopt("N01");
    g.op("tank", {{"id", "pond"}, {"extra", true}});
    g.adopt("N03");
    ASSERT_EQ(g.s["slot"], "pond~2");
    EXPECT_EQ(g.op("select", {{"id", "N01"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["active"], "N01");
    EXPECT_EQ(g.s["slot"], "pond");
    EXPECT_EQ(g.s["habitat"], "pond");
    expect_refused(g, "select", {{"id", "N04"}}, "还没有领养这只龟");

    // A record from before slots existed names only its habitat, which is then its slot.
    g.turtle("N03").erase("slot");
    g.op("select", {{"id", "N03"}});
    EXPECT_EQ(g.s["slot"], "pond");
}

// No time passes between adopting and feeding, so hunger and settling add nothing and the steps
// are exact: satiety 64 + 16 = 80, food 8 - 1 = 7, waste + 0.1.
TEST(Feed, RaisesSatietyDirtiesTheWaterAndWritesANote) {
    Game g;
    g.adopt("N01");
    const double waste = as_real(g.env()["waste"]);
    EXPECT_EQ(g.op("feed"), reply(true, "已投下龟粮"));
    EXPECT_EQ(g.bag("food"), 7);
    EXPECT_DOUBLE_EQ(as_real(g.turtle("N01")["satiety"]), 80.0);
    EXPECT_EQ(g.turtle("N01")["last_feed"], T0);
    EXPECT_DOUBLE_EQ(as_real(g.env()["waste"]), waste + 0.1);
    EXPECT_EQ(
        g.last_note(),
        json({{"at", T0}, {"title", "水边投喂"}, {"body", "为青禾投下了一份龟粮。"}, {"icon", "feed"}}));
}

// The wait and the full stomach share one message, so the test has to rule out one of them each
// time to show the other.
TEST(Feed, WaitsFifteenSecondsAndStopsAtNinetyFour) {
    Game g;
    g.adopt("N01");
    g.op("feed");
    g.pass(14);
    expect_refused(g, "feed", json::object(), "它已经吃饱了，稍后再来");
    g.pass(1);
    ASSERT_EQ(g.op("feed")["ok"], true);  // 80 + 16, less a few seconds of hunger
    // A minute is well past the 15 second wait, so this refusal comes from the satiety, still
    // above 94.
    g.pass(60);
    expect_refused(g, "feed", json::object(), "它已经吃饱了，稍后再来");

    // Just under the limit, feeding is still allowed. The 16 points would lead to nearly 110, so
    // satiety is cut off at 100.
    g.turtle("N01")["satiety"] = 93.9;
    g.pass(60);
    ASSERT_EQ(g.op("feed")["ok"], true);
    EXPECT_DOUBLE_EQ(as_real(g.turtle("N01")["satiety"]), 100.0);
}

// An empty bag does not block feeding, so a player with no food can still keep a turtle fed. The
// count must stay at 0 and not go to -1.
TEST(Feed, WithoutFoodTheFeedingIsFree) {
    Game g;
    g.adopt("N01");
    g.s["bag"]["food"] = 0;
    ASSERT_EQ(g.op("feed"), reply(true, "已投下龟粮"));
    EXPECT_EQ(g.bag("food"), 0);
    EXPECT_DOUBLE_EQ(as_real(g.turtle("N01")["satiety"]), 80.0);
    // The water cannot get dirtier than 1.
    g.env()["waste"] = 0.95;
    g.pass(30);
    g.op("feed");
    EXPECT_DOUBLE_EQ(as_real(g.env()["waste"]), 1.0);
}

// The record is keyed by species and day number, here "N01-19700". T0 is the first second of day
// 19700, so DAY - 1 seconds later is still the same day and one more second opens the next. Owning
// the species is not required.
TEST(Observe, OncePerSpeciesAndDay) {
    Game g;
    EXPECT_EQ(g.op("observe", {{"id", "N01"}}), reply(true, "观察已记入手账  ·  +2 RP"));
    EXPECT_EQ(g.s["rp"], 2);
    EXPECT_EQ(g.s["counts"]["observe"], 1);
    EXPECT_EQ(g.s["seen"]["N01"], true);
    EXPECT_EQ(g.s["study"]["N01-19700"], true);
    EXPECT_EQ(g.last_note(), json({{"at", T0},
                                   {"title", "物种观察"},
                                   {"body", "记录了草龟的头侧有黄绿色条纹。"},
                                   {"icon", "eye"}}));

    g.pass(Rules::DAY - 1);
    expect_refused(g, "observe", {{"id", "N01"}}, "今天已记录过这只龟");
    EXPECT_EQ(g.op("observe", {{"id", "R04"}})["ok"], true);  // another species the same day
    g.pass(1);
    EXPECT_EQ(g.op("observe", {{"id", "N01"}})["ok"], true);
    EXPECT_EQ(g.s["rp"], 6);
}

// The waste comes out at exactly 0.1 although it settled for 500 seconds first, so care does not
// take off a fixed amount from what it finds.
TEST(Care, CleansTheWaterOfEvenAnEmptyTank) {
    Game g;
    g.env()["waste"] = 0.8;
    g.pass(500);
    EXPECT_EQ(g.op("care"), reply(true, "养护完成，水质优良"));
    EXPECT_DOUBLE_EQ(as_real(g.env()["waste"]), 0.1);
    EXPECT_EQ(g.env()["maintained"], T0 + 500);
    EXPECT_EQ(g.last_note(), json({{"at", T0 + 500},
                                   {"title", "日常养护"},
                                   {"body", "清理了残饵，并检查了过滤设备。"},
                                   {"icon", "drop"}}));
}

// The lamp starts on, so the first flip turns it off and the second turns it on again.
TEST(Light, FlipsTheLampWithoutANote) {
    Game g;
    EXPECT_EQ(g.op("light", {{"id", ""}}), reply(true, "已保存"));
    EXPECT_EQ(g.env()["light"], false);
    g.op("light");
    EXPECT_EQ(g.env()["light"], true);
    EXPECT_TRUE(g.s["journal"].empty());
}

// Seasons last 7 days and T0 lies in spring, so autumn begins on day 14, winter on day 21 and
// spring again on day 28. The turtle is tested before the season: N04 is told about its species
// although it is not winter either.
TEST(Winter, OnlyForTurtlesThatMayRestAndOnlyInWinter) {
    Game g;
    g.op("tank", {{"id", "mud"}});
    g.adopt("N04");  // may not brumate
    expect_refused(g, "winter", json::object(), "此个体使用稳定水温方案");
    g.op("tank", {{"id", "pond"}});
    g.adopt("N01");
    expect_refused(g, "winter", json::object(), "越冬方案会在冬季开放");
    g.pass(14 * Rules::DAY);  // autumn
    expect_refused(g, "winter", json::object(), "越冬方案会在冬季开放");

    g.pass(7 * Rules::DAY);
    EXPECT_EQ(g.op("winter"), reply(true, "已保存"));
    EXPECT_EQ(g.env()["winter"], "平稳越冬");
    // The rules must report the same plan that the op stored in the tank's environment.
    EXPECT_EQ(g.rules.winter_plan(g.s), "平稳越冬");
    EXPECT_EQ(g.op("winter"), reply(true, "已保存"));
    EXPECT_EQ(g.env()["winter"], "自然光照");
    g.pass(7 * Rules::DAY);  // spring again
    expect_refused(g, "winter", json::object(), "越冬方案会在冬季开放");
}

// The first value is what the tank starts with; each later one is the result of one more op.
TEST(Water, EachDeviceCyclesThroughItsSettings) {
    struct Case {
        const char* habitat;
        const char* id;
        const char* key;
        std::vector<json> values;
    };
    // Starting values need not lie on the cycle: level begins at 0.63 and then goes 0.86, 0.46,
    // 0.66 and round again, never back to 0.63. A heater that was never set reads null and counts
    // as off, so the first op turns it on.
    const Case cases[] = {
        {"pond", "level", "level", {0.63, 0.86, 0.46, 0.66, 0.86}},
        {"pond", "flow", "flow", {0.32, 0.72, 0.25, 0.72}},
        {"pond", "heater", "heater", {nullptr, true, false, true}},
        {"estuary", "salt", "salinity", {0.48, 0.74, 0.48}},
    };
    for (const auto& c : cases) {
        Game g;
        g.op("tank", {{"id", c.habitat}});  // builds or enters the tank, and so makes its water
        EXPECT_EQ(get(g.env(), c.key), c.values[0]) << c.id;
        for (std::size_t i = 1; i < c.values.size(); ++i) {
            // Moving the clock gives every step its own time, so a note left over from the step
            // before cannot pass for the new one.
            g.pass(10);
            EXPECT_EQ(g.op("water", {{"id", c.id}}), reply(true, "已保存")) << c.id;
            EXPECT_EQ(g.env()[c.key], c.values[i]) << c.id << " step " << i;
            EXPECT_EQ(g.last_note(), json({{"at", g.now},
                                           {"title", "水环境调整"},
                                           {"body", "调整了生态缸的水环境设备。"},
                                           {"icon", "wave"}}));
        }
    }
}

// A new tank costs 8 TC, so 120 becomes 112. It starts empty, and entering it clears "active",
// because the selected turtle is the one living in the current tank.
TEST(Tank, BuildsTheFirstTankOfAKindAndSwitchesToIt) {
    Game g;
    g.adopt("N01");
    EXPECT_EQ(g.op("tank", {{"id", "deep"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 112);
    EXPECT_EQ(g.s["tanks"]["deep"], json::array());
    EXPECT_EQ(g.s["slot"], "deep");
    EXPECT_EQ(g.s["habitat"], "deep");
    EXPECT_EQ(g.s["active"], "");
    EXPECT_EQ(g.last_note(),
              json({{"at", T0}, {"title", "扩建龟房"}, {"body", "新建了深水缸。"}, {"icon", "home"}}));
    const json& deep = g.s["environments"]["deep"];
    EXPECT_EQ(deep["level"], 0.82);
    EXPECT_EQ(deep["salinity"], 0.02);
    EXPECT_EQ(deep["flow"], 0.65);

    // Going back costs nothing and wakes the turtle living there.
    const auto notes = g.s["journal"].size();
    EXPECT_EQ(g.op("tank", {{"id", "pond"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 112);
    EXPECT_EQ(g.s["active"], "N01");
    EXPECT_EQ(g.s["journal"].size(), notes);
}

// The suffix is the number of tanks after the build, not the number of that kind: pond and mud
// exist, so the second pond is "pond~3". An extra estuary gets "estuary~4" even though no plain
// "estuary" was built.
TEST(Tank, FurtherTanksOfAKindAreNumberedByTheTankCount) {
    Game g;
    g.op("tank", {{"id", "mud"}});
    ASSERT_EQ(g.op("tank", {{"id", "pond"}, {"extra", true}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["slot"], "pond~3");
    EXPECT_EQ(g.s["habitat"], "pond");
    g.op("tank", {{"id", "estuary"}, {"extra", true}});
    EXPECT_EQ(g.s["slot"], "estuary~4");
    EXPECT_EQ(g.s["environments"]["estuary~4"]["salinity"], 0.48);

    g.op("tank", {{"id", "mud"}});
    // Naming a slot enters that tank at no cost, so the total paid stays at the three builds.
    EXPECT_EQ(g.op("tank", {{"id", "pond"}, {"slot", "pond~3"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["slot"], "pond~3");
    EXPECT_EQ(g.s["tc"], 120 - 3 * 8);
    // Only the boolean true asks for a further tank.
    g.op("tank", {{"id", "pond"}, {"extra", 1}});
    EXPECT_EQ(g.s["slot"], "pond");
}

TEST(Tank, RefusalsComeInTheirOrder) {
    Game g;
    g.op("tank", {{"id", "pond"}, {"extra", true}});  // pond~2
    struct Case {
        json a;
        const char* message;
    };
    // The kind is tested first, then the slot, which must both exist and be of the kind named:
    // "pond~2" is there but is not a mud tank. A quote must be a number equal to the price, so the
    // text "8" does not count.
    const Case cases[] = {
        {{{"id", "lagoon"}, {"slot", "pond"}}, "无效的生态缸"},
        {{{"id", "pond"}, {"slot", "pond~9"}}, "生态缸不存在"},
        {{{"id", "mud"}, {"slot", "pond~2"}}, "生态缸不存在"},
        {{{"id", "pond"}, {"slot", "mud"}}, "生态缸不存在"},
        {{{"id", "mud"}, {"quote", 7}}, "建缸费用已更新，请重新确认"},
        {{{"id", "mud"}, {"quote", "8"}}, "建缸费用已更新，请重新确认"},
        {{{"id", "pond"}, {"extra", true}, {"quote", 9}}, "建缸费用已更新，请重新确认"},
    };
    for (const auto& c : cases) expect_refused(g, "tank", c.a, c.message);

    // The quote is right this time, so the money is what stops the build. Exactly 8 TC is enough,
    // and 8.0 is the same quote as 8.
    g.s["tc"] = 7;
    expect_refused(g, "tank", {{"id", "mud"}, {"quote", 8}}, "新建生态缸需要 8 TC");
    g.s["tc"] = 8;
    EXPECT_EQ(g.op("tank", {{"id", "mud"}, {"quote", 8.0}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tc"], 0);
}

TEST(Tank, ThirtyTwoTanksStopFurtherTanksButNotTheFirstOfAKind) {
    Game g;
    // Filling up from 1 tank to 32 takes 31 builds at 8 TC, 248 in all, which the starting 120
    // would not cover.
    g.s["tc"] = 1000;
    while (g.s["tanks"].size() < 32) ASSERT_EQ(g.op("tank", {{"id", "pond"}, {"extra", true}})["ok"], true);
    expect_refused(g, "tank", {{"id", "pond"}, {"extra", true}}, "已经达到龟房容量");
    // The limit is tested for extra tanks only. Otherwise a full house could never gain a missing
    // kind, and the species that need it could not be adopted.
    EXPECT_EQ(g.op("tank", {{"id", "ravine"}}), reply(true, "已保存"));
    EXPECT_EQ(g.s["tanks"].size(), 33u);
}

}  // namespace
}  // namespace velmora
