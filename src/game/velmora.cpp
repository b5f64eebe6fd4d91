#include "game/velmora.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>
#include <utility>

#include "game/protocol/patch.hpp"
#include "game/protocol/protocol.hpp"
#include "game/protocol/text.hpp"
#include "game/rules/json_parse.hpp"
#include "platform/file_failure.hpp"
#include "platform/install_dirs.hpp"
#include "platform/slow_files.hpp"
#include "platform/system_services.hpp"
#include "platform/utf8_path.hpp"

#ifndef VELMORA_ENDPOINT
#define VELMORA_ENDPOINT "http://127.0.0.1:8787"
#endif

namespace velmora {

using protocol::Route;

namespace fs = std::filesystem;

namespace {

const char* const PREFS_FILE = "preferences.cfg";
const char* const SAVE_FILE = "field-v2.json";
const char* const SILENT_SAVE_FILE = "field.json";
const char* const AMBIENT_CLIP = "assets/stream.wav";
// Held by the copy of the game that plays on the saves of its directory.
const char* const LOCK_FILE = "velmora.lock";
constexpr double AMBIENT_DB = -20.0;
constexpr double JOB_CHECK_SECONDS = 3.0;
// Saves that could not be read are kept beside the save under a name that says so; the oldest go
// beyond this many, so a save that breaks at every start cannot fill the disk.
constexpr std::size_t KEPT_DAMAGED = 5;

const char* const NO_DIRECTORY = "找不到存档目录，本局进度不会保存";
const char* const SAVE_BLOCKED = "原档无法移开，本局进度不会保存";
const char* const SAVE_RECOVERED = "存档恢复正常，进度已保存";
const char* const CLOCK_MOVED = "设备时钟似乎被调整过，游戏已按当前时间继续";

// Why a file of the game could not be written, as the player is told it.
std::string write_failure(std::error_code why) {
    switch (file_failure_kind(why)) {
    case FileFailure::disk_full: return "磁盘已满";
    case FileFailure::read_only:
    case FileFailure::no_permission: return "存档目录不可写";
    default: return "写入出错";
    }
}

std::string save_failure(std::error_code why) { return "进度未能保存：" + write_failure(why) + "，下次操作时再试"; }

// Why a save could not be opened, as the player is told it.
std::string open_failure(std::error_code why) {
    switch (file_failure_kind(why)) {
    case FileFailure::no_permission: return "没有读取权限";
    case FileFailure::io_error: return "磁盘读取出错";
    case FileFailure::read_only: return "存档所在的磁盘只读";
    case FileFailure::disk_full: return "磁盘已满";
    default: return "读取出错";
    }
}

// UTC, sortable, and safe in a file name on every platform.
std::string file_stamp(std::int64_t t) {
    using namespace std::chrono;
    const sys_seconds at{seconds(t)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{at - day};
    char buf[80];  // room for any int in every field, so the compiler sees no truncation
    std::snprintf(buf, sizeof buf, "%04d%02u%02u-%02d%02d%02d", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return buf;
}

// A path as the player is told it: under the home directory as "~/...", so it fits a toast.
std::string shown_path(const fs::path& path) {
    const std::string text = path_text(path);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return text;
    std::string prefix = home;
    if (prefix.back() != '/') prefix += '/';
    return text.rfind(prefix, 0) == 0 ? "~/" + text.substr(prefix.size()) : text;
}

// Text the player typed may hold anything; a broken byte must not stop the request being written.
std::string to_text(const json& value) { return dump_json(value, json::error_handler_t::replace); }

// Text from a file or the network: whatever does not parse (broken UTF-8 included) is null.
json parse_or_null(std::string_view text) {
    try {
        return parse_json(text);
    } catch (const json::exception&) {
        return nullptr;
    }
}

json parse_record(const std::optional<std::string>& text) { return text ? parse_or_null(*text) : json(nullptr); }

json failure(const std::string& message, bool network) {
    json reply = {{"ok", false}};
    if (network) reply["network"] = true;
    reply["message"] = message;
    return reply;
}

}  // namespace

// The one thread that puts the local save on disk. It holds at most one save waiting behind the
// one being written, and a newer save replaces the waiting one: a burst of actions costs one more
// write, and a crash loses at most what was handed over since the last write that finished.
class Velmora::SaveWriter {
public:
    struct Result {
        bool ok;
        std::error_code why;
    };
    using Write = std::function<bool(const std::string&, std::error_code&)>;

    explicit SaveWriter(Write write) : write_(std::move(write)), thread_([this] { run(); }) {}
    // Writes what is still waiting before the thread ends.
    ~SaveWriter() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void submit(std::string text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_ = std::move(text);
        }
        wake_.notify_all();
    }
    void flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !waiting_ && !writing_; });
    }
    std::vector<Result> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(results_, {});
    }
    // A save waiting or being written, or the outcome of one not yet taken.
    bool busy() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_ || writing_ || !results_.empty();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || waiting_; });
            if (!waiting_) return;
            std::string text = std::move(*waiting_);
            waiting_.reset();
            writing_ = true;
            lock.unlock();
            Result r{false, {}};
            r.ok = write_(text, r.why);
            lock.lock();
            writing_ = false;
            results_.push_back(r);
            idle_.notify_all();
        }
    }

    Write write_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<std::string> waiting_;
    bool writing_ = false, stop_ = false;
    std::vector<Result> results_;
    std::thread thread_;  // last: started once everything it reads is made
};

