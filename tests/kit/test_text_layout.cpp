// Line breaking and ellipsis: with a fixed-advance measure the expected lines can be written out,
// and with the real Noto face the results must actually fit.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/text.hpp"
#include "kit/text_layout.hpp"

using kit::break_lines;
using kit::ellipsize;
using kit::LineBreakOptions;

namespace {

// Every character 10 px wide except ASCII letters and spaces, 5 px: close to real CJK/Latin ratios.
float fake_measure(std::string_view s) {
    float w = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = kit::utf8::next(s, i);
        w += c < 0x80 ? 5.f : 10.f;
    }
    return w;
}

std::vector<std::string> wrap(std::string_view text, float width, int max_lines = 0) {
    return break_lines(text, LineBreakOptions{width, max_lines}, fake_measure);
}

const kit::Font NOTO_SANS{{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2}, {}};

}  // namespace

TEST(Utf8, CountsAndCutsCodePointsNotBytes) {
    EXPECT_EQ(kit::utf8::count("苔湾 TV"), 5u);
    EXPECT_EQ(kit::utf8::prefix("苔湾 TV", 2), "苔湾");
    EXPECT_EQ(kit::utf8::count("\xff\xfe"), 2u);  // malformed bytes still advance one by one
    EXPECT_EQ(kit::utf8::encode(U'龟'), "龟");
}

TEST(LineBreaking, ChineseBreaksBetweenAnyTwoCharacters) {
    EXPECT_EQ(wrap("一二三四五六七", 30), (std::vector<std::string>{"一二三", "四五六", "七"}));
}

TEST(LineBreaking, NoLineStartsWithClosingPunctuation) {
    // "三，" must stay together: the comma would otherwise open the second line.
    EXPECT_EQ(wrap("一二三，四五", 30), (std::vector<std::string>{"一二", "三，四", "五"}));
    for (std::string_view closing : {"。", "！", "？", "、", "；", "：", "）", "」", "』", "》"}) {
        std::string text = std::string("甲乙丙") + std::string(closing) + "丁戊";
        for (const auto& line : wrap(text, 30)) {
            std::size_t i = 0;
            EXPECT_FALSE(kit::is_closing_punctuation(kit::utf8::next(line, i)))
                << text << " -> line " << line;
        }
    }
}

TEST(LineBreaking, OpeningPunctuationStaysWithWhatFollows) {
    EXPECT_EQ(wrap("一「二三", 20), (std::vector<std::string>{"一", "「二", "三"}));
}

TEST(LineBreaking, LatinWordsStayWholeAndSpacesAtLineEndsGo) {
    EXPECT_EQ(wrap("turtle velmora game", 40), (std::vector<std::string>{"turtle", "velmora", "game"}));
    EXPECT_EQ(wrap("ab cd ef", 25), (std::vector<std::string>{"ab cd", "ef"}));
}

