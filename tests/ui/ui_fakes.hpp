// The outside world of the screen tests, one copy for all of them: the session's clock, platform
// and temporary per-user directory (the session tests' fakes), a transport that never answers, a
// game server the test plays by hand, a device whose frame end and frame capture the test runs, and
// a kit platform without a window; `ScreenTest` puts them together under the main screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../game/test_velmora_fakes.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"

namespace velmora::ui_test {

namespace fs = std::filesystem;

using testing::FakeClock;
using testing::FakePlatform;
using testing::TempDir;

constexpr std::int64_t T0 = 1'767'225'600;  // 2026-01-01 00:00 UTC
inline constexpr const char* ENDPOINT = "http://127.0.0.1:9";

// The clock the screen tests start from: T0 on the wall, a monotonic clock well past zero.
inline std::shared_ptr<FakeClock> test_clock() {
    auto clock = std::make_shared<FakeClock>();
    clock->system = T0;
    clock->ticks = 1'000'000;
    return clock;
}

// No server: requests are counted and never answered.
class SilentTransport final : public Transport {
public:
    int sent = 0;
    void send(HttpRequest, Done) override { ++sent; }
    void poll() override {}
    std::size_t in_flight() const override { return 0; }
};

// The game server as the test plays it: every request waits until the test answers it (by path or
// oldest first) or `autoreply` gives a body for it when the frame loop polls. An answer reaches the
// session at once, or with `at_poll` at the next poll, as the real transport hands replies over.
class ScriptedServer final : public Transport {
public:
    struct Call {
        HttpRequest request;
        Done done;
    };
    std::vector<HttpRequest> sent;  // every request, in the order sent
    std::deque<Call> waiting;       // not answered yet
    std::function<std::optional<json>(const HttpRequest&)> autoreply;
    bool at_poll = false;

    void send(HttpRequest request, Done done) override {
        sent.push_back(request);
        waiting.push_back({std::move(request), std::move(done)});
    }
    void poll() override {
        auto ready = std::move(ready_);
        ready_.clear();
        for (auto& [done, response] : ready) done(response);
        if (!autoreply) return;
        std::vector<std::pair<Done, json>> due;
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (std::optional<json> body = autoreply(it->request)) {
                due.emplace_back(std::move(it->done), std::move(*body));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [done, body] : due) done(response(200, body.dump()));
    }
    std::size_t in_flight() const override { return waiting.size() + ready_.size(); }

    // The path of a request after the host, with any query.
    static std::string path_of(const HttpRequest& r) {
        const std::size_t scheme = r.url.find("://");
        const std::size_t at = r.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return at == std::string::npos ? "/" : r.url.substr(at);
    }
    static json body_of(const HttpRequest& r) { return json::parse(r.body); }
    // Paths of everything sent from index `from` on.
    std::vector<std::string> paths(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < sent.size(); ++i) out.push_back(path_of(sent[i]));
        return out;
    }
    bool is_waiting(const std::string& path) const {
        for (const Call& c : waiting)
            if (path_of(c.request) == path) return true;
        return false;
    }
    int actions_sent() const {
        int n = 0;
        for (const HttpRequest& r : sent) n += r.url.ends_with("/action") ? 1 : 0;
        return n;
    }

    // Answers the oldest waiting request for `path` (the whole path with any query); false when
    // none waits.
    bool answer(const std::string& path, const json& body, long status = 200) {
        return finish(path, response(status, body.dump()));
    }
    bool fail(const std::string& path) { return finish(path, lost()); }
    // Answers the oldest waiting request, whatever its path.
    void answer(long status, const json& body) {
        ASSERT_FALSE(waiting.empty()) << "no request is waiting for an answer";
        finish_oldest(response(status, body.dump()));
    }
    // Answers the oldest waiting request with what `reply` makes of its JSON body.
    void answer(const std::function<json(const json& body)>& reply) {
        ASSERT_FALSE(waiting.empty()) << "no request is waiting for an answer";
        finish_oldest(response(200, reply(body_of(waiting.front().request)).dump()));
    }
    void fail_connection() {
        ASSERT_FALSE(waiting.empty()) << "no request is waiting for an answer";
        finish_oldest(lost());
    }

private:
    std::deque<std::pair<Done, HttpResponse>> ready_;