std::string Velmora::default_endpoint() {
    std::string endpoint = VELMORA_ENDPOINT;
#if defined(VELMORA_DEV_BUILD)
    if (const char* override_url = std::getenv("VELMORA_ENDPOINT_OVERRIDE"); override_url && *override_url)
        endpoint = override_url;
#endif
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    return endpoint;
}

Services game_services(int argc, const char* const* argv) {
    Services s;
    s.platform = std::make_shared<SdlPlatform>(argc, argv);
    // Without a per-user directory the root stays empty and nothing is saved: the working directory
    // may be shared or world-readable, and the preferences hold the session token.
    s.files = user_files();
#if defined(VELMORA_DEV_BUILD)
    if (const char* slow = std::getenv("VELMORA_SLOW_SAVE_MS"); slow && std::atoi(slow) > 0)
        s.files = std::make_shared<SlowFiles>(s.files, std::chrono::milliseconds(std::atoi(slow)));
#endif
    s.clock = system_clock();
    s.transport = system_transport();
    s.make_audio = [] { return std::make_unique<MixerAudio>(); };
    s.data_dir = packaged_data_dir();
    s.ambient_clip = packaged_file(packaged_ambient_clip());
    s.endpoint = home_endpoint();
    if (s.endpoint.empty()) s.endpoint = Velmora::default_endpoint();
    s.background_save = background_saves();
    return s;
}

Velmora::Velmora(Services services)
    : rules(DataDir(services.data_dir.empty() ? packaged_data_dir() : services.data_dir),
            services.uniform ? services.uniform : system_uniform(),
            services.crypto ? services.crypto : system_crypto()),
      ENDPOINT(services.endpoint.empty() ? default_endpoint() : services.endpoint),
      services_(std::move(services)) {
    mode_ = android() ? Mode::Gate : Mode::Local;
    start_up();
}

Velmora::~Velmora() {
    if (audio) audio->stop();
    // The last save is on disk before the session goes: exit flushes like a close.
    writer_.reset();
}

bool Velmora::android() const { return services_.platform && services_.platform->name() == "Android"; }

fs::path Velmora::prefs_path() const { return services_.files->root() / PREFS_FILE; }

void Velmora::start_up() {
    const std::vector<std::string> none;
    const auto& args = services_.platform ? services_.platform->args() : none;
    auto has_arg = [&](const char* a) { return std::find(args.begin(), args.end(), a) != args.end(); };

    if (has_arg("--worker")) {
        worker_ = true;
        return;
    }
    silent = services_.platform && services_.platform->dev_build() && has_arg("--test");

    const fs::path root = services_.files->root();
    if (root.empty()) {
        // session_file stays "": the game is played, nothing is saved, and the player knows it.
        tell_later(NO_DIRECTORY);
    } else if (silent) {
        fs::path dir = root / "qa" / std::to_string(services_.platform->pid());
        if (services_.files->make_dirs(dir))
            session_file = path_text(dir / SILENT_SAVE_FILE);
        else
            tell_later(NO_DIRECTORY);
    } else {
        session_file = path_text(root / SAVE_FILE);
    }
    writer_tag_ = "." + std::to_string(services_.platform ? services_.platform->pid() : 0);
    if (!session_file.empty()) hold_save_lock(utf8_path(session_file).parent_path());

    if (!silent && !root.empty()) read_prefs();
    if (!as_text(get(prefs_, "token")).empty()) mode_ = Mode::Gate;
    if (mode_ == Mode::Local) load_local();

    if (services_.make_audio) {
        audio = services_.make_audio();
        if (audio) {
            audio->set_volume_db(AMBIENT_DB);
            audio->load(services_.ambient_clip.empty() ? packaged_file(AMBIENT_CLIP) : services_.ambient_clip);
        }
    }
    set_audio(is_true(get(prefs_, "sound")));

    if (!silent && !as_text(get(prefs_, "token")).empty()) end_of_frame_.push_back([this] { resume_account(); });
}

void Velmora::read_prefs() {
    const fs::path path = prefs_path();
    if (!services_.files->exists(path)) return;
    json stored = parse_record(services_.files->read(path));
    if (!stored.is_object()) return;
    // A value of the wrong kind (a hand-edited file) keeps the default rather than reaching screens
    // that read these keys as a boolean or a text.
    for (const char* key : {"motion", "sound"})
        if (get(stored, key).is_boolean()) prefs_[key] = stored[key];
    if (get(stored, "token").is_string()) prefs_["token"] = stored["token"];
    if (get(stored, "pending").is_object()) prefs_["pending"] = stored["pending"];
    if (get(stored, "devices").is_object()) prefs_["devices"] = stored["devices"];
    // A token issued by another server is never sent to this one.
    if (has(stored, "url") && stored["url"] != json(ENDPOINT)) prefs_["token"] = "";
}

