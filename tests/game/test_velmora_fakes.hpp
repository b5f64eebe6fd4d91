// Stand-ins for the outside world of the session object: a clock the test winds, a transport whose
// replies the test hands out, a platform of any name, an audio player that records, and a
// temporary per-user directory. `Rig` puts them together and starts a Velmora on them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/velmora.hpp"

namespace velmora::testing {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed again at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("velmora-session-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spill(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline unsigned file_mode(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<unsigned>(st.st_mode & 0777);
}

class FakeClock final : public Clock {
public:
    std::int64_t system = 1'750'000'000;  // 2025-06-15
    std::int64_t ticks = 5'000'000;
    std::int64_t now() const override { return system; }
    std::int64_t ticks_ms() const override { return ticks; }
    void advance_ms(std::int64_t ms) {
        ticks += ms;
        system += ms / 1000;
    }
};

class FakePlatform final : public Platform {
public:
    std::string platform_name = "Linux";
    bool dev = true;
    std::int64_t process = 4242;
    std::vector<std::string> user_args;
    std::vector<std::string> opened;
    std::string clip;

    std::string name() const override { return platform_name; }
    bool dev_build() const override { return dev; }
    std::int64_t pid() const override { return process; }
    const std::vector<std::string>& args() const override { return user_args; }
    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::string clipboard() const override { return clip; }
    bool set_clipboard(const std::string& text) override {
        clip = text;
        return true;
    }
};

// Holds every request; the test answers the oldest open one, and the answer is handed back at the
// next poll, as the real transport would.
class FakeTransport final : public Transport {
public:
    struct Sent {
        HttpRequest request;
        Done done;
        bool answered = false;
        std::string prefs_at_send;  // the preferences file as it was when the request left
    };
    std::vector<Sent> sent;
    // When set, answers each request as it is sent (still handed back at the next poll).
    std::function<std::optional<HttpResponse>(const HttpRequest&)> server;
    std::function<std::string()> snapshot;  // read at every send

    void send(HttpRequest request, Done done) override {
        sent.push_back({request, std::move(done), false, snapshot ? snapshot() : ""});
        if (server) {
            if (auto r = server(sent.back().request)) answer_at(sent.size() - 1, *r);
        }
    }
    void poll() override {
        std::deque<std::pair<Done, HttpResponse>> now;
        now.swap(ready_);
        for (auto& [done, response] : now) done(response);
    }
    std::size_t in_flight() const override {
        std::size_t n = 0;
        for (const auto& s : sent) n += s.answered ? 0 : 1;
        return n;
    }

    // Answers the oldest open request.
    void answer(HttpResponse response) {
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (!sent[i].answered) return answer_at(i, std::move(response));
        throw std::logic_error("no request is waiting for an answer");
    }
    void answer(long status, const json& body) { answer(answered(status, body.dump())); }
    void answer_at(std::size_t i, HttpResponse response) {
        sent[i].answered = true;
        ready_.emplace_back(sent[i].done, std::move(response));
    }

