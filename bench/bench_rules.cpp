// Costs of the rules engine on a long-played state: one op through `apply`, and the JSON text round
// trip that every save and every server reply makes. Goals: an op under 50 µs, dump + parse under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "game/rules/json_parse.hpp"
#include "game/rules/rules.hpp"
#include "long_state.hpp"
#include "game/rules_host/rules_host.hpp"

namespace {

using velmora::json;
using velmora::Rules;

constexpr std::int64_t DAY = Rules::DAY;
using velmora::bench::T0;

// The packaged data, or the test data when the packaged set does not load yet.
Rules& rules() {
    static Rules* r = [] {
        try {
            return new Rules(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(1),
                             velmora::seeded_crypto(1));
        } catch (const velmora::DataError& e) {
            std::fprintf(stderr, "packaged data unusable (%s); using the test data\n", e.what());
            return new Rules(velmora::DataDir(VELMORA_SOURCE_DIR "/tests/game/rules/fixture"),
                             velmora::seeded_uniform(1), velmora::seeded_crypto(1));
        }
    }();
    return *r;
}

const json& long_state() {
    static const json s = velmora::bench::long_played_state(rules());
    return s;
}

// "sync" as the job check sends it every 3 seconds: the state stays the same size, so running it on one
// state is the real workload. The clock crosses a day about every 29,000 calls, as a player's would.
void BM_ApplySync(benchmark::State& state) {
    json s = long_state();
    std::int64_t now = T0;
    for (auto _ : state) {
        now += 3;
        json reply = rules().apply(s, "sync", json::object(), now);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ApplySync)->Unit(benchmark::kMicrosecond);

// "feed" refuses a full turtle, so the turtle is made hungry again before every call, outside the
// timed part; only the op itself is measured, and a refusal would stop the benchmark.
void BM_ApplyFeed(benchmark::State& state) {
    json s = long_state();
    const std::string active = s["active"];
    std::int64_t now = T0;
    for (auto _ : state) {
        now += 20;
        s["turtles"][active]["satiety"] = 50.0;
        auto start = std::chrono::steady_clock::now();
        json reply = rules().apply(s, "feed", json::object(), now);
        auto stop = std::chrono::steady_clock::now();
        if (!velmora::is_true(reply["ok"])) {
            state.SkipWithError(("feed was refused: " + reply.dump()).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}
BENCHMARK(BM_ApplyFeed)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A whole settlement after a month away, on a fresh copy each time (the copy is not timed).
void BM_SettleAfterAMonth(benchmark::State& state) {
    for (auto _ : state) {
        json s = long_state();
        auto start = std::chrono::steady_clock::now();
        rules().settle(s, T0 + 30 * DAY);
        auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}
BENCHMARK(BM_SettleAfterAMonth)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StateDump(benchmark::State& state) {
    const json& s = long_state();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = s.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StateDump)->Unit(benchmark::kMillisecond);

// The same text written by the game's own writer.
void BM_StateDumpJson(benchmark::State& state) {
    const json& s = long_state();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = velmora::dump_json(s);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StateDumpJson)->Name("BM_StateDump/dump_json")->Unit(benchmark::kMillisecond);

// Parsing alone; the parsed states are freed outside the timed part, in batches.
template <json (*Parse)(const std::string&)>
void parse_only(benchmark::State& state) {
    const std::string text = long_state().dump();
    std::vector<json> parsed;
    parsed.reserve(64);
    for (auto _ : state) {
        parsed.push_back(Parse(text));
        if (parsed.size() == 64) {
            state.PauseTiming();
            parsed.clear();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
json library_parse(const std::string& text) {
    return json::parse(text);
}
json game_parse(const std::string& text) {
    return velmora::parse_json(text);
}
BENCHMARK(parse_only<library_parse>)->Name("BM_StateParse/json::parse")->Unit(benchmark::kMillisecond);
BENCHMARK(parse_only<game_parse>)->Name("BM_StateParse/parse_json")->Unit(benchmark::kMillisecond);

// What a save or a server reply costs: the state to text and back, and the replaced state freed.
template <json (*Parse)(const std::string&)>
void round_trip(benchmark::State& state) {
    const json& s = long_state();
    for (auto _ : state) {
        json back = Parse(s.dump());
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(round_trip<library_parse>)->Name("BM_StateDumpAndParse/json::parse")->Unit(benchmark::kMillisecond);
BENCHMARK(round_trip<game_parse>)->Name("BM_StateDumpAndParse/parse_json")->Unit(benchmark::kMillisecond);

void round_trip_game_text(benchmark::State& state) {
    const json& s = long_state();
    for (auto _ : state) {
        json back = velmora::parse_json(velmora::dump_json(s));
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(round_trip_game_text)->Name("BM_StateDumpAndParse/dump_json+parse_json")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
