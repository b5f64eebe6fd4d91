// Naming a turtle: the check on typed names, a name given at adoption and the rename op.
#include <gtest/gtest.h>

#include <string>

#include "game/rules/turtle_name.hpp"
#include "ops_game.hpp"

namespace velmora {
namespace {

using testing::expect_refused;
using testing::Game;
using testing::reply;

const std::string EMPTY = "请给它起个名字";
const std::string CONTROL = "名字里不能有换行或控制字符";
const std::string LONG = "名字最多 12 个字";
const std::string MALFORMED = "名字里有无法识别的字符";
const std::string NOT_TEXT = "名字要用文字来写";

TEST(TurtleName, RefusesBadNamesWithTheirReason) {
    const std::pair<json, std::string> cases[] = {
        {"", EMPTY},
        {"   ", EMPTY},
        {"\xE3\x80\x80\xC2\xA0\t", EMPTY},             // ideographic, no-break and tab
        {"\xE2\x80\x83", EMPTY},                       // an em space alone
        {"小\n绿", CONTROL},
        {"小\t绿", CONTROL},
        {std::string("小\0绿", 7), CONTROL},
        {"\x7F" "abc", CONTROL},
        {"ab\xC2\x85" "cd", CONTROL},                  // NEL inside the name
        {"abc\xE2\x80\xAE" "def", CONTROL},            // right-to-left override
        {"ab\xE2\x81\xA6" "cd", CONTROL},              // left-to-right isolate
        {"小\xE2\x80\xA8绿", CONTROL},                 // line separator
        {"一二三四五六七八九十一二三", LONG},          // 13 Chinese characters
        {"abcdefghijklm", LONG},
        {"\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2"
         "\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2\xF0\x9F\x90\xA2"
         "\xF0\x9F\x90\xA2", LONG},                    // 13 turtle emoji, four bytes each
        {"\xE9\x9D", MALFORMED},                       // a character cut in half
        {"\xC0\xAF", MALFORMED},                       // overlong '/'
        {"\xED\xA0\x80", MALFORMED},                   // a lone surrogate
        {"\xF4\x90\x80\x80", MALFORMED},               // past U+10FFFF
        {"ab\xFF", MALFORMED},
        {json(12), NOT_TEXT},
        {json::array({"青禾"}), NOT_TEXT},
        {json(nullptr), NOT_TEXT},
    };
    for (const auto& [given, why] : cases) {
        NameCheck c = check_turtle_name(given);
        EXPECT_FALSE(c.ok()) << given.dump(-1, ' ', false, json::error_handler_t::replace);
        EXPECT_EQ(c.refusal, why) << given.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

TEST(TurtleName, AcceptsOneToTwelveCharactersAndTrimsTheEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"龟", "龟"},
        {"  小绿  ", "小绿"},
        {"\xE3\x80\x80小绿\xE3\x80\x80", "小绿"},
        {"\t\n小绿\r\n", "小绿"},                      // breaks at the ends are trimmed, not refused
        {"一二三四五六七八九十一二", "一二三四五六七八九十一二"},
        {"  abcdefghijkl ", "abcdefghijkl"},           // twelve once trimmed
        {"小 绿", "小 绿"},                            // a space inside is part of the name
        {"Shelly Ⅱ", "Shelly Ⅱ"},
        {"\xF0\x9F\x90\xA2", "\xF0\x9F\x90\xA2"},      // one emoji is one character
    };
    for (const auto& [given, kept] : cases) {
        NameCheck c = check_turtle_name(given);
        EXPECT_TRUE(c.ok()) << given << ": " << c.refusal;
        EXPECT_EQ(c.name, kept) << given;
    }
}

TEST(AdoptName, AGivenNameIsTrimmedAndUsedEverywhereTheAdoptionWrites) {
    Game g;
    EXPECT_EQ(g.op("adopt", {{"id", "N01"}, {"name", "  小绿 "}}), reply(true, "小绿已经安家"));
    EXPECT_EQ(g.turtle("N01")["name"], "小绿");
    EXPECT_NE(g.last_note()["body"].get<std::string>().find("小绿"), std::string::npos);
}

TEST(AdoptName, WithoutANameTheSuggestedOneStays) {
    for (const json& args : {json{{"id", "N01"}}, json{{"id", "N01"}, {"name", nullptr}}}) {
        Game g;
        EXPECT_EQ(g.op("adopt", args), reply(true, "青禾已经安家")) << args.dump();
        EXPECT_EQ(g.turtle("N01")["name"], "青禾");
    }
}

TEST(AdoptName, ABadNameRefusesTheAdoptionAndChangesNothing) {
    Game g;
    expect_refused(g, "adopt", {{"id", "N01"}, {"name", " "}}, EMPTY);
    expect_refused(g, "adopt", {{"id", "N01"}, {"name", "abcdefghijklm"}}, LONG);
    EXPECT_FALSE(has(g.s["turtles"], "N01"));
    // The adoption's own conditions come first: an owned species is refused as owned, whatever the name.
    g.adopt("N01");
    expect_refused(g, "adopt", {{"id", "N01"}, {"name", ""}}, "这只龟已拥有，或条目无效");
}

TEST(Rename, RenamesAnOwnedTurtleAndChangesNothingElse) {
    Game g;
    g.adopt("N01");
    g.pass(60);
    json settled = g.s;
    g.rules.apply(settled, "sync", json::object(), g.now);
    EXPECT_EQ(g.op("rename", {{"id", "N01"}, {"name", " 阿绿 "}}), reply(true, "它现在叫阿绿了"));
    EXPECT_EQ(g.turtle("N01")["name"], "阿绿");
    // No journal entry: renaming again and again must not push the turtle's history out of the journal.
    settled["turtles"]["N01"]["name"] = "阿绿";
    EXPECT_EQ(g.s, settled);
}

TEST(Rename, RefusesATurtleNotOwnedAndBadNames) {
    Game g;
    expect_refused(g, "rename", {{"id", "N01"}, {"name", "阿绿"}}, "还没有领养这只龟");
    g.adopt("N01");
    expect_refused(g, "rename", {{"id", "N03"}, {"name", "阿绿"}}, "还没有领养这只龟");
    expect_refused(g, "rename", {{"id", "nope"}, {"name", "阿绿"}}, "还没有领养这只龟");
    expect_refused(g, "rename", {{"id", "N01"}}, NOT_TEXT);
    expect_refused(g, "rename", {{"id", "N01"}, {"name", "阿\n绿"}}, CONTROL);
    expect_refused(g, "rename", {{"id", "N01"}, {"name", "\xE3\x80\x80"}}, EMPTY);
    EXPECT_EQ(g.turtle("N01")["name"], "青禾");
}

TEST(Rename, AnOldSaveWithNamesOfItsOwnRenamesAndSurvivesJsonText) {
    Game g;
    g.adopt("N01");
    // A save written before names could be chosen: read back from text, its turtle renames like any other.
    g.s = json::parse(g.s.dump());
    EXPECT_EQ(g.op("rename", {{"id", "N01"}, {"name", "小青"}})["ok"], true);
    EXPECT_EQ(json::parse(g.s.dump())["turtles"]["N01"]["name"], "小青");
}

}  // namespace
}  // namespace velmora