    static HttpResponse answered(long status, std::string body) {
        HttpResponse r;
        r.outcome = HttpResponse::Outcome::answered;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static HttpResponse lost() { return HttpResponse{HttpResponse::Outcome::no_response, 0, ""}; }
    static HttpResponse unstarted() { return HttpResponse{HttpResponse::Outcome::not_started, 0, ""}; }

    const HttpRequest& last() const { return sent.back().request; }
    json last_body() const { return json::parse(sent.back().request.body); }
    // A mutation's body as it is kept pending: without the revision of the state held ("have"),
    // which each sending adds.
    json mutation_body(std::size_t i) const {
        json body = json::parse(sent.at(i).request.body);
        body.erase("have");
        return body;
    }
    json last_mutation() const { return mutation_body(sent.size() - 1); }
    bool has_header(std::size_t i, const std::string& header) const {
        for (const auto& h : sent.at(i).request.headers)
            if (h == header) return true;
        return false;
    }
    bool has_bearer(std::size_t i) const {
        for (const auto& h : sent.at(i).request.headers)
            if (h.rfind("Authorization: Bearer ", 0) == 0) return true;
        return false;
    }

private:
    std::deque<std::pair<Done, HttpResponse>> ready_;
};

struct FakeAudioLog {
    std::vector<std::string> calls;  // "load <file name>", "volume -20", "play", "stop"
    bool clip_present = true;
    int made = 0;
};

class FakeAudio final : public AudioPlayer {
public:
    explicit FakeAudio(std::shared_ptr<FakeAudioLog> log) : log_(std::move(log)) {}
    bool load(const fs::path& clip) override {
        log_->calls.push_back("load " + clip.generic_string());
        loaded_ = log_->clip_present;
        return loaded_;
    }
    bool loaded() const override { return loaded_; }
    void set_volume_db(double db) override { log_->calls.push_back("volume " + std::to_string(static_cast<int>(db))); }
    void play() override {
        playing_ = true;
        log_->calls.push_back("play");
    }
    void stop() override {
        playing_ = false;
        log_->calls.push_back("stop");
    }
    bool playing() const override { return playing_; }

private:
    std::shared_ptr<FakeAudioLog> log_;
    bool loaded_ = false;
    bool playing_ = false;
};

// The disk, with single steps that can be made to fail.
class FaultyFiles final : public Files {
public:
    explicit FaultyFiles(fs::path root) : disk_(std::move(root)) {}
    std::function<bool(const fs::path&)> fail_write;          // true: this write fails after a partial write
    std::errc write_error = std::errc::no_space_on_device;    // the reason a failed write gives
    std::function<void(const fs::path&, const fs::path&)> on_rename;  // runs before each rename
    std::function<bool(const fs::path&)> fail_rename;         // true: renaming this file fails (EROFS)
    bool no_links = false;                                    // a file system without hard links
    // When it gives a reason, reading this file fails with it (EACCES, EIO...) and nothing is read.
    std::function<std::optional<std::error_code>(const fs::path&)> fail_read;
    int writes = 0, copies = 0, links = 0;

    fs::path root() const override { return disk_.root(); }
    bool exists(const fs::path& p) const override { return disk_.exists(p); }
    std::optional<std::string> read(const fs::path& p) const override {
        if (fail_read) {
            if (std::optional<std::error_code> why = fail_read(p)) {
                error_ = *why;
                return std::nullopt;
            }
        }
        auto text = disk_.read(p);
        if (!text) error_ = disk_.last_error();
        return text;
    }
    bool write(const fs::path& p, std::string_view data, WriteOptions o) override {
        ++writes;
        if (fail_write && fail_write(p)) {
            disk_.write(p, data.substr(0, data.size() / 3), o);
            error_ = std::make_error_code(write_error);
            return false;
        }
        return track(disk_.write(p, data, o));
    }
    bool copy(const fs::path& a, const fs::path& b) override {
        ++copies;
        if (fail_write && fail_write(b)) {
            error_ = std::make_error_code(write_error);
            return false;
        }
        return track(disk_.copy(a, b));
    }
    bool link(const fs::path& a, const fs::path& b) override {
        ++links;
        if (no_links) {
            error_ = std::make_error_code(std::errc::operation_not_supported);
            return false;
        }
        return track(disk_.link(a, b));
    }
    bool rename(const fs::path& a, const fs::path& b) override {
        if (on_rename) on_rename(a, b);
        if (fail_rename && fail_rename(a)) {
            error_ = std::make_error_code(std::errc::read_only_file_system);
            return false;
        }
        return track(disk_.rename(a, b));
    }
    bool remove(const fs::path& p) override { return disk_.remove(p); }
    bool make_dirs(const fs::path& p) override { return track(disk_.make_dirs(p)); }
    bool sync_dir(const fs::path& p) override { return track(disk_.sync_dir(p)); }
    std::vector<std::string> list(const fs::path& dir) const override { return disk_.list(dir); }
    fs::path resolve(const fs::path& p) const override { return disk_.resolve(p); }
    std::unique_ptr<FileLock> lock(const fs::path& p) override {
        auto held = disk_.lock(p);
        if (!held) error_ = disk_.last_error();
        return held;
    }
    std::error_code last_error() const override { return error_; }

private:
    bool track(bool ok) {
        if (!ok) error_ = disk_.last_error();
        return ok;
    }
    DiskFiles disk_;
    mutable std::error_code error_;
};

inline fs::path fixture_data() { return fs::path(VELMORA_SOURCE_DIR) / "tests/game/rules/fixture"; }
// The rules on the fixture data, with seeded sources: the same calls give the same results.
inline Rules fixture_rules(std::uint64_t seed = 1) {
    return Rules(DataDir(fixture_data()), seeded_uniform(seed), seeded_crypto(seed));
}

inline const char* const TEST_ENDPOINT = "https://velmora.test";

// The fakes wired together over one per-user directory, which outlives each Velmora started on it,
// so a test can restart the game as a player would.
struct Rig {
    TempDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<FakeTransport> net = std::make_shared<FakeTransport>();
    std::shared_ptr<FaultyFiles> files = std::make_shared<FaultyFiles>(dir.path());
    std::shared_ptr<FakeAudioLog> audio = std::make_shared<FakeAudioLog>();
    std::shared_ptr<Transport> transport;  // when set, used instead of `net`
    std::string endpoint = TEST_ENDPOINT;
    long timeout_ms = 7000;
    std::uint64_t seed = 7;
    bool background_save = false;  // the game's writer thread; off, a save is on disk when its call returns