TEST(LineBreaking, AWordWiderThanTheLineIsCut) {
    EXPECT_EQ(wrap("abcdefghij", 20), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

TEST(LineBreaking, MixedChineseAndLatinBreakBetweenScriptsButNotInsideWords) {
    auto lines = wrap("苔湾Turtle龟", 35);
    EXPECT_EQ(lines, (std::vector<std::string>{"苔湾", "Turtle", "龟"}));
    lines = wrap("领养 N01 号龟，好", 50);
    for (const auto& l : lines) EXPECT_LE(fake_measure(l), 50) << l;
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(joined, "领养 N01号龟，好");  // only the space at the break goes
}

TEST(LineBreaking, ExplicitNewlinesAndEmptyLinesAreKept) {
    EXPECT_EQ(wrap("一\n\n二", 100), (std::vector<std::string>{"一", "", "二"}));
    EXPECT_EQ(wrap("", 100), (std::vector<std::string>{""}));
}

TEST(LineBreaking, AChineseParagraphDoesNotEndOnALoneFragment) {
    struct Case {
        std::string_view text;
        float width;
        std::vector<std::string> lines;
    };
    for (const auto& c : {
             // greedy would leave "份。" alone; two characters come down from the line before
             Case{"在线进度随账号保存。照片原图只保存在当前设备，请妥善备份。",
                  270,
                  {"在线进度随账号保存。照片原图只保存在当前设备，请妥", "善备份。"}},
             // "存。" likewise, in each paragraph of its own
             Case{"登录后可同步在线进度。试玩和在线龟房的物资独立保存。\n甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未"
                  "申酉戌亥天存。",
                  240,
                  {"登录后可同步在线进度。试玩和在线龟房的物资独", "立保存。",
                   "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌", "亥天存。"}},
             // three characters on the last line are no fragment
             Case{"一二三四五六七八九十甲乙丙", 100, {"一二三四五六七八九十", "甲乙丙"}},
             // a narrow line has nothing to spare
             Case{"一二三四五六七", 30, {"一二三", "四五六", "七"}},
             // Latin text keeps its own breaks
             Case{"turtle velmora game of the pond ok", 150, {"turtle velmora game of the", "pond ok"}},
         })
        EXPECT_EQ(wrap(c.text, c.width), c.lines) << c.text;
}

TEST(LineBreaking, MendingAFragmentNeverWidensOrAddsALine) {
    // Random paragraphs at many widths: every line within the width, the text unchanged, and no last
    // line of one or two characters where the line before had characters to spare.
    const std::string pool = "龟苔湾水草石木沉晒背洞穴流缸养护记录。，、";
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < pool.size();) {
        std::size_t at = i;
        kit::utf8::next(pool, i);
        chars.push_back(pool.substr(at, i - at));
    }
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = 8 + int(next() % 60);
        for (int k = 0; k < n; ++k) text += chars[next() % (chars.size() - 3)];  // letters
        text += "。";
        const float width = 40.f + float(next() % 30) * 10.f;
        auto lines = wrap(text, width);
        std::string joined;
        for (const auto& l : lines) {
            EXPECT_LE(fake_measure(l), width) << text << " at " << width;
            joined += l;
        }
        EXPECT_EQ(joined, text) << width;
        if (lines.size() >= 2 && kit::utf8::count(lines[lines.size() - 2]) > 6) {
            EXPECT_GE(kit::utf8::count(lines.back()), 4u) << text << " at " << width;
        }
    }
}

TEST(LineBreaking, MaxLinesEndsTheLastKeptLineWithAnEllipsis) {
    auto lines = wrap("一二三四五六七八九", 30, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "一二三");
    EXPECT_EQ(lines[1], "四五…");
}

TEST(Ellipsis, TextThatFitsIsUnchanged) {
    EXPECT_EQ(ellipsize("生态缸", 30, fake_measure), "生态缸");
}

TEST(Ellipsis, KeepsTheLongestBeginningThatFitsWithTheEllipsis) {
    for (auto [width, expect] : {std::pair{40.f, "生态缸…"}, {35.f, "生态…"}, {10.f, "…"}, {5.f, "…"}})
        EXPECT_EQ(ellipsize("生态缸世界", width, fake_measure), expect) << width;
    EXPECT_EQ(ellipsize("ab   cdefgh", 30, fake_measure), "ab…");  // no spaces before the ellipsis
}

TEST(Ellipsis, RealFontResultsFitTheirBox) {
    if (!std::filesystem::exists(NOTO_SANS.face.path)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    kit::Atlas atlas(512, 1);
    kit::TextEngine engine(atlas);
    auto m = engine.measurer(NOTO_SANS, 18);
    const std::string text = "每只龟单独排名，同重并列。榜单每 30 秒更新。";
    for (float width : {60.f, 120.f, 200.f}) {
        std::string cut = ellipsize(text, width, m);
        EXPECT_LE(m(cut), width) << cut;
        EXPECT_TRUE(cut.ends_with("…"));
        for (const auto& line : break_lines(text, {width, 0}, m)) EXPECT_LE(m(line), width) << line;
    }
}

TEST(LineBreaking, TheEnginesCachedLinesAreThoseOfEachWidthAndLineLimit) {
    if (!std::filesystem::exists(NOTO_SANS.face.path)) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    kit::Atlas atlas(512, 1);
    kit::TextEngine engine(atlas);
    auto m = engine.measurer(NOTO_SANS, 18);
    const std::string text = "每只龟单独排名，同重并列。榜单每 30 秒更新。Weights are ranked every day.";
    // Asked twice over, in an order that revisits each width after the others were cached.
    for (int round = 0; round < 2; ++round)
        for (kit::LineBreakOptions o : {kit::LineBreakOptions{120, 0}, {200, 0}, {120, 2}, {0, 0}})
            EXPECT_EQ(engine.lines(NOTO_SANS, 18, text, o), break_lines(text, o, m))
                << o.max_width << " " << o.max_lines;
    EXPECT_NE(engine.lines(NOTO_SANS, 18, text, {120, 0}), engine.lines(NOTO_SANS, 24, text, {120, 0}))
        << "another size is another layout";
}