void Velmora::save_prefs() {
    // Worker mode never read the file, so writing its defaults would destroy the stored token and
    // any pending mutation; a second copy of the game would write over the first one's.
    if (silent || worker_ || second_copy_ || services_.files->root().empty()) return;
    json record = prefs_;
    // The address the token belongs to, so a build for another server drops it at start.
    record["url"] = ENDPOINT;
    const fs::path path = prefs_path();
    fs::path tmp = path;
    tmp += ".tmp";
    // Written beside and renamed into place: the file holds the pending mutation, which must survive
    // exactly the crash that cuts a write short.
    Files& files = *services_.files;
    const bool written = files.write(tmp, to_text(record), {.owner_only = true, .durable = true}) &&
                         files.rename(tmp, path) && files.sync_dir(path.parent_path());
    if (written) {
        prefs_failing_ = PrefsTold::nothing;
        return;
    }
    const std::error_code why = files.last_error();
    // The temporary file holds the session token: it never stays behind.
    files.remove(tmp);
    // Said once, and once more when what is lost is an online action waiting for the server's word.
    const bool pending = get(prefs_, "pending").is_object() && !prefs_["pending"].empty();
    const PrefsTold now_failing = pending ? PrefsTold::pending : PrefsTold::settings;
    if (prefs_failing_ >= now_failing) return;
    prefs_failing_ = now_failing;
    std::fprintf(stderr, "velmora: the preferences %s could not be written: %s\n", path_text(path).c_str(),
                 why.message().c_str());
    tell_later(pending ? "设置未能保存：" + write_failure(why) + "\n未确认的线上操作重启后无法保留"
                       : "设置未能保存：" + write_failure(why));
}

Velmora::Verdict Velmora::examine(const fs::path& path, std::int64_t now, json& out, std::error_code& why) {
    std::optional<std::string> text = services_.files->read(path);
    if (!text) {
        why = services_.files->last_error();
        return Verdict::unreadable;
    }
    if (text->size() > Rules::MAX_SAVE_BYTES) return Verdict::oversized;
    json candidate = parse_or_null(*text);
    if (!candidate.is_object()) return Verdict::damaged;
    const json& v = get(candidate, "v");
    // Read by a newer game only: an older one would lose what it does not know.
    if (v.is_number() && as_int(v) > 2) return Verdict::newer;
    if (as_int(v) != 2 || !candidate.contains("tanks")) return Verdict::damaged;
    if (!Rules::bring_into_range(candidate)) return Verdict::damaged;
    // A file that passes the checks but is damaged inside must not stop the game from starting.
    try {
        if (Rules::rebase(candidate, now)) clock_moved_ = true;
        rules.settle(candidate, now);
    } catch (const std::exception&) {
        return Verdict::damaged;
    }
    out = std::move(candidate);
    return Verdict::accepted;
}

std::optional<std::string> Velmora::keep_aside(const fs::path& path, Verdict why, bool backup) {
    Files& files = *services_.files;
    const fs::path save = utf8_path(session_file);
    const std::string stem = path_text(save.stem());
    const std::string ext = path_text(save.extension());
    const std::string tag = why == Verdict::newer ? "newer" : why == Verdict::oversized ? "oversized" : "damaged";
    const std::string base = stem + (backup ? ".bak." : ".") + tag + "-" + file_stamp(services_.clock->now());
    std::string name = base + ext;
    for (int n = 2; files.exists(save.parent_path() / utf8_path(name)) && n < 1000; ++n)
        name = base + "-" + std::to_string(n) + ext;
    // Renamed, not copied: the kept file is byte for byte what was there.
    if (!files.rename(path, save.parent_path() / utf8_path(name))) {
        std::fprintf(stderr, "velmora: the save %s could not be read and could not be moved aside (%s); "
                             "nothing is saved this run\n",
                     path_text(path).c_str(), files.last_error().message().c_str());
        return std::nullopt;
    }
    files.sync_dir(save.parent_path());
    std::fprintf(stderr, "velmora: the save %s could not be used (%s); kept as %s\n", path_text(path).c_str(),
                 tag.c_str(), path_text(save.parent_path() / utf8_path(name)).c_str());
    return name;
}

namespace {

// How far a save's text had got: its "last", found even in a file cut short or broken after it.
std::int64_t settled_until(const std::string& text) {
    json whole = parse_or_null(text);
    if (whole.is_object() && get(whole, "last").is_number()) return as_int(get(whole, "last"));
    static const std::string key = "\"last\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t i = at + key.size();
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
        std::size_t end = i;
        while (end < text.size() && end - i < 18 && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > i) return std::stoll(text.substr(i, end - i));
    }
    return 0;
}

}  // namespace

void Velmora::prune_kept(const std::string& tag) {
    Files& files = *services_.files;
    const fs::path save = utf8_path(session_file);
    const std::string stem = path_text(save.stem()), ext = path_text(save.extension());
    const std::string marker = "." + tag + "-";
    // By the time in the name, so the newest are kept whatever the directory order.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& name : files.list(save.parent_path())) {
        if (name.rfind(stem + ".", 0) != 0 || name.size() < ext.size() ||
            name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        std::size_t at = name.find(marker, stem.size());
        if (at == std::string::npos) continue;
        kept.emplace_back(name.substr(at + marker.size()), name);
    }
    if (kept.size() <= KEPT_DAMAGED) return;
    std::sort(kept.begin(), kept.end());
    // Beyond the newest few, a kept file goes only when the game in play has at least its progress:
    // a file larger than the save in use, or settled later, may be the player's real game behind a
    // fresh start, and is kept whatever its age.
    const std::size_t in_use = to_text(state_).size();
    const std::int64_t in_use_until = as_int(get(state_, "last"));
    for (std::size_t i = 0; i + KEPT_DAMAGED < kept.size(); ++i) {
        const fs::path path = save.parent_path() / utf8_path(kept[i].second);
        std::optional<std::string> text = files.read(path);
        if (!text || text->size() > in_use || settled_until(*text) > in_use_until) continue;
        files.remove(path);
    }
}

