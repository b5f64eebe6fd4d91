#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "game/rules/decor_roles.hpp"
#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"

using velmora::json;
using velmora::Rules;
namespace fs = std::filesystem;

namespace {

const std::string FIXTURE = VELMORA_SOURCE_DIR "/tests/game/rules/fixture";
constexpr std::int64_t T0 = 1'700'000'000;
constexpr std::int64_t DAY = Rules::DAY;

struct Outcome {
    int code;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the built program with `args`, feeding `input` on standard input.
Outcome cli(const std::vector<std::string>& args, const std::string& input = "") {
    static int serial = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("velmora-cli-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(dir);
    std::ofstream(dir / "in", std::ios::binary) << input;
    std::string command = quoted(VELMORA_CLI);
    for (const auto& a : args) command += " " + quoted(a);
    command += " < " + quoted((dir / "in").string()) + " > " + quoted((dir / "out").string()) + " 2> " +
               quoted((dir / "err").string());
    int status = std::system(command.c_str());
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
    fs::remove_all(dir);
    return r;
}

json output(const Outcome& r) {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line of JSON";
    return json::parse(r.out);
}

Rules fixture_rules(std::uint64_t seed = 1) {
    return Rules(velmora::DataDir(FIXTURE), velmora::seeded_uniform(seed), velmora::seeded_crypto(seed));
}

}  // namespace

TEST(Cli, FreshPrintsANewStateOfThatTime) {
    Rules rules = fixture_rules();
    EXPECT_EQ(output(cli({"--data", FIXTURE, "fresh", std::to_string(T0)})), rules.fresh(T0));
    EXPECT_EQ(output(cli({"--seed", "4", "--data", FIXTURE, "fresh", "-5"}))["created"], -5);
}

TEST(Cli, ApplyRunsTheOpLikeTheRulesAndIsRepeatableWithASeed) {
    Rules rules = fixture_rules(3);
    json s = rules.fresh(T0);
    json reply = rules.apply(s, "adopt", {{"id", "N01"}}, T0);

    std::string input =
        json{{"state", nullptr}, {"op", "adopt"}, {"args", {{"id", "N01"}}}, {"now", T0}}.dump();
    json out = output(cli({"--data", FIXTURE, "--seed", "3", "apply"}, input));
    EXPECT_EQ(out["reply"], reply);
    EXPECT_EQ(out["state"], s);
    EXPECT_EQ(output(cli({"--data", FIXTURE, "--seed", "3", "apply"}, input)), out);

    json again = json::parse(input);
    again.erase("state");
    EXPECT_EQ(output(cli({"--data", FIXTURE, "--seed", "3", "apply"}, again.dump()))["state"], s)
        << "absent state";
}

TEST(Cli, ApplyUsesTheGivenEconomyAndSettlesFirst) {
    Rules rules = fixture_rules();
    json s = rules.fresh(T0);
    s["jobs"] = json::array({{{"item", "plant3"}, {"ready", T0 + 10}}});
    json in = {{"state", s},
               {"op", "tank"},
               {"args", {{"id", "mud"}}},
               {"now", T0 + 20},
               {"economy", {{"tank_cost", 2}}}};
    json out = output(cli({"--data", FIXTURE, "apply"}, in.dump()));
    EXPECT_EQ(out["reply"], velmora::result(true, "已保存"));
    EXPECT_EQ(out["state"]["tc"], 118);
    EXPECT_EQ(out["state"]["bag"]["plant3"], 3) << "the finished job arrived before the op";

    in["op"] = "sync";
    in.erase("economy");
    in.erase("args");
    out = output(cli({"--data", FIXTURE, "apply"}, in.dump()));
    EXPECT_EQ(out["reply"], velmora::result(true, ""));
    EXPECT_EQ(out["state"]["last"], T0 + 20);
}

TEST(Cli, ApplyNamesAndRenamesATurtle) {
    json in = {{"state", nullptr}, {"op", "adopt"}, {"args", {{"id", "N01"}, {"name", "小绿"}}}, {"now", T0}};
    json out = output(cli({"--data", FIXTURE, "apply"}, in.dump()));
    EXPECT_EQ(out["state"]["turtles"]["N01"]["name"], "小绿");

    in = {{"state", out["state"]}, {"op", "rename"}, {"args", {{"id", "N01"}, {"name", "  阿绿 "}}}, {"now", T0 + 60}};
    out = output(cli({"--data", FIXTURE, "apply"}, in.dump()));
    EXPECT_EQ(out["reply"], velmora::result(true, "它现在叫阿绿了"));
    EXPECT_EQ(out["state"]["turtles"]["N01"]["name"], "阿绿");

    // A refused name is an ordinary reply, not bad input: the tool prints it and the state keeps the old name.
    in["state"] = out["state"];
    in["args"]["name"] = "";
    out = output(cli({"--data", FIXTURE, "apply"}, in.dump()));
    EXPECT_EQ(out["reply"], velmora::result(false, "请给它起个名字"));
    EXPECT_EQ(out["state"]["turtles"]["N01"]["name"], "阿绿");
}

TEST(Cli, SettlePrintsTheSettledState) {
    Rules rules = fixture_rules();
    json s = rules.fresh(T0);
    s["jobs"] = json::array({{{"item", "wood3"}, {"ready", T0 + 5}}});
    json expected = s;
    rules.settle(expected, T0 + 40 * DAY);
    json out = output(cli({"--data", FIXTURE, "settle"}, json{{"state", s}, {"now", T0 + 40 * DAY}}.dump()));
    EXPECT_EQ(out, (json{{"state", expected}}));
}

// A save played ten years ahead and read again with the clock set right, and a save first made with
// the clock at 1970: both come back to the present, and a study done on the wrong clock's day is
// not offered again today.
TEST(Cli, RebaseBringsASaveOfAWrongClockBackToThePresent) {
    Rules rules = fixture_rules();
    const std::int64_t ahead = T0 + 3650 * DAY;
    json s = rules.fresh(ahead);
    s["bag"]["plant0"] = 10;
    json in = {{"state", s}, {"op", "field_study"}, {"args", {{"id", "plant0"}}}, {"now", ahead}};
    s = output(cli({"--data", FIXTURE, "apply"}, in.dump()))["state"];

    json back = output(cli({"--data", FIXTURE, "rebase"}, json{{"state", s}, {"now", T0}}.dump()));
    EXPECT_EQ(back["rebased"], true);
    EXPECT_EQ(back["state"]["last"], T0);
    EXPECT_EQ(back["state"]["created"], T0);
    in = {{"state", back["state"]}, {"op", "field_study"}, {"args", {{"id", "plant0"}}}, {"now", T0 + 60}};
    EXPECT_EQ(output(cli({"--data", FIXTURE, "apply"}, in.dump()))["reply"]["message"], "今天已完成一次材料研究");

    json early = output(cli({"--data", FIXTURE, "rebase"}, json{{"state", rules.fresh(3600)}, {"now", T0}}.dump()));
    EXPECT_EQ(early["rebased"], true);
    EXPECT_EQ(early["state"]["created"], T0);
    json fine = output(cli({"--data", FIXTURE, "rebase"}, json{{"state", rules.fresh(T0 - DAY)}, {"now", T0}}.dump()));
    EXPECT_EQ(fine["rebased"], false);
    EXPECT_EQ(fine["state"]["last"], T0) << "settled all the same";
}

TEST(Cli, EvalCallsEachFunctionWithItsArgumentsInOrder) {
    Rules rules = fixture_rules();
    json base = rules.fresh(T0 - 21 * DAY);
    base["harvest"] = {{"wood0", 2}};
    base["voucher"] = 3;
    base["turtles"]["N01"] = {{"birth", T0}, {"slot", "pond"}};
    base["active"] = "N01";

    struct Case {
        std::string fn;
        json args;
        std::function<json(json&)> expected;
    };
    const std::vector<Case> cases = {
        {"season", {T0}, [&](json& s) { return json(rules.season(s, T0)); }},
        {"conditions", {T0}, [&](json& s) { return rules.conditions(s, T0); }},
        {"growth_at",
         {"N03", T0, T0 + 9 * DAY},
         [&](json&) { return rules.growth_at("N03", T0, T0 + 9 * DAY); }},
        {"winter_plan", json::array(), [&](json& s) { return json(rules.winter_plan(s)); }},
        {"craft_seconds",
         {"plant3", T0},
         [&](json& s) { return json(rules.craft_seconds(s, "plant3", T0)); }},
        {"tank_price", json::array(), [&](json& s) { return json(rules.tank_price(s)); }},
        {"order_price", {"wood2"}, [&](json& s) { return json(rules.order_price(s, "wood2")); }},
        {"quote", {"gear5", T0}, [&](json& s) { return rules.quote(s, "gear5", T0); }},
        {"shop_price", {"wood3", T0}, [&](json& s) { return json(rules.shop_price(s, "wood3", T0)); }},
        {"market_signal",
         {"wood3", true, T0},
         [&](json& s) {
             rules.market_signal(s, "wood3", true, T0);
             return json();
         }},
        {"environment", json::array(), [&](json& s) { return Rules::environment(s); }},
        {"slot", json::array(), [&](json& s) { return json(Rules::slot(s)); }},
    };
    for (const auto& c : cases) {
        json s = base;
        json expected = c.expected(s);
        json in = {{"fn", c.fn}, {"state", base}, {"args", c.args}};
        EXPECT_EQ(output(cli({"--data", FIXTURE, "eval"}, in.dump())),
                  (json{{"result", expected}, {"state", s}}))
            << c.fn;
    }
    const std::string slower =
        R"({"fn":"craft_seconds","state":{},"args":["wood3",0],"economy":{"craft_time_percent":50}})";
    EXPECT_EQ(output(cli({"--data", FIXTURE, "eval"}, slower))["result"], 150);
}

TEST(Cli, EvalCallsTheStaticFunctionsWithoutAState) {
    struct Case {
        std::string fn;
        json args;
        json result;
    };
    for (const auto& c : {Case{"role", {"wood4"}, "cave"}, Case{"artwork", {"wood0", "wood"}, "wood"},
                          Case{"artwork", {"stone4", "rock"}, "hide"},
                          Case{"prop_size", {{{"size_pct", 150}}}, 1.5}, Case{"perspective", {0.24}, 0.69}}) {
        json out = output(cli({"--data", FIXTURE, "eval"}, json{{"fn", c.fn}, {"args", c.args}}.dump()));
        EXPECT_EQ(out["result"], c.result) << c.fn;
        EXPECT_TRUE(out["state"].is_null()) << c.fn;
    }
}

TEST(Cli, BadInputIsOneLineOnStandardErrorAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string says;
    };
    const std::string fresh_state =
        fixture_rules().fresh(T0).dump();
    const std::vector<Case> cases = {
        {{"eval"}, "not json", "not valid JSON"},
        {{"apply"}, "", "not valid JSON"},
        {{"apply"}, "[1, 2]", "expected a JSON record"},
        {{"apply"}, R"({"op": "sync"})", "missing field \"now\""},
        {{"apply"}, R"({"now": 5})", "missing field \"op\""},
        {{"apply"}, R"({"op": "sync", "now": "5"})", "now: expected a whole number"},
        {{"apply"}, R"({"op": "sync", "now": 5.5})", "now: expected a whole number"},
        {{"apply"}, R"({"op": 3, "now": 5})", "op: expected text"},
        {{"apply"}, R"({"op": "sync", "now": 5, "args": [1]})", "args: expected a record"},
        {{"apply"}, R"({"op": "sync", "now": 5, "state": 7})", "state: expected a record"},
        {{"apply"}, R"({"op": "sync", "now": 5, "economy": "cheap"})", "economy: expected a record"},
        {{"settle"}, R"({"now": 5})", "missing field \"state\""},
        {{"eval"}, R"({"fn": "steal", "args": []})", "unknown fn \"steal\""},
        {{"eval"}, R"({"args": []})", "missing field \"fn\""},
        {{"eval"},
         R"({"fn": "season", "state": )" + fresh_state + R"(, "args": []})",
         "season takes 1 argument, got 0"},
        {{"eval"},
         R"({"fn": "season", "state": )" + fresh_state + R"(, "args": ["today"]})",
         "args[0]: expected a whole number"},
        {{"eval"}, R"({"fn": "season", "args": [5]})", "state: expected a record"},
        {{"eval"}, R"({"fn": "role", "args": "wood4"})", "args: expected a list"},
        {{"eval"}, R"({"fn": "role", "args": [4]})", "args[0]: expected text"},
        {{"eval"},
         R"({"fn": "market_signal", "state": {}, "args": ["wood3", 1, 5]})",
         "args[1]: expected true or false"},
        {{"eval"}, R"({"fn": "perspective", "args": ["0.5"]})", "args[0]: expected a number"},
        // Unknown ids are refused rather than answered (and, for the market, kept in the state).
        {{"eval"}, R"({"fn": "growth_at", "args": ["N99", 5, 6]})", "args[0]: unknown species \"N99\""},
        {{"eval"},
         R"({"fn": "craft_seconds", "state": {}, "args": ["gold9", 5]})",
         "args[0]: unknown recipe \"gold9\""},
        {{"eval"},
         R"({"fn": "quote", "state": {}, "args": ["gold9", 5]})",
         "args[0]: unknown item \"gold9\""},
        {{"eval"},
         R"({"fn": "shop_price", "state": {}, "args": ["gold9", 5]})",
         "args[0]: unknown item \"gold9\""},
        {{"eval"},
         R"({"fn": "order_price", "state": {}, "args": ["gold9"]})",
         "args[0]: unknown item \"gold9\""},
        {{"eval"},
         R"({"fn": "market_signal", "state": {}, "args": ["gold9", true, 5]})",
         "args[0]: unknown item \"gold9\""},
        {{"fresh"}, "", "fresh takes one argument"},
        {{"fresh", "soon"}, "", "NOW: expected a whole number"},
        {{"fresh", "5x"}, "", "NOW: expected a whole number"},
        {{"melt"}, "", "unknown command \"melt\""},
        {{}, "", "missing command"},
        {{"--colour", "red", "fresh", "5"}, "", "unknown option --colour"},
        {{"--seed"}, "", "--seed needs a value"},
        {{"--seed", "-1", "fresh", "5"}, "", "--seed: expected a whole number of at least 0"},
        {{"settle", "now"}, "", "settle takes no arguments"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data", FIXTURE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = cli(args, c.input);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
    }
}

TEST(Cli, DataThatDoesNotLoadGivesTheDataErrorText) {
    fs::path dir = fs::temp_directory_path() / ("velmora-cli-data-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(FIXTURE, dir, fs::copy_options::recursive);
    json sp = json::parse(slurp(dir / "species/N01.json"));
    sp["growth_curve"]["days"] = "many";
    std::ofstream(dir / "species/N01.json") << sp.dump();

    Outcome r = cli({"--data", dir.string(), "fresh", "5"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "species/N01.json: /growth_curve/days: expected a number\n");

    r = cli({"--data", (dir / "nowhere").string(), "settle"}, R"({"state": {}, "now": 1})");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("catalog.json: missing", 0), 0u) << r.err;
    fs::remove_all(dir);
}

// Hand-edited or damaged states at the ends of the number range: brought into the range the rules
// compute with at the door, caps applied, and no sum or product overflows on the way (the asan
// preset runs this with UBSan, which stops at the first signed overflow or out-of-range conversion).
TEST(Cli, StatesAtTheEndsOfTheNumberRangeAreBroughtIntoRange) {
    const std::int64_t MAX = Rules::STORED_MAX;
    Rules rules = fixture_rules();
    const json fresh = rules.fresh(T0);
    auto with = [&](const std::function<void(json&)>& edit) {
        json s = fresh;
        edit(s);
        return s;
    };
    auto run = [&](const std::string& command, const json& in) {
        return output(cli({"--data", FIXTURE, command}, in.dump()));
    };

    // An unsigned 64-bit number is the largest number, never -1; a real far out of range is a whole
    // number at the end of the range.
    for (const char* text : {"18446744073709551615", "1e300", "9223372036854775807"}) {
        SCOPED_TRACE(text);
        std::string state = fresh.dump();
        state.replace(state.find("\"tc\":120"), 8, std::string("\"tc\":") + text);
        json out = output(cli({"--data", FIXTURE, "settle"},
                              R"({"now": )" + std::to_string(T0 + 5) + R"(, "state": )" + state + "}"));
        EXPECT_EQ(velmora::as_int(out["state"]["tc"]), MAX);
    }
    {
        json out = run("settle", {{"now", T0}, {"state", with([](json& s) {
                                                    s["tc"] = -1e300;
                                                    s["rp"] = std::numeric_limits<std::int64_t>::min();
                                                })}});
        EXPECT_EQ(velmora::as_int(out["state"]["tc"]), -MAX);
        EXPECT_EQ(velmora::as_int(out["state"]["rp"]), -MAX);
    }

    // Counters, currency and prices at the top: claims, gathering, counting and quotes.
    const json top = with([](json& s) {
        s["tc"] = std::numeric_limits<std::int64_t>::max();
        s["rp"] = 18446744073709551615ull;
        s["counts"] = {{"observe", std::numeric_limits<std::int64_t>::max()}, {"gather", 1e300}};
        s["bag"]["plant0"] = std::numeric_limits<std::int64_t>::max();
        s["harvest"] = {{"plant0", 9e18}};
        s["market"] = {{"wood3",
                        {{"price", 9e18},
                         {"day", 0},
                         {"demand", std::numeric_limits<std::int64_t>::max()},
                         {"supply", std::numeric_limits<std::int64_t>::max()},
                         {"ema", 1e300}}}};
        s["resources"] = {{"gather0", {{"left", -9e18}, {"time", std::numeric_limits<std::int64_t>::min()}}}};
    });
    json claimed =
        run("apply", {{"now", T0}, {"state", top}, {"op", "claim"}, {"args", {{"id", "observe3"}}}});
    EXPECT_LE(velmora::as_int(claimed["state"]["tc"]), MAX + 1000);
    EXPECT_GE(velmora::as_int(claimed["state"]["tc"]), MAX);
    json gathered = run("apply", {{"now", T0 + DAY}, {"state", top}, {"op", "gather"}});
    EXPECT_EQ(velmora::as_int(gathered["state"]["harvest"]["plant0"]), 12);
    EXPECT_GE(velmora::as_int(gathered["state"]["bag"]["plant0"]), MAX);
    json observed = run("apply", {{"now", T0}, {"state", top}, {"op", "observe"}, {"args", {{"id", "N01"}}}});
    EXPECT_EQ(velmora::as_int(observed["state"]["counts"]["observe"]), MAX + 1);
    json bought =
        run("apply", {{"now", T0 + 3 * DAY}, {"state", top}, {"op", "shop"}, {"args", {{"id", "wood3"}}}});
    EXPECT_GT(velmora::as_int(bought["state"]["market"]["wood3"]["price"]), 0);
    json quoted_now = run("eval", {{"fn", "quote"}, {"state", top}, {"args", {"wood3", T0 + 9 * DAY}}});
    EXPECT_GT(velmora::as_int(quoted_now["result"]["price"]), 0);

    // Economy values given with the input are used as given: the arithmetic on them saturates.
    const json economy = {{"craft_time_percent", 1e300},
                          {"season_days", 9e18},
                          {"tank_cost", std::numeric_limits<std::int64_t>::min()},
                          {"order_reward", std::numeric_limits<std::int64_t>::max()},
                          {"order_cash_base", 0}};
    const json voucher = with([](json& s) {
        s["voucher"] = std::numeric_limits<std::int64_t>::max();
        s["harvest"] = {{"wood0", 4}};
    });
    EXPECT_EQ(run("eval", {{"fn", "craft_seconds"},
                           {"state", fresh},
                           {"economy", economy},
                           {"args", {"plant3", T0}}})["result"],
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(
        run("eval",
            {{"fn", "season"}, {"state", fresh}, {"economy", economy}, {"args", {T0 + 400 * DAY}}})["result"],
        0);
    EXPECT_EQ(run("eval", {{"fn", "tank_price"},
                           {"state", voucher},
                           {"economy", economy},
                           {"args", json::array()}})["result"],
              1);
    // The full credit's share of a reward at the top of the range: the product saturates, then divides.
    EXPECT_EQ(
        run("eval",
            {{"fn", "order_price"}, {"state", voucher}, {"economy", economy}, {"args", {"wood2"}}})["result"],
        std::numeric_limits<std::int64_t>::max() / 4);

    // The stored caps: a journal beyond its 160 entries keeps the newest 160.
    json long_journal = with([](json& s) {
        for (int i = 0; i < 200; ++i)
            s["journal"].push_back(
                {{"at", T0 - i}, {"title", "t"}, {"body", std::to_string(i)}, {"icon", "leaf"}});
    });
    json settled = run("settle", {{"now", T0}, {"state", long_journal}});
    ASSERT_EQ(settled["state"]["journal"].size(), 160u);
    EXPECT_EQ(settled["state"]["journal"][0]["body"], "0");
    EXPECT_EQ(settled["state"]["journal"][159]["body"], "159");
}
