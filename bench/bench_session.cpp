// What one local action costs the frame thread: `Velmora::action("feed")` in local trial mode on a
// long-played state, with the save written within the action (the backup step and rename included)
// or handed to the writer thread as the game does it, with the fsyncs that make the save survive a
// power cut and without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "long_state.hpp"
#include "support/session_probe.hpp"
#include "game/velmora.hpp"

namespace {

using velmora::json;
using velmora::Rules;
namespace fs = std::filesystem;

constexpr std::int64_t DAY = Rules::DAY;
using velmora::bench::T0;
using velmora::bench::long_played_state;

fs::path data_dir() {
    try {
        Rules probe(velmora::DataDir(fs::path(VELMORA_SOURCE_DIR) / "data"), velmora::seeded_uniform(1),
                    velmora::seeded_crypto(1));
        return fs::path(VELMORA_SOURCE_DIR) / "data";
    } catch (const velmora::DataError& e) {
        std::fprintf(stderr, "packaged data unusable (%s); using the test data\n", e.what());
        return fs::path(VELMORA_SOURCE_DIR) / "tests/game/rules/fixture";
    }
}

// A game clock the benchmark moves on by 20 seconds per feeding, so no feeding is refused as too soon.
struct SteppedClock final : velmora::Clock {
    std::int64_t t = T0;
    std::int64_t now() const override { return t; }
    std::int64_t ticks_ms() const override { return t * 1000; }
};

struct Desktop final : velmora::Platform {
    std::vector<std::string> none;
    std::string name() const override { return "Linux"; }
    bool dev_build() const override { return false; }
    std::int64_t pid() const override { return 1; }
    const std::vector<std::string>& args() const override { return none; }
    bool open_url(const std::string&) override { return false; }
    std::string clipboard() const override { return ""; }
    bool set_clipboard(const std::string&) override { return false; }
};

void BM_LocalFeedWithSave(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    const bool background = state.range(1) != 0;
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        const fs::path data = data_dir();
        Rules rules(velmora::DataDir(data), velmora::seeded_uniform(1), velmora::seeded_crypto(1));
        const std::string text = long_played_state(rules).dump();
        velmora::DiskFiles(dir).write(dir / "field-v2.json", text);

        velmora::Services s;
        auto clock = std::make_shared<SteppedClock>();
        s.platform = std::make_shared<Desktop>();
        s.files = std::make_shared<velmora::DiskFiles>(dir, sync);
        s.clock = clock;
        s.uniform = velmora::seeded_uniform(1);
        s.crypto = velmora::seeded_crypto(1);
        s.data_dir = data;
        s.endpoint = "https://velmora.test";
        s.background_save = background;
        velmora::Velmora v(std::move(s));
        const std::string active = test_state(v)["active"];

        for (auto _ : state) {
            clock->t += 20;
            test_state(v)["turtles"][active]["satiety"] = 50.0;
            auto start = std::chrono::steady_clock::now();
            bool ok = false;
            v.action("feed", json::object(), true, [&](const json& reply) { ok = velmora::is_true(reply["ok"]); });
            auto stop = std::chrono::steady_clock::now();
            if (!ok) {
                state.SkipWithError("feed was refused");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        }
        v.flush_save();
        state.counters["save_bytes"] = static_cast<double>(fs::file_size(dir / "field-v2.json"));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_LocalFeedWithSave)
    ->ArgNames({"fsync", "writer_thread"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
