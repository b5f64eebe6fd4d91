#include <gtest/gtest.h>

#include "game/text/text_template.hpp"

namespace velmora::text {
namespace {

using Values = std::vector<std::string>;

TEST(TextTemplate, FillsEachDirectiveWithItsValue) {
    struct Case {
        const char* pattern;
        Values values;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"已出售 %s × %d", {"龟粮", "3"}, "已出售 龟粮 × 3"},
             {"饱食度  %d%%", {"80"}, "饱食度  80%"},
             {"%s  ·  %lld 次赞赏  ·  %lld 人收藏", {"小溪", "12", "3"}, "小溪  ·  12 次赞赏  ·  3 人收藏"},
             {"Observed the %2$s: %1$s.", {"three keels", "painted turtle"}, "Observed the painted turtle: three keels."},
             {"%.1f 游戏克", {"12.5"}, "12.5 游戏克"},
             {"请选择 40% 至 200% 的大小", {}, "请选择 40% 至 200% 的大小"},  // "% 至" is no directive
             {"缺少%s", {}, "缺少"},
         })
        EXPECT_EQ(TextTemplate(c.pattern).fill(c.values), c.out) << c.pattern;
}

TEST(TextTemplate, TheRulesFillWithTextsAndWholeNumbers) {
    EXPECT_EQ(fill_in("交付两份%s，获得 %d TC。", std::string("刨光木板"), 36), "交付两份刨光木板，获得 36 TC。");
    EXPECT_EQ(fill_in("已领取 %d TC 和 %d RP", std::int64_t{-5}, 1LL), "已领取 -5 TC 和 1 RP");
}

TEST(TextTemplate, FindsTheValuesAWrittenTextWasFilledWith) {
    struct Case {
        const char* pattern;
        const char* text;
        Values values;  // empty: no match
    };
    for (const Case& c : std::initializer_list<Case>{
             {"已出售 %s × %d", "已出售 龟粮 × 3", {"龟粮", "3"}},
             {"新建生态缸需要 %d TC", "新建生态缸需要 -80 TC", {"-80"}},
             {"%.1f 游戏厘米", "12.5 游戏厘米", {"12.5"}},
             {"%s  +%d", "水草扦插苗  +2", {"水草扦插苗", "2"}},
             {"饱食度  %d%%", "饱食度  75%", {"75"}},
             {"已出售 %s × %d", "已出售 龟粮 × 三", {}},  // a number is digits
             {"已出售 %s × %d", "已出售  × 3", {}},       // a text part is never empty
             {"缺少%s", "缺少", {}},
             {"请先准备%s", "请先准备池塘生态缸了", {"池塘生态缸了"}},
             {"为%s投下了一份龟粮。", "为青禾投下了一份龟粮", {}},  // the full stop is part of it
         }) {
        const auto ways = TextTemplate(c.pattern).match(c.text);
        if (c.values.empty()) {
            EXPECT_TRUE(ways.empty()) << c.text;
        } else {
            ASSERT_EQ(ways.size(), 1u) << c.text;
            EXPECT_EQ(ways[0], c.values) << c.text;
        }
    }
}

TEST(TextTemplate, OffersEverySplitOfAnAmbiguousTextShortestFirst) {
    const auto ways = TextTemplate("记录了%s的%s。").match("记录了红的龟的花纹。");
    ASSERT_EQ(ways.size(), 2u);
    EXPECT_EQ(ways[0], (Values{"红", "龟的花纹"}));
    EXPECT_EQ(ways[1], (Values{"红的龟", "花纹"}));
}

TEST(TextTemplate, SplitsTextOnlyBetweenWholeCharacters) {
    // "龟" and "鳖" share their leading UTF-8 byte; a split inside a character would give bytes that
    // are no text.
    const auto ways = TextTemplate("%s%s").match("龟鳖");
    ASSERT_EQ(ways.size(), 1u);
    EXPECT_EQ(ways[0], (Values{"龟", "鳖"}));
}

TEST(TextTemplate, KnowsItsValuesByPosition) {
    const TextTemplate t("%2$d pieces of %1$s");
    EXPECT_EQ(t.arity(), 2u);
    EXPECT_EQ(t.kind_of(0), TextTemplate::Kind::Text);
    EXPECT_EQ(t.kind_of(1), TextTemplate::Kind::Integer);
    const auto ways = t.match("3 pieces of driftwood");
    ASSERT_EQ(ways.size(), 1u);
    EXPECT_EQ(ways[0], (Values{"driftwood", "3"}));
    EXPECT_TRUE(is_template("%s已经安家"));
    EXPECT_FALSE(is_template("请选择 40% 至 200% 的大小"));
    EXPECT_FALSE(is_template("100%%"));
    EXPECT_FALSE(is_template("%99999999999$s")) << "no overflow, no directive";
    EXPECT_FALSE(is_template("%.99999999999f"));
}

}  // namespace
}  // namespace velmora::text
