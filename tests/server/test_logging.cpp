// Log lines go through a bounded queue written by a thread of its own: a reader that stops reading
// (standard error a pipe nobody drains) costs lines, counted, and never a reply.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/log_queue.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

// A pipe whose reading end is drained only when asked.
struct Pipe {
    int fds[2] = {-1, -1};
    std::FILE* writer = nullptr;
    std::atomic<bool> draining{false};
    std::thread reader;
    std::string read;
    Pipe() {
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        writer = ::fdopen(fds[1], "w");
    }
    void drain() {
        if (reader.joinable()) return;
        reader = std::thread([this] {
            char buf[65536];
            for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) read.append(buf, static_cast<std::size_t>(n));
        });
    }
    ~Pipe() {
        // A writer still stuck on the full pipe holds the file's lock: it is freed first.
        drain();
        if (writer) std::fclose(writer);
        if (reader.joinable()) reader.join();
        ::close(fds[0]);
    }
};

TEST(ServerLogQueue, KeepsTheOrderAndDropsPastItsBudgetWithoutWaiting) {
    Pipe p;
    {
        LogQueue q(p.writer, 64 * 1024);
        // Nobody reads: the pipe fills (64 KiB), then the queue (64 KiB), then lines are dropped.
        const std::string line(999, 'x');
        const auto start = std::chrono::steady_clock::now();
        int dropped = 0;
        for (int i = 0; i < 1000; ++i) dropped += q.write(line) ? 0 : 1;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_GT(dropped, 800);
        EXPECT_EQ(q.dropped(), static_cast<std::uint64_t>(dropped));
        p.drain();
        EXPECT_TRUE(q.flush());
        q.write("last");
    }
    std::fclose(p.writer);
    p.writer = nullptr;
    p.reader.join();
    EXPECT_EQ(p.read.size() % 1000, 5u);
    EXPECT_EQ(p.read.substr(p.read.size() - 5), "last\n");
}

TEST(ServerLogQueue, AReplacedFileGetsTheLinesAfterTheReplacement) {
    std::FILE* first = std::tmpfile();
    std::FILE* second = std::tmpfile();
    {
        LogQueue q(first);
        q.write("one");
        q.replace(second, false);
        q.write("two");
        ASSERT_TRUE(q.flush());
    }
    auto text = [](std::FILE* f) {
        std::rewind(f);
        char buf[64] = {};
        std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        return std::string(buf, n);
    };
    EXPECT_EQ(text(first), "one\n");
    EXPECT_EQ(text(second), "two\n");
    std::fclose(first);
    std::fclose(second);
}

TEST(ServerLogging, AStalledStandardErrorStopsNoReply) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora-stalled-" + new_key());
    std::filesystem::create_directories(dir);
    Pipe p;
    ManualClock clock(TestServer::START);
    Config config;
    config.database = "sqlite:" + (dir / "v.db").string();
    config.port = 0;
    config.data_dir = VELMORA_SOURCE_DIR "/data";
    config.threads = 8;
    config.metrics_open = true;
    config.log_queue_bytes = 16 * 1024;
    {
        // Access lines and the server's own messages both go to the pipe nobody reads.
        ServerApp app(config, clock, p.writer, system_sources, p.writer);
        const int port = app.start();
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(5);
        int answered = 0;
        for (int i = 0; i < 3000; ++i)
            if (auto r = c.Get("/healthz"); r && r->status == 200) ++answered;
        EXPECT_EQ(answered, 3000);
        // Lines that found no room are counted, not waited for.
        auto m = c.Get("/metrics");
        ASSERT_TRUE(m);
        const auto at = m->body.find("\nvelmora_log_lines_dropped_total ");
        ASSERT_NE(at, std::string::npos) << m->body;
        EXPECT_GT(std::stoll(m->body.substr(at + 33)), 0) << m->body.substr(at);
        auto h = c.Get("/healthz");
        ASSERT_TRUE(h);
        EXPECT_EQ(h->status, 200);
        p.drain();
        app.stop();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora::server::testing
