// The session object: the one Velmora of a run. It owns the rules engine, the game state, the
// preferences, the mode (gate, local trial, online), the local save, the game clock, the ambient
// sound, the server link with its replay of unconfirmed mutations, and the three notifications
// the screens listen to. Everything outside the process reaches it through the injected Services.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "game/protocol/ops.hpp"
#include "game/rules/json.hpp"
#include "game/rules/random.hpp"
#include "game/rules/rules.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "game/rules_host/rules_host.hpp"
#include "platform/signal.hpp"
#include "platform/transport.hpp"

namespace velmora {

// What the session object needs from outside the process. The game fills it with game_services();
// a test replaces any part.
struct Services {
    std::shared_ptr<Platform> platform;
    // Rooted at the per-user data directory. An empty root means the platform has none: the game is
    // played without saving rather than writing the save and the session token anywhere else.
    std::shared_ptr<Files> files;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Transport> transport;
    // Makes the ambient player at start-up; worker mode never calls it. Empty means no sound.
    std::function<std::unique_ptr<AudioPlayer>()> make_audio;
    std::shared_ptr<CryptoSource> crypto;    // mutation keys; null means libsodium
    std::shared_ptr<UniformSource> uniform;  // the rules' generator; null means the system's
    std::filesystem::path data_dir;          // packaged data; empty means packaged_data_dir()
    std::filesystem::path ambient_clip;      // empty means the packaged "assets/stream.wav"
    std::string endpoint;                    // empty means Velmora::default_endpoint()
    long request_timeout_ms = 7000;
    // The durable write of the local save on a thread of its own, so a frame that saves is not a
    // dropped frame (the game). Off, the save is on disk when the call that made it returns.
    bool background_save = false;
};

// The real services of the game: SDL's platform and per-user directory, the disk, the system
// clocks, the curl transport and the SDL2_mixer player.
Services game_services(int argc, const char* const* argv);

class Velmora {
public:
    // A continuation: runs with the reply once it is there, from the frame loop's update().
    using Done = std::function<void(const json& reply)>;
    enum class Method { POST, GET };
    // Gate: the login screen, no state held. Local: the trial, its state in the local save.
    // Online: the state is the account's, as the server last sent it.
    enum class Mode { Gate, Local, Online };

    // Creates the rules engine (reading the packaged data; throws DataError when it cannot) and runs
    // the start-up: mode, preferences, local save, ambient sound, and a resume queued for the end of
    // the first frame.
    explicit Velmora(Services services);
    ~Velmora();
    Velmora(const Velmora&) = delete;
    Velmora& operator=(const Velmora&) = delete;

    // The compiled-in server address; a development build takes VELMORA_ENDPOINT_OVERRIDE instead
    // when that environment variable is set.
    static std::string default_endpoint();

    Rules rules;
    bool busy = false;
    std::string account;
    std::string auth_message;
    std::string preview = "N01";
    bool silent = false;
    std::string session_file;  // UTF-8 path; "" in worker mode
    std::int64_t remote_time = 0;
    std::int64_t remote_ticks = 0;
    std::unique_ptr<AudioPlayer> audio;
    const std::string ENDPOINT;

    Signal<> changed;
    Signal<const std::string&> feedback;
    Signal<bool, const std::string&> connection_result;

    // Frame loop: once per frame. Hands out the server replies that arrived, runs the job check and
    // then whatever was queued for the end of the frame (the resume at start). True when it ran
    // any of that (a reply, queued work, a sync, news of a save): what is shown may have changed.
    bool update(double dt);
    // Seconds until update() has work of its own again: a short poll while transfers are in
    // flight, else the next job check; a very long time while there is neither.
    double next_update_in() const;
    // The application is paused or its window asked to close: the save is written (or retried)
    // and on disk before this returns.
    void on_pause();
    // Waits until every save handed to the writer is on disk or has failed, and tells the player
    // what came of them. The save writes itself; this is for the moments it must be done.
    void flush_save();
    // The process is about to end at once (the display is gone): the state is written and on disk,
    // without a word to the screens, which may not be drawn again.
    void save_before_exit();

    std::int64_t now() const;
    // The monotonic millisecond clock of the session's services (timers that must not jump).
    std::int64_t ticks_ms() const { return services_.clock->ticks_ms(); }
    // Opens an address in the system browser through the platform (a driven or tested game opens none).
    bool open_url(const std::string& url) { return services_.platform->open_url(url); }
    // `done` runs with the reply; within the call in local trial mode and for refusals, later
    // (from update) when the reply has to come from the server.
    void action(const std::string& op, const json& args = json::object(), bool notify = true, Done done = {});
    void action(protocol::Op op, const json& args = json::object(), bool notify = true, Done done = {}) {
        action(std::string(protocol::name(op)), args, notify, std::move(done));
    }
    void mutate(const std::string& route, const json& payload, bool notify = true, Done done = {});
    void request(const std::string& path, const json& body = json::object(), Method method = Method::POST,
                 Done done = {});
    void login(const std::string& handle, const std::string& password, bool create);
    void resume_account();
    void logout();
    // Changes the account's password (the server ends every other session); the outcome is toasted
    // and `done` runs with the reply.
    void change_password(const std::string& current, const std::string& next, Done done = {});
    // Ends every session of the account on the server, this device's included.
    void logout_everywhere();
    void open_gate();
    void trial();
    // From the login screen with a stored sign-in whose server may be gone: signs out on this device
    // (the server is told if it answers; nobody waits for it) and opens the local trial. The online
    // progress stays on the server, and an unconfirmed mutation stays pending for that account.
    void sign_out_to_trial();
    void lock_account(const std::string& reason = "");
    // The preferences, as the screens read and change them; each change is written at once.
    bool motion() const;     // "水纹与肢体动画"; on unless turned off
    bool sound() const;      // the ambient sound
    bool signed_in() const;  // a session token is stored
    void set_motion(bool on);
    void set_audio(bool on);
    void save_prefs();
    void load_local();
    // Writes the local save. A save that fails keeps the state in memory, tells the player why and is
    // retried at the next action and on pause; a save that works again after failures says so.
    void save_local();
    std::string photos_dir() const;
    std::string watched() const;

