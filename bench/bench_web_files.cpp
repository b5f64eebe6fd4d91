// Costs of serving the web client: a file of a given size looked up and checked, its bytes from the
// cache (the brotli copy where the browser takes one), a revalidation answered 304, a refused
// traversal; and the whole path over HTTP on loopback for the sizes of a web build's entry page and
// wasm, where bytes_per_second is what one client connection receives.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/rules/random.hpp"
#include "game/rules_host/rules_host.hpp"
#include "server/app.hpp"
#include "server/web_files.hpp"

namespace {

using namespace velmora;
using namespace velmora::server;
namespace fs = std::filesystem;

constexpr std::int64_t SIZES[] = {4 << 10, 1 << 20, 4 << 20};

struct Site {
    fs::path dir;
    Site() {
        dir = fs::temp_directory_path() / ("velmora-bench-web-" + random_hex(*system_crypto(), 4));
        fs::create_directories(dir / "assets");
        auto write = [&](const std::string& name, std::size_t size) {
            std::ofstream out(dir / name, std::ios::binary);
            std::string bytes(size, 'v');
            out << bytes;
        };
        write("index.html", 4 << 10);
        for (std::int64_t size : SIZES) {
            std::string name = "assets/velmora-" + std::to_string(size) + ".3f9a1c2e.wasm";
            write(name, static_cast<std::size_t>(size));
            write(name + ".br", static_cast<std::size_t>(size / 3));
        }
    }
    ~Site() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string target(std::int64_t size) {
        return "/assets/velmora-" + std::to_string(size) + ".3f9a1c2e.wasm";
    }
};

Site& site() {
    static Site s;
    return s;
}

void BM_ServeFile(benchmark::State& state) {
    WebFiles files(site().dir);
    std::string target = Site::target(state.range(0));
    const char* accept = state.range(1) ? "gzip, deflate, br" : "";
    for (auto _ : state) {
        auto reply = files.serve({"GET", target, accept, ""});
        if (!reply) state.SkipWithError("not served");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ServeFile)
    ->ArgsProduct({{SIZES[0], SIZES[1], SIZES[2]}, {0, 1}})
    ->ArgNames({"bytes", "br"})
    ->Unit(benchmark::kMicrosecond);

void BM_NotModified(benchmark::State& state) {
    WebFiles files(site().dir);
    std::string target = Site::target(SIZES[2]);
    std::string etag;
    auto first = files.serve({"GET", target, "", ""});
    for (auto& [name, value] : first->headers)
        if (name == "ETag") etag = value;
    for (auto _ : state) {
        auto reply = files.serve({"GET", target, "", etag});
        if (!reply || reply->status != 304) state.SkipWithError("not 304");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_NotModified)->Unit(benchmark::kMicrosecond);

void BM_Refused(benchmark::State& state) {
    WebFiles files(site().dir);
    for (auto _ : state) {
        auto reply = files.serve({"GET", "/assets/..%2f..%2f..%2fetc%2fpasswd", "", ""});
        if (reply) state.SkipWithError("served");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_Refused)->Unit(benchmark::kMicrosecond);

// One server process for the HTTP runs, started on first use.
struct Served {
    fs::path dir;
    ManualClock clock{1'800'000'000};
    std::unique_ptr<ServerApp> app;
    int port = 0;
    Served() {
        dir = fs::temp_directory_path() / ("velmora-bench-web-db-" + random_hex(*system_crypto(), 4));
        fs::create_directories(dir);
        Config config;
        config.port = 0;
        config.database = "sqlite:" + (dir / "velmora.db").string();
        config.data_dir = VELMORA_SOURCE_DIR "/data";
        config.web_dir = site().dir.string();
        config.access_log = "";
        app = std::make_unique<ServerApp>(config, clock, nullptr);
        port = app->start();
    }
    ~Served() {
        app->stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Served& served() {
    static Served s;
    return s;
}

void BM_HttpGet(benchmark::State& state) {
    httplib::Client client("127.0.0.1", served().port);
    client.set_keep_alive(true);
    client.set_decompress(false);
    std::string target = state.range(0) == 0 ? "/" : Site::target(state.range(0));
    httplib::Headers headers = {{"Accept-Encoding", "gzip, deflate, br"}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = client.Get(target.c_str(), headers);
        if (!r || r->status != 200) state.SkipWithError("GET failed");
        bytes += r->body.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_HttpGet)
    ->Arg(0)
    ->Arg(SIZES[1])
    ->Arg(SIZES[2])
    ->ArgName("bytes")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
