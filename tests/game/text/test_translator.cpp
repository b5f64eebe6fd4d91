#include <gtest/gtest.h>

#include "game/text/translator.hpp"
#include "server/texts.hpp"

namespace velmora::text {
namespace {

const Translator& english() {
    static const Translator t = load_translator(Language::English, VELMORA_LOCALE_DIR);
    return t;
}

// Journal entries, replies and captions as saves of earlier versions hold them, written by the rules
// from their templates with the names and numbers of the time, and how an English player reads them.
TEST(Translator, StoredTextsOfOldSavesReadInEnglish) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    for (const Case& c : std::initializer_list<Case>{
             // journal titles and whole bodies
             {"水边投喂", "Feeding by the water"},
             {"离开期间，基础过滤和养护持续运作。", "While you were away, the filter and the basic care kept running."},
             // bodies with names and numbers: the starter's name, species, items, regions, habitats
             {"为青禾投下了一份龟粮。", "Dropped a portion of food for Sprout."},
             {"为小绿投下了一份龟粮。", "Dropped a portion of food for 小绿."},  // the player's own name stays
             {"青禾（中华草龟）住进了龟房。", "Sprout (Chinese Pond Turtle) moved into the turtle room."},
             {"记录了黄喉拟水龟的鲜黄喉部。", "Observed the Asian Yellow Pond Turtle: bright yellow throat."},
             {"在缸中放入了晒背木台。", "Added to the tank: Wooden basking deck."},
             {"新建了溪流生态缸。", "Set up a new stream tank."},
             {"在荷塘湿地整理了水岸。", "Tidied the banks at Lotus Pond Wetland."},
             {"使用 2 份河卵石和 6 TC 完成研究，获得 2 RP。", "Studied River pebbles × 2 for 6 TC and earned 2 RP."},
             {"交付两份刨光木板，获得 36 TC。", "Delivered 2 × Planed boards and earned 36 TC."},
             {"售出一份竹管，收入 12345 TC（成交费 1 TC）。", "Sold 1 × Bamboo pipe for 12,345 TC (market fee 1 TC)."},
             {"晒背木台已放入背包。", "Finished and in your bag: Wooden basking deck."},
             {"斑鳖专属养护资格已解锁。", "Dedicated care for the Yangtze Giant Softshell Turtle is now unlocked."},
             {"为金头闭壳龟留下了一张观察照片。", "Took an observation photo of the Golden-headed Box Turtle."},
             // replies
             {"已领取 8 TC 和 1 RP", "Claimed 8 TC and 1 RP"},
             {"新建生态缸需要 80 TC", "A new tank costs 80 TC"},
             {"水草  +2", "Waterweed  +2"},
             {"请先准备河口半咸水缸", "Prepare a brackish estuary tank first"},
             {"赤豆已经安家", "Bean has settled in"},
             // photo places
             {"荷塘湿地 · 浅水区", "Lotus Pond Wetland · the shallows"},
             // what no catalog knows stays as it was
             {"一段没有模板的话", "一段没有模板的话"},
         })
        EXPECT_EQ(english().text(c.stored), c.shown) << c.stored;
}

TEST(Translator, ServerRefusalsReadInEnglish) {
    EXPECT_EQ(english().text(server::text::LISTING_GONE), "That listing has already been sold or withdrawn");
    EXPECT_EQ(english().text(server::text::NO_TC), "Not enough TC");
    EXPECT_EQ(english().text(server::text::THROTTLED), "Too many attempts. Please try again in 10 minutes");
    // and what it says on success, with the item's name
    EXPECT_EQ(english().text(fill_in(server::text::BOUGHT, "竹管")), "Bought: Bamboo pipe");
    EXPECT_EQ(english().text(fill_in(server::text::LISTED, "沉木根")), "Listed: 1 × Sunken root");
}

TEST(Translator, ChineseShowsEveryTextAsWritten) {
    const Translator chinese;
    for (const char* s : {"为青禾投下了一份龟粮。", "龟币不足", "已领取 12345 TC 和 1 RP"}) {
        EXPECT_EQ(chinese.text(s), s);
        EXPECT_EQ(chinese.tr(s), s);
    }
    EXPECT_EQ(chinese.format("已观察  %d / %d", 12345, 20), "已观察  12345 / 20");
}

TEST(Translator, ScreensFillTheLanguagesTemplate) {
    EXPECT_EQ(english().tr("背包"), "Bag");
    EXPECT_EQ(english().tr("已观察  %d / %d"), "Observed  %d / %d");
    EXPECT_EQ(english().format("已观察  %d / %d", 3, 20), "Observed  3 / 20");
    EXPECT_EQ(english().format("%s季   ·   第 %lld 天", std::string("春"), 12000LL), "Spring   ·   Day 12,000");
    EXPECT_EQ(english().format("还没有这句", 1), "还没有这句") << "an unknown template stays Chinese";
    EXPECT_EQ(english().format("%.1f 游戏克", 23456.04), "23,456.0 game g");
    EXPECT_EQ(english().format("%.1f 游戏厘米", 12.25), "12.2 game cm") << "rounded as printf rounds";
    EXPECT_EQ(Translator().format("%.1f 游戏厘米", 12.25), "12.2 游戏厘米");
}

TEST(Translator, AnAmbiguousTextIsSplitWhereItsPartsAreKnown) {
    Catalog c;
    c.add("记录了%s的%s。", "Observed the %1$s: %2$s.");
    c.add("红的龟", "red turtle");
    c.add("花纹", "markings");
    const Translator t(Language::English, {c});
    EXPECT_EQ(t.text("记录了红的龟的花纹。"), "Observed the red turtle: markings.");
}

TEST(Translator, TheMostSpecificTemplateWins) {
    Catalog c;
    c.add("%s  +%d", "%s  +%d");
    c.add("已领取 %d TC 和 %d RP", "Claimed %d TC and %d RP");
    c.add("%s", "[%s]");
    const Translator t(Language::English, {c});
    EXPECT_EQ(t.text("已领取 8 TC 和 1 RP"), "Claimed 8 TC and 1 RP");
    EXPECT_EQ(t.text("水草  +2"), "水草  +2");
    EXPECT_EQ(t.text("别的"), "[别的]");
}

}  // namespace
}  // namespace velmora::text
