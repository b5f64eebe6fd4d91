// What English costs the screens, which are rebuilt from the state on every change: loading the
// catalogs at start, a screen's exact lookups, and a full journal of texts the rules wrote from
// templates (160 entries, a title and a body each), read back through the template matcher.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/text/translator.hpp"

namespace {

using velmora::text::Language;
using velmora::text::Translator;

const Translator& english() {
    static const Translator t = velmora::text::load_translator(Language::English, VELMORA_LOCALE_DIR);
    return t;
}

// A long-kept journal: the entries an active player gathers, the kinds mixed as play mixes them.
std::vector<std::string> journal() {
    const std::vector<std::string> kinds = {
        "水边投喂", "为青禾投下了一份龟粮。", "物种观察", "记录了黄喉拟水龟的鲜黄喉部。", "造景更新",
        "在缸中放入了晒背木台。", "市集交货", "交付两份刨光木板，获得 36 TC。", "材料研究",
        "使用 2 份河卵石和 6 TC 完成研究，获得 2 RP。", "河岸修复", "在荷塘湿地整理了水岸。",
        "工坊完工", "晒背木台已放入背包。", "日常养护", "清理了残饵，并检查了过滤设备。"};
    std::vector<std::string> out;
    while (out.size() < 320) out.insert(out.end(), kinds.begin(), kinds.end());
    out.resize(320);
    return out;
}

void BM_LoadCatalogs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(velmora::text::load_translator(Language::English, VELMORA_LOCALE_DIR));
}
BENCHMARK(BM_LoadCatalogs)->Unit(benchmark::kMillisecond);

void BM_ExactLookup(benchmark::State& state) {
    const Translator& t = english();
    for (auto _ : state) benchmark::DoNotOptimize(t.tr("查看库存及制作台"));
}
BENCHMARK(BM_ExactLookup);

void BM_WholeJournal(benchmark::State& state) {
    const Translator& t = english();
    const std::vector<std::string> texts = journal();
    for (auto _ : state)
        for (const std::string& s : texts) benchmark::DoNotOptimize(t.text(s));
    state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_WholeJournal)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