    // What the session told the screens, in order: "changed", "feedback:<text>", "result:<ok>:<text>".
    std::vector<std::string> events;

    Rig() {
        net->snapshot = [this] { return slurp(prefs_file()); };
    }

    Services services() {
        Services s;
        s.platform = platform;
        s.files = files;
        s.clock = clock;
        s.transport = transport ? transport : net;
        auto log = audio;
        s.make_audio = [log] {
            ++log->made;
            return std::make_unique<FakeAudio>(log);
        };
        s.uniform = seeded_uniform(seed);
        s.crypto = seeded_crypto(seed++);
        s.data_dir = fixture_data();
        s.ambient_clip = "assets/stream.wav";
        s.endpoint = endpoint;
        s.request_timeout_ms = timeout_ms;
        s.background_save = background_save;
        return s;
    }

    std::unique_ptr<Velmora> start() {
        auto v = std::make_unique<Velmora>(services());
        listen(*v);
        return v;
    }

    void listen(Velmora& v) {
        v.changed.subscribe([this] { events.push_back("changed"); });
        v.feedback.subscribe([this](const std::string& m) { events.push_back("feedback:" + m); });
        v.connection_result.subscribe([this](bool ok, const std::string& m) {
            events.push_back(std::string("result:") + (ok ? "true" : "false") + ":" + m);
        });
    }

    fs::path prefs_file() const { return dir.path() / "preferences.cfg"; }
    fs::path save_file() const { return dir.path() / "field-v2.json"; }
    json prefs_on_disk() const { return json::parse(slurp(prefs_file())); }
    void store_prefs(const json& prefs) const { spill(prefs_file(), prefs.dump()); }
    std::string channel(const std::string& handle) const { return endpoint + "|" + handle; }
};

// A reply of the game server carrying a state, as login, resume and actions get it.
inline json server_state_reply(const json& state, std::int64_t now, const std::string& handle = "river_keeper") {
    return json{{"ok", true}, {"message", ""}, {"handle", handle}, {"token", "tok-" + handle},
                {"state", state}, {"economy", json{{"tank_cost", 99}}}, {"now", now}};
}

}  // namespace velmora::testing