void Velmora::load_local() {
    // The writer stays off the files while they are read, and its last save is the one read.
    flush_save();
    rules.set_economy(json::object());
    state_ = json::object();
    main_is_save_ = false;
    const std::int64_t t = services_.clock->now();
    const fs::path file = utf8_path(session_file);
    fs::path backup = file;
    backup += ".bak";
    struct Problem {
        Verdict why;
        bool backup;
        std::optional<std::string> kept;
        std::error_code error;
        fs::path path;
    };
    std::vector<Problem> problems;
    bool from_backup = false;
    for (const fs::path& path : {file, backup}) {
        if (session_file.empty() || !services_.files->exists(path)) continue;
        json candidate;
        std::error_code error;
        Verdict why = examine(path, t, candidate, error);
        if (why == Verdict::accepted) {
            state_ = std::move(candidate);
            from_backup = path == backup;
            main_is_save_ = !from_backup;
            break;
        }
        if (why == Verdict::unreadable) {
            // Not damaged: its bytes were never seen. It stays where it is, and nothing is saved
            // over it until a later start can read it.
            std::fprintf(stderr, "velmora: the save %s could not be opened (%s); nothing is saved this run\n",
                         path_text(path).c_str(), error.message().c_str());
            saves_blocked_ = true;
            problems.push_back({why, path == backup, std::nullopt, error, path});
            continue;
        }
        // The copy that holds the save sees to it; this one changes nothing on the disk.
        if (second_copy_) continue;
        // Moved aside before anything is written, so no save or backup step can replace it.
        std::optional<std::string> kept = keep_aside(path, why, path == backup);
        if (!kept) saves_blocked_ = true;
        problems.push_back({why, path == backup, kept, {}, path});
    }
    if (!has_state()) {
        state_ = rules.fresh(t);
        rules.settle(state_, t);
    }
    if (clock_moved_) {
        clock_moved_ = false;
        std::fprintf(stderr, "velmora: the save's times did not fit the device's clock (set ahead and back, or "
                             "started at 1970); they were moved to now\n");
        tell_later(CLOCK_MOVED);
    }
    // A newer game's save is a real player's progress and is never pruned.
    for (const Problem& p : problems)
        if (p.kept && p.why != Verdict::newer) prune_kept(p.why == Verdict::oversized ? "oversized" : "damaged");
    if (!problems.empty()) {
        const Problem& first = problems.front();
        if (first.why == Verdict::unreadable) {
            tell_later("存档无法打开：" + open_failure(first.error) + "，能读取后重启游戏即可继续\n本局不会保存，原档仍在 " +
                       shown_path(first.path));
        } else {
            std::string what = first.backup ? "备份存档" : "存档";
            what += first.why == Verdict::newer       ? "来自更新版本的游戏"
                    : first.why == Verdict::oversized ? "大得异常"
                                                      : "无法读取";
            what += from_backup ? "，已改用备份继续" : "，已重新开始";
            std::string where = first.kept ? "原档另存为同目录下的 " + *first.kept : SAVE_BLOCKED;
            tell_later(what + "\n" + where);
        }
    }
    save_local();
}

void Velmora::tell_later(const std::string& text) {
    std::weak_ptr<int> alive = alive_;
    end_of_frame_.push_back([this, alive, text] {
        if (!alive.expired()) feedback.emit(text);
    });
}

bool Velmora::write_save(const std::string& text, std::error_code& why) {
    Files& files = *services_.files;
    const fs::path file = utf8_path(session_file);
    // A save that is a link (to a synced folder, say) is written where the link points, so it stays
    // a link; the new text is renamed into place in that directory, the only place a rename is atomic.
    const fs::path target = files.resolve(file);
    fs::path backup = file, backup_tmp = file;
    backup += ".bak";
    backup_tmp += ".bak" + writer_tag_ + ".tmp";
    fs::path tmp = target;
    tmp += writer_tag_ + ".tmp";
    // A write that fails part-way (a full disk) leaves the previous save and its backup untouched.
    if (!files.write(tmp, text, {.owner_only = false, .durable = true})) {
        why = files.last_error();
        files.remove(tmp);
        return false;
    }
    // The backup is replaced by a rename too, so ".bak" is at every instant a complete earlier save.
    // A second name for the current save costs nothing; a copy is the fallback where links are not
    // supported (or the save lies on another disk). When neither works the older backup stays,
    // still a complete save. The link is made to the file itself, never to a symbolic link.
    if (main_is_save_ && files.exists(target)) {
        files.remove(backup_tmp);
        const bool made = files.link(target, backup_tmp) || files.copy(target, backup_tmp);
        if (!made || !files.rename(backup_tmp, backup)) files.remove(backup_tmp);
    }
    if (!files.rename(tmp, target)) {
        why = files.last_error();
        files.remove(tmp);
        return false;
    }
    main_is_save_ = true;
    // The rename itself is only on disk once the directory is.
    if (!files.sync_dir(target.parent_path())) {
        why = files.last_error();
        return false;
    }
    return true;
}