    // Changed only by the session's own switches: start-up, login and resume, open_gate, trial and
    // lock_account.
    Mode mode() const { return mode_; }
    bool worker() const { return worker_; }
    bool has_state() const { return state_.is_object() && !state_.empty(); }
    // The game state, empty while in gate mode. Only the session's actions and the calls below
    // change it; the screens read it through the rules' typed views.
    const json& state() const { return state_; }
    // Adopts a whole state as the tools and tests set one up, as it is. Nothing is saved and nobody
    // is told: the caller rebuilds what it shows.
    void replace_state(json s);
    // The reads that record. A tank the player looks at without its water record gets the one the
    // rules make for it (the care sheet and the tank page show that water, and from then on it is
    // the tank's); a shop price shown is the day's quote, recorded so that what is charged is what
    // was shown. Screens call these when they open or show the price, never while drawing.
    void record_tank();
    std::int64_t quote(const std::string& item);
    // Another copy of the game holds this save: this one plays without saving anything, the local
    // save and the preferences alike.
    bool second_copy() const { return second_copy_; }
    // "preferences.cfg" in the per-user data directory.
    std::filesystem::path prefs_path() const;

private:
    friend struct SessionProbe;  // the tests' set-up of a state and preferences in place
    void start_up();
    void read_prefs();
    void send_mutation(const std::string& path, const json& body, Done done);
    void send_new_mutation(const std::string& route, const json& payload, bool notify, const std::string& channel,
                           Done done);
    void authenticate(const json& reply);
    void receive_state(const json& reply);
    // The key of a handle's device proof in prefs.devices: the server and the handle, as for pending
    // mutations, the handle in lower case.
    std::string device_channel(const std::string& handle) const;
    // Keeps the device proof a reply brings for the handle.
    void keep_device(const std::string& handle, const json& reply);
    json map_response(const HttpResponse& response, const std::string& path, const std::string& token_sent,
                      bool online_at_send);
    bool android() const;
    bool job_due() const;

    enum class Verdict { accepted, damaged, newer, oversized, unreadable };
    // `why` says what stopped the read of a file that is unreadable.
    Verdict examine(const std::filesystem::path& path, std::int64_t now, json& out, std::error_code& why);
    std::optional<std::string> keep_aside(const std::filesystem::path& path, Verdict why, bool backup);
    // Keeps the newest few files moved aside for `tag`, and any older one holding more progress than
    // the state in use.
    void prune_kept(const std::string& tag);
    // One save attempt; the text to tell the player ("" for nothing new). `repeat`: say again that
    // saving still fails, not only the first time.
    std::string store_local(bool repeat);
    bool write_save(const std::string& text, std::error_code& why);
    // Takes the lock of the save's directory for the whole run, or learns that another copy has it.
    void hold_save_lock(const std::filesystem::path& dir);
    // What came of one write, as the player is told it.
    std::string outcome(bool ok, std::error_code why, bool repeat);
    // Tells the outcomes of the writes the writer finished since the last call; true when it told any.
    bool report_saves();
    // Said once the screens listen: at the end of the frame.
    void tell_later(const std::string& text);

    Services services_;
    json state_ = json::object();
    // motion, sound, token; pending (unconfirmed mutations by channel) once a mutation was made.
    json prefs_ = json{{"motion", true}, {"sound", false}, {"token", ""}};
    Mode mode_ = Mode::Local;
    bool worker_ = false;
    double _clock = 0;  // time gathered toward the next job check
    // The save file on disk is one this game read or wrote itself, so it may become the backup; a
    // file that did not parse as a save never replaces a good backup.
    bool main_is_save_ = false;
    bool save_failing_ = false;
    // Set when nothing may be saved this run (a save that could not be read stays where it is, so
    // any write would destroy it); the player was told once.
    bool saves_blocked_ = false;
    std::error_code last_failure_;
    bool second_copy_ = false;
    bool clock_moved_ = false;  // the save just read was settled past the device's clock
    // What the player was told of the preferences file failing, so each is said once.
    enum class PrefsTold { nothing, settings, pending };
    PrefsTold prefs_failing_ = PrefsTold::nothing;
    std::unique_ptr<FileLock> lock_;
    // Part of every temporary name this run writes (".<pid>"): no other writer ever finishes a file
    // this one started.
    std::string writer_tag_;
    class SaveWriter;
    // Declared after services_: destroyed first, so its last write still has the file service.
    std::unique_ptr<SaveWriter> writer_;
    std::vector<std::function<void()>> end_of_frame_;
    // Online: the state as the server last sent it, and its revision (-1: none known). Replies to
    // mutations carry the changes against it when the server still has that revision.
    json held_ = json::object();
    std::int64_t revision_ = -1;
    // Continuations hold a weak copy: a reply arriving after the session is gone is dropped.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// "gate", "local" or "online": for messages and test output.
const char* mode_name(Velmora::Mode mode);
std::ostream& operator<<(std::ostream& out, Velmora::Mode mode);

}  // namespace velmora