    static HttpResponse response(long status, std::string body) {
        return testing::FakeTransport::answered(status, std::move(body));
    }
    static HttpResponse lost() { return testing::FakeTransport::lost(); }
    void deliver(Done done, const HttpResponse& r) {
        if (at_poll)
            ready_.emplace_back(std::move(done), r);
        else
            done(r);
    }
    void finish_oldest(const HttpResponse& r) {
        Done done = std::move(waiting.front().done);
        waiting.pop_front();
        deliver(std::move(done), r);
    }
    bool finish(const std::string& path, const HttpResponse& r) {
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (path_of(it->request) == path) {
                Done done = std::move(it->done);
                waiting.erase(it);
                deliver(std::move(done), r);
                return true;
            }
        return false;
    }
};

// The device: platform, safe area, screen and keyboard as the test sets them, an end-of-frame queue
// run by hand, and frame captures either answered at once without an image or, with
// `hold_captures`, kept until the test hands out the drawn frame.
class TestDevice final : public Device {
public:
    std::string platform = "Linux";
    kit::Rect safe;
    kit::Vec2 screen;
    float keyboard = 0;
    bool hold_captures = false;
    int quits = 0;
    std::vector<std::function<void()>> queued;
    std::vector<std::function<void(std::optional<kit::Image>)>> captures;

    std::string platform_name() const override { return platform; }
    void quit() override { ++quits; }
    kit::Rect safe_area() const override { return safe; }
    kit::Vec2 screen_size() const override { return screen; }
    float keyboard_height() const override { return keyboard; }
    void at_frame_end(std::function<void()> work) override { queued.push_back(std::move(work)); }
    void capture_next_frame(std::function<void(std::optional<kit::Image>)> done) override {
        if (hold_captures)
            captures.push_back(std::move(done));
        else
            done(std::nullopt);
    }
    // The end of a frame: what was queued until now runs; what it queues waits for the next one.
    std::size_t end_frame() {
        auto work = std::move(queued);
        queued.clear();
        for (auto& w : work) w();
        return work.size();
    }
    // The next frame has been drawn: hands out `image` to whoever waited for it.
    void drawn(const std::optional<kit::Image>& image) {
        auto waiting = std::move(captures);
        captures.clear();
        for (auto& c : waiting) c(image);
    }
};

// The widget tree's platform without a window: keeps what is put on the clipboard and counts the
// times the on-screen keyboard is put away.
struct NullKitPlatform : kit::Platform {
    std::string copied;
    int text_input_stops = 0;
    void start_text_input(const kit::Rect&, kit::KeyboardType) override {}
    void stop_text_input() override { ++text_input_stops; }
    void set_clipboard(const std::string& text) override { copied = text; }
    std::string clipboard() override { return copied; }
    void set_cursor(kit::Cursor) override {}
};

// The session's services over these fakes, its files in `dir` and its data the packaged one.
inline Services fake_services(const TempDir& dir, std::shared_ptr<Platform> platform,
                              std::shared_ptr<Clock> clock, std::shared_ptr<Transport> transport,
                              std::string endpoint = ENDPOINT) {
    Services s;
    s.platform = std::move(platform);
    s.files = std::make_shared<DiskFiles>(dir.path(), false);
    s.clock = std::move(clock);
    s.transport = std::move(transport);
    s.data_dir = fs::path(VELMORA_SOURCE_DIR) / "data";
    s.endpoint = std::move(endpoint);
    return s;
}

// A session on the fakes above, a widget tree without a window and the main screen over them.
class ScreenTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<FakeClock> clock = test_clock();
    std::unique_ptr<Velmora> session;
    TestDevice device;
    NullKitPlatform kit_platform;
    kit::Atlas atlas{1024, 2};
    kit::TextEngine engine{atlas};
    kit::TextureCache textures{dir.path().string()};
    kit::Ui ui{kit_platform, engine, atlas, textures};
    std::unique_ptr<MainScreen> main;

    // Starts a session talking to `transport` and puts the main screen over it in a window of this
    // size. A test that starts again calls TearDown() first.
    void launch(std::shared_ptr<Transport> transport, kit::Vec2 window = {1920, 1080},
                std::string endpoint = ENDPOINT) {
        session = std::make_unique<Velmora>(
            fake_services(dir, platform, clock, std::move(transport), std::move(endpoint)));
        ui.resize(window);
        main = std::make_unique<MainScreen>(*session, ui, device);
    }
    void TearDown() override {
        main.reset();
        session.reset();
    }

    // One frame as the game loop runs it: updates, then the end-of-frame work.
    void frame(double dt = 1.0 / 60) {
        ui.update(dt);
        session->update(dt);
        main->update(dt);
        device.end_frame();
    }
    // A press and release at `c`, as the pointer makes them.
    void click(kit::Vec2 c) {
        ui.pointer_move(c);
        ui.pointer_down(c);
        ui.pointer_up(c);
    }
};

}  // namespace velmora::ui_test