void Velmora::hold_save_lock(const fs::path& dir) {
    Files& files = *services_.files;
    lock_ = files.lock(dir / LOCK_FILE);
    if (!lock_) {
        const std::error_code why = files.last_error();
        if (why == std::errc::resource_unavailable_try_again || why == std::errc::operation_would_block) {
            // Another copy plays on this save: this one may look, never write, or the two would
            // overwrite each other's progress.
            second_copy_ = true;
            saves_blocked_ = true;
            std::fprintf(stderr, "velmora: the game is already open on %s; this copy saves nothing\n",
                         path_text(dir).c_str());
        }
        // A lock that cannot be made at all (a read-only directory) guards nothing worth stopping for:
        // the saves themselves will say what is wrong.
        return;
    }
    // Only the holder of the lock writes, so a temporary file of any writer that is not running is
    // a leftover of one that was stopped mid-save.
    const std::string stem = path_text(utf8_path(session_file).filename());
    for (const std::string& name : files.list(dir)) {
        const bool ours = name.rfind(stem + ".", 0) == 0 && name.size() > 4 &&
                          name.compare(name.size() - 4, 4, ".tmp") == 0;
        if (ours) files.remove(dir / utf8_path(name));
    }
}

std::string Velmora::outcome(bool ok, std::error_code why, bool repeat) {
    if (!ok) {
        const bool first = !save_failing_;
        if (first)
            std::fprintf(stderr, "velmora: the save %s could not be written: %s\n", session_file.c_str(),
                         why.message().c_str());
        save_failing_ = true;
        last_failure_ = why;
        return first || repeat ? save_failure(why) : "";
    }
    if (!save_failing_) return "";
    save_failing_ = false;
    return SAVE_RECOVERED;
}

std::string Velmora::store_local(bool repeat) {
    if (mode_ != Mode::Local || !has_state() || session_file.empty() || saves_blocked_) return "";
    // The text is made here, on the frame thread that owns the state; only the disk waits elsewhere.
    std::string text = to_text(state_);
    if (services_.background_save) {
        if (!writer_)
            writer_ = std::make_unique<SaveWriter>(
                [this](const std::string& t, std::error_code& why) { return write_save(t, why); });
        writer_->submit(std::move(text));
        // What this write comes to is told from update() once it is known; meanwhile an action made
        // while saving fails says so again rather than showing its own message.
        return save_failing_ && repeat ? save_failure(last_failure_) : "";
    }
    std::error_code why;
    const bool ok = write_save(text, why);
    return outcome(ok, why, repeat);
}

bool Velmora::report_saves() {
    if (!writer_) return false;
    bool told_any = false;
    for (const SaveWriter::Result& r : writer_->take()) {
        std::string told = outcome(r.ok, r.why, false);
        if (told.empty()) continue;
        feedback.emit(told);
        told_any = true;
    }
    return told_any;
}

void Velmora::flush_save() {
    if (!writer_) return;
    writer_->flush();
    report_saves();
}

void Velmora::save_before_exit() {
    if (has_state()) store_local(false);
    if (writer_) writer_->flush();
}

void Velmora::save_local() {
    std::string told = store_local(false);
    if (!told.empty()) feedback.emit(told);
}

void Velmora::set_audio(bool on) {
    prefs_["sound"] = on;
    if (audio) {
        if (on && audio->loaded())
            audio->play();
        else
            audio->stop();
    }
    save_prefs();
}

bool Velmora::motion() const {
    // Only an explicit false turns the water and limb animation off.
    const json& m = get(prefs_, "motion");
    return !(m.is_boolean() && !m.get<bool>());
}

bool Velmora::sound() const { return is_true(get(prefs_, "sound")); }

bool Velmora::signed_in() const { return !as_text(get(prefs_, "token")).empty(); }

void Velmora::set_motion(bool on) {
    prefs_["motion"] = on;
    save_prefs();
}

std::int64_t Velmora::now() const {
    if (mode_ == Mode::Online) return remote_time + (services_.clock->ticks_ms() - remote_ticks) / 1000;
    return services_.clock->now();
}

bool Velmora::update(double dt) {
    bool ran = false;
    if (services_.transport) {
        const std::size_t waiting = services_.transport->in_flight();
        services_.transport->poll();
        ran = services_.transport->in_flight() < waiting;
    }
    ran = report_saves() || ran;

    if (has_state()) {
        _clock += dt;
        if (_clock >= JOB_CHECK_SECONDS) {
            // The excess is dropped: a long frame does not bring the next check forward.
            _clock = 0;
            if (mode_ == Mode::Local && Rules::rebase(state_, now())) {
                save_local();
                feedback.emit(CLOCK_MOVED);
                changed.emit();
                ran = true;
            }
            if (!busy && job_due()) {
                action("sync", json::object(), false);
                ran = true;
            }
        }
    }

    std::vector<std::function<void()>> queued;
    queued.swap(end_of_frame_);
    for (auto& run : queued) run();
    return ran || !queued.empty();
}

double Velmora::next_update_in() const {
    // curl is polled, not waited on: while a transfer runs the loop comes back at a frame's pace.
    constexpr double TRANSFER_POLL_SECONDS = 0.015;
    if (!end_of_frame_.empty()) return 0;
    if (services_.transport && services_.transport->in_flight() > 0) return TRANSFER_POLL_SECONDS;
    // A save on the disk: what came of it is told as soon as it is known.
    if (writer_ && writer_->busy()) return TRANSFER_POLL_SECONDS;
    if (has_state()) return std::max(0.0, JOB_CHECK_SECONDS - _clock);
    return 1e30;
}

bool Velmora::job_due() const {
    const json& jobs = get(state_, "jobs");
    if (!jobs.is_array()) return false;
    const std::int64_t t = now();
    return std::any_of(jobs.begin(), jobs.end(), [t](const json& job) { return as_int(get(job, "ready")) <= t; });
}

void Velmora::on_pause() {
    if (has_state()) save_local();
    // Paused or closing: the process may be stopped or killed at any moment from here.
    flush_save();
}

void Velmora::action(const std::string& op, const json& args, bool notify, Done done) {
    auto answer = [&](const json& reply) {
        if (done) done(reply);
    };
    if (mode_ == Mode::Gate || (android() && mode_ != Mode::Online)) return answer(result(false, "请先登录"));
    if (busy) {
        if (notify) feedback.emit("上一步操作正在保存");
        return answer(json{{"ok", false}});
    }
    const json a = args.is_null() ? json::object() : args;
    if (mode_ == Mode::Online)
        return mutate(protocol::path(Route::Action), json{{"op", op}, {"args", a}}, notify, std::move(done));
    // Worker mode holds no state to act on.
    if (!has_state()) return answer(json{{"ok", false}});

    // A clock set back while the game runs: the state follows it before the action is run at all.
    if (Rules::rebase(state_, now())) feedback.emit(CLOCK_MOVED);
    json reply = rules.apply(state_, op, a, now());
    // What the save says wins over the action's own message: "已投下龟粮" over a save that failed
    // would tell the player the feeding was kept.
    const std::string told = store_local(notify);
    if (!told.empty()) {
        feedback.emit(told);
    } else if (notify) {
        std::string message = as_text(get(reply, "message"));
        if (!message.empty()) feedback.emit(message);
    }
    changed.emit();
    answer(reply);
}

void Velmora::request(const std::string& path, const json& body, Method method, Done done) {
    const std::string bare = path.substr(0, path.find('?'));
    const std::string token = as_text(get(prefs_, "token"));
    HttpRequest r;
    r.method = method == Method::GET ? "GET" : "POST";
    r.url = ENDPOINT + path;
    r.timeout_ms = services_.request_timeout_ms;
    r.headers.push_back("Content-Type: application/json");
    const std::optional<Route> known = protocol::route_of(bare);
    const bool signing_in = known == Route::Login || known == Route::Register;
    if (!token.empty() && !signing_in)
        r.headers.push_back("Authorization: Bearer " + token);
    if (method != Method::GET) r.body = body.is_null() ? "{}" : to_text(body);

    if (!services_.transport) {
        if (done) done(failure("暂时无法连接，请重试", true));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    const bool online_at_send = mode_ == Mode::Online;
    services_.transport->send(std::move(r), [this, alive, bare, token, online_at_send, done = std::move(done)](
                                                const HttpResponse& response) {
        if (alive.expired()) return;
        json reply = map_response(response, bare, token, online_at_send);
        if (done) done(reply);
    });
}

json Velmora::map_response(const HttpResponse& response, const std::string& path, const std::string& token_sent,
                           bool online_at_send) {
    using Outcome = HttpResponse::Outcome;
    if (response.outcome == Outcome::not_started) return failure("暂时无法连接，请重试", true);
    if (response.outcome == Outcome::no_response) return failure("暂时连不上服务器，操作可在重连后核对", true);
    if (response.status == 401 && path != protocol::path(Route::Login) && path != protocol::path(Route::Register) &&
        path != protocol::path(Route::Logout)) {
        const std::string expired = "登录已过期，请重新登录";
        // Only the sign-in that made the request ends: a player who has meanwhile signed in afresh
        // keeps that new session, and a request made without any sign-in has none to end.
        const bool signed_in_then = !token_sent.empty() || online_at_send;
        if (signed_in_then && as_text(get(prefs_, "token")) == token_sent) lock_account(expired);
        return failure(expired, false);
    }
    if (response.status >= 500) return failure("服务暂时不可用，请稍后重试", true);
    json body = parse_or_null(response.body);
    if (!body.is_object()) return failure("连接中断，请稍后重试", true);
    return body;
}

std::string Velmora::device_channel(const std::string& handle) const {
    // Handles are one account whatever their case.
    std::string key = protocol::trim_text(handle);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ENDPOINT + "|" + key;
}

void Velmora::keep_device(const std::string& handle, const json& reply) {
    const std::string proof = as_text(get(reply, "device"));
    if (proof.empty()) return;
    if (!get(prefs_, "devices").is_object()) prefs_["devices"] = json::object();
    prefs_["devices"][device_channel(handle)] = proof;
}

void Velmora::login(const std::string& handle, const std::string& password, bool create) {
    if (busy) return;
    busy = true;
    auth_message = "";
    json body = {{"handle", protocol::trim_text(handle)}, {"password", password}};
    // This device's proof that it signed in to the account before: its attempts are then never
    // refused because of someone else's guessing.
    const std::string proof = as_text(get(get(prefs_, "devices"), device_channel(handle)));
    if (!create && !proof.empty()) body["device"] = proof;
    request(create ? protocol::path(Route::Register) : protocol::path(Route::Login), body, Method::POST, [this, handle](const json& reply) {
        busy = false;
        if (is_true(get(reply, "ok"))) {
            prefs_["token"] = as_text(get(reply, "token"));
            keep_device(handle, reply);
        }
        authenticate(reply);
    });
}

void Velmora::change_password(const std::string& current, const std::string& next, Done done) {
    if (busy || mode_ != Mode::Online) {
        if (done) done(json{{"ok", false}});
        return;
    }
    busy = true;
    json body = {{"password", current}, {"new_password", next}};
    const std::string proof = as_text(get(get(prefs_, "devices"), device_channel(account)));
    if (!proof.empty()) body["device"] = proof;
    request("/account/password", body, Method::POST, [this, done = std::move(done)](const json& reply) {
        busy = false;
        if (is_true(get(reply, "ok")) && mode_ == Mode::Online) {
            keep_device(account, reply);
            save_prefs();
        }
        const std::string message = has(reply, "message") ? as_text(get(reply, "message")) : "连接暂时中断";
        if (!message.empty()) feedback.emit(message);
        changed.emit();
        if (done) done(reply);
    });
}

void Velmora::logout_everywhere() {
    if (busy || mode_ != Mode::Online) return;
    busy = true;
    request("/account/logout_all", json::object(), Method::POST, [this](const json& reply) {
        busy = false;
        if (is_true(get(reply, "ok"))) {
            lock_account("");
            return;
        }
        // Nothing ended: the player stays signed in here and is told why.
        if (mode_ == Mode::Online) feedback.emit(has(reply, "message") ? as_text(get(reply, "message")) : "连接暂时中断");
        changed.emit();
    });
}

void Velmora::resume_account() {
    if (busy) return;
    busy = true;
    auth_message = "正在核对上次登录…";
    changed.emit();
    request(protocol::path(Route::Me), json::object(), Method::GET, [this](const json& reply) {
        busy = false;
        authenticate(reply);
    });
}

void Velmora::authenticate(const json& reply) {
    if (is_true(get(reply, "ok"))) {
        account = as_text(get(reply, "handle"));
        mode_ = Mode::Online;
        receive_state(reply);
        save_prefs();
        auth_message = "";
        changed.emit();
    } else {
        auth_message = has(reply, "message") ? as_text(get(reply, "message")) : "连接中断，请重试";
    }
    connection_result.emit(mode_ == Mode::Online, auth_message);
}

void Velmora::receive_state(const json& reply) {
    // A compact reply changes the state as the server sent it, which the game keeps apart from the
    // state it shows (that one is brought into range): the patch is made against the server's text.
    const json& patch = get(reply, protocol::PATCH);
    const json& base = get(reply, protocol::BASE);
    const json& revision = get(reply, protocol::REVISION);
    if (patch.is_object()) {
        if (revision_ < 0 || !base.is_number() || as_int(base) != revision_ || !held_.is_object()) {
            // Not against the state this game holds (the server sends none such): the next reply
            // brings the whole state.
            revision_ = -1;
            return;
        }
        protocol::apply_patch(held_, patch);
    } else {
        const json& received = get(reply, "state");
        held_ = received.is_object() ? received : json::object();
    }
    revision_ = revision.is_number_integer() || revision.is_number_unsigned() ? as_int(revision) : -1;
    state_ = held_;
    // The server runs the same rules, but a state it holds may have come from anywhere.
    if (has_state()) Rules::bring_into_range(state_);
    const json& economy = get(reply, "economy");
    rules.set_economy(economy.is_object() ? economy : json::object());
    remote_time = get(reply, "now").is_number() ? as_int(get(reply, "now")) : services_.clock->now();
    remote_ticks = services_.clock->ticks_ms();
}

void Velmora::logout() {
    if (busy) return;
    busy = true;
    request(protocol::path(Route::Logout), json::object(), Method::POST, [this](const json& reply) {
        busy = false;
        lock_account(is_true(get(reply, "ok")) ? "" : "已在本机退出，云端会话未能确认注销");
    });
}

void Velmora::open_gate() {
    if (busy) return;
    save_local();
    state_ = json::object();
    held_ = json::object();
    revision_ = -1;
    mode_ = Mode::Gate;
    auth_message = "";
    changed.emit();
}

void Velmora::trial() {
    if (android() || mode_ == Mode::Online || busy) return;
    mode_ = Mode::Local;
    prefs_["token"] = "";
    save_prefs();
    load_local();
    changed.emit();
}

void Velmora::sign_out_to_trial() {
    if (android() || mode_ == Mode::Online || busy) return;
    if (!as_text(get(prefs_, "token")).empty()) request(protocol::path(Route::Logout), json::object(), Method::POST, {});
    lock_account("");
    trial();
}

void Velmora::lock_account(const std::string& reason) {
    mode_ = Mode::Gate;
    prefs_["token"] = "";
    account = "";
    state_ = json::object();
    held_ = json::object();
    revision_ = -1;
    auth_message = reason;
    save_prefs();
    changed.emit();
}

std::string Velmora::photos_dir() const {
    // No per-user directory: no photos either, rather than files in the working directory.
    if (services_.files->root().empty()) return "";
    fs::path dir = session_file.empty() ? services_.files->root() : utf8_path(session_file).parent_path();
    std::error_code ec;
    fs::path absolute = fs::absolute(dir / "photos", ec);
    return path_text(ec ? dir / "photos" : absolute);
}

void Velmora::replace_state(json s) { state_ = std::move(s); }

void Velmora::record_tank() {
    if (has_state()) Rules::environment(state_);
}

std::int64_t Velmora::quote(const std::string& item) {
    if (!has_state()) return 0;
    return rules.shop_price(state_, item, now());
}

std::string Velmora::watched() const {
    std::string active = as_text(get(state_, "active"));
    return active.empty() ? preview : active;
}

void Velmora::send_mutation(const std::string& path, const json& body, Done done) {
    if (!protocol::is_mutation_route(path) || !body.is_object()) {
        if (done) done(result(false, "操作已失效，请重试"));
        return;
    }
    // The revision of the state held goes with each sending, outside the mutation itself (it is not
    // kept with a pending entry): the reply then carries only what changed since.
    auto sent = [this, body] {
        json out = body;
        out[protocol::HAVE] = revision_ < 0 ? json() : json(revision_);
        return out;
    };
    request(path, sent(), Method::POST, [this, path, sent, done](const json& reply) {
        // The first answer is in doubt: the same body, key and all, goes once more at once, and the
        // server answers a key it has seen with its first outcome.
        if (is_true(get(reply, "network")) && mode_ == Mode::Online) {
            request(path, sent(), Method::POST, done);
            return;
        }
        if (done) done(reply);
    });
}

void Velmora::mutate(const std::string& route, const json& payload, bool notify, Done done) {
    if (busy || mode_ != Mode::Online) {
        if (done) done(json{{"ok", false}});
        return;
    }
    busy = true;
    const std::string channel = ENDPOINT + "|" + account;
    if (!prefs_.contains("pending") || !prefs_["pending"].is_object()) prefs_["pending"] = json::object();

    const json& pending = prefs_["pending"];
    if (!pending.contains(channel)) return send_new_mutation(route, payload, notify, channel, std::move(done));

    const json entry = pending[channel];
    const json previous = has(entry, "body") ? entry["body"] : entry;
    const std::string action = protocol::path(Route::Action);
    const std::string old_route = has(entry, "route") ? as_text(entry["route"], action) : action;
    send_mutation(old_route, previous, [this, route, payload, notify, channel, previous, old_route,
                                        done = std::move(done)](const json& answer) {
        if (is_true(get(answer, "network")) || mode_ != Mode::Online) {
            busy = false;
            feedback.emit("上一次保存仍待确认，请重连后再试");
            if (done) done(answer);
            return;
        }
        prefs_["pending"].erase(channel);
        save_prefs();
        if (has(answer, "state") || has(answer, protocol::PATCH)) receive_state(answer);
        busy = false;
        changed.emit();
        if (old_route == route && protocol::same_mutation(previous, payload)) {
            // The replayed mutation was this very action: it is done, not sent a second time.
            if (notify) feedback.emit(has(answer, "message") ? as_text(get(answer, "message")) : "已核对上次操作");
            if (done) done(answer);
            return;
        }
        feedback.emit("已核对上次操作，请确认当前库存后再试");
        if (done) done(json{{"ok", false}});
    });
}

void Velmora::send_new_mutation(const std::string& route, const json& payload, bool notify,
                                const std::string& channel, Done done) {
    json body = payload.is_object() ? payload : json::object();
    body["key"] = random_hex(rules.crypto(), 16);
    // On disk before the request leaves: a crash or a lost answer from here on leaves it for a replay.
    prefs_["pending"][channel] = json{{"route", route}, {"body", body}};
    save_prefs();
    send_mutation(route, body, [this, notify, channel, done = std::move(done)](const json& response) {
        if (mode_ == Mode::Online && !is_true(get(response, "network"))) {
            prefs_["pending"].erase(channel);
            save_prefs();
        }
        busy = false;
        // A 401 to another request may have signed the account out meanwhile; its state is gone then.
        if (mode_ == Mode::Online && (has(response, "state") || has(response, protocol::PATCH)))
            receive_state(response);
        if (notify || !is_true(get(response, "ok")))
            feedback.emit(has(response, "message") ? as_text(get(response, "message")) : "连接暂时中断");
        changed.emit();
        if (done) done(response);
    });
}

const char* mode_name(Velmora::Mode mode) {
    switch (mode) {
    case Velmora::Mode::Gate: return "gate";
    case Velmora::Mode::Local: return "local";
    case Velmora::Mode::Online: return "online";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, Velmora::Mode mode) { return out << mode_name(mode); }

}  // namespace velmora
