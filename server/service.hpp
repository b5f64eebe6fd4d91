// The game service: every endpoint's behaviour, independent of HTTP. It owns the password hasher and
// the economy text; it borrows the database, the rules engines and the clock. Each call takes the
// request's parts (bearer header, body text, peer address) and gives back a status and a JSON body.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/json.hpp"
#include "server/clock.hpp"
#include "server/config.hpp"
#include "game/protocol/protocol.hpp"
#include "server/credentials.hpp"
#include "server/database.hpp"
#include "server/log_queue.hpp"
#include "server/mutation_pace.hpp"
#include "server/rules_pool.hpp"
#include "server/state_cache.hpp"
#include "server/state_store.hpp"

namespace velmora::server {

struct Reply {
    Reply() = default;
    Reply(int s, std::string b, std::string g = {}) : status(s), body(std::move(b)), gzipped(std::move(g)) {}
    int status = 200;
    std::string body;     // one JSON object
    std::string gzipped;  // the body already gzip-compressed, when it was made anyway; else empty
};

// Reply records: {ok, message} plus fields, as JSON text.
Reply refusal(int status, const std::string& message);

// The mutation paths, as the game sends them.
inline const std::vector<std::string>& MUTATION_ROUTES = protocol::mutation_routes();

class Service {
public:
    // Login throttling: failures counted per handle and per address in a sliding window, and a lock
    // of the same length once a limit is reached.
    // A device that signed in before carries a proof of it, and its attempts have a budget of
    // HANDLE_FAILURES of their own, apart from the handle's budget for unknown devices.
    static constexpr int HANDLE_FAILURES = 5;
    static constexpr int ADDRESS_FAILURES = 20;
    static constexpr std::int64_t THROTTLE_WINDOW = 600;
    // Device proofs kept per account (the oldest go first) and how long one lasts.
    static constexpr std::int64_t MAX_DEVICES = 20;
    static constexpr std::int64_t DEVICE_DAYS = 365;
    // Sessions one account may hold at once; a new sign-in ends the oldest past this.
    static constexpr std::int64_t MAX_SESSIONS = 20;
    // Players' market
    static constexpr std::int64_t MIN_PRICE = 1;
    static constexpr std::int64_t MAX_PRICE = 99999;
    static constexpr std::int64_t MAX_LISTINGS = 20;
    static constexpr std::int64_t MARKET_PAGE = 500;
    // Community
    static constexpr std::int64_t EXHIBIT_PAGE = 100;
    static constexpr std::int64_t MAX_FRIENDS = 200;
    // Invitations are apart from friends: each player may have this many unanswered ones out, and
    // an unanswered invitation lapses after INVITE_DAYS.
    static constexpr std::int64_t MAX_INVITES = 50;
    static constexpr std::int64_t INVITE_DAYS = 14;
    // Received invitations the community reply lists at most (the newest).
    static constexpr std::int64_t INVITES_SHOWN = 100;
    static constexpr std::int64_t PROJECT_UNITS = 100;
    static constexpr std::int64_t PROJECT_UNITS_EACH = 5;
    // Weight rankings
    static constexpr std::int64_t RANK_PAGE = 5;

    // errors: where the service's own messages go (null: standard error, for tools without a server).
    Service(const Config& config, Database& db, RulesPool& rules, const Clock& clock, LogQueue* errors = nullptr);

    Reply register_account(const std::string& body, const std::string& address);
    Reply login(const std::string& body, const std::string& address);
    Reply logout(const std::string& authorization);
    // Ends every session of the account, this one included.
    Reply logout_all(const std::string& authorization);
    // Checks the current password and sets a new one; every other session and device proof ends.
    Reply change_password(const std::string& authorization, const std::string& body);
    Reply me(const std::string& authorization);
    Reply mutate(const std::string& route, const std::string& authorization, const std::string& body);
    // sort: "price" (cheapest first) or anything else for the newest first; page counts from 1.
    Reply market(const std::string& authorization, const std::string& sort = {}, const std::string& page = {});
    Reply community(const std::string& authorization);
    Reply visit(const std::string& authorization, const std::string& handle);
    Reply rankings(const std::string& authorization, const std::string& page, const std::string& mine);
    // Rebuilds the rankings board's snapshot when it is older than the refresh setting (or at once
    // with force, waiting for a rebuild another process has in progress); true when this call built.
    bool refresh_rankings(bool force = false);
    // Liveness: the process answers and the database can be read.
    Reply healthz();
    // Readiness: the database takes a write as well; 503 otherwise, so a balancer sends players elsewhere.
    Reply readyz();

    // Sessions signed in and not expired, as last counted (counted now when never counted before).
    std::int64_t active_sessions();
    // Bytes the parsed-state cache holds now, and its entries.
    std::size_t state_cache_bytes() const { return cache_.bytes(); }
    std::size_t state_cache_entries() const { return cache_.size(); }
    // Counts the gauges afresh; a scan of the sessions, so it runs in the background, not per scrape.
    void refresh_gauges();
    // Drops expired sessions, old login failures and locks, expired invitations and device proofs, and
    // idempotency keys past retention, each in bounded batches so that no transaction holds the
    // writer for long.
    void maintain();
    // Rows one upkeep delete removes at most.
    static constexpr std::int64_t UPKEEP_BATCH = 2000;

    // The UTC week a time falls in, weeks starting on Monday: the shared project's period.
    static std::int64_t week_of(std::int64_t t);

    // One account locked for the length of a mutation.
    struct Account {
        std::int64_t id = 0;
        std::string handle;
        json state;
        json stored;         // the state as stored at `version`, to find what changed
        std::string ranked;  // the ranking rows the stored state gave, to skip unchanged rewrites
        std::int64_t version = 0;
        bool dirty = false;
        bool split = false;     // stored in parts
        std::size_t cost = 0;   // the state cache's reckoning of the two copies
    };

    // The reply a game asks for: `compact` when its body names the revision it holds (`have`, -1 for
    // none), which then gets a patch against that revision, or the whole state with its revision.
    struct Want {
        bool compact = false;
        std::int64_t have = -1;
    };

    // What a mutation sees: the locked accounts, the connection, one rules engine and the time.
    class Context {
    public:
        Context(Connection& c, Rules& r, std::int64_t t, std::vector<Account>& accounts, std::int64_t actor)
            : db(c), rules(r), now(t), accounts_(accounts), actor_(actor) {}
        Connection& db;
        Rules& rules;
        std::int64_t now;
        Account& actor() { return *find(actor_); }
        // Another account locked by the mutation's preparation; null when it named none by that id.
        Account* find(std::int64_t id);

    private:
        std::vector<Account>& accounts_;
        std::int64_t actor_;
    };

    struct Outcome {
        bool ok = false;
        std::string message;
        json extra = json::object();
        // A body the rules cannot use: answered with this status and nothing stored or changed.
        int reject = 0;
    };

private:
    struct Session {
        std::int64_t account = 0;
        std::string handle;
        std::string token_hash;
    };
    // The place a login attempt took in a throttle's budget before its password was checked.
    struct Place {
        std::string kind, subject, attempt;
    };
    struct Route {
        // Checks the body's fields before anything is touched; an empty text means usable.
        std::function<std::string(const json& body)> check;
        // Other accounts the mutation will change (read without locks); all are then locked in id order.
        std::function<std::vector<std::int64_t>(Connection&, const json& body)> prepare;
        std::function<Outcome(Context&, const json& body)> perform;
        bool settles = true;  // /action settles through the rules' apply itself
        // Only the rules change anything (no statements of its own): it can be computed outside the
        // write lock and committed if the account did not change meanwhile.
        bool pure = false;
    };
    // Versions between two countings of a cached state's memory.
    static constexpr std::int64_t RECOUNT_EVERY = 16;
    // Optimistic attempts of a pure mutation before it is done wholly under the lock.
    static constexpr int OPTIMISTIC_ATTEMPTS = 3;

    std::optional<Session> authenticate(const std::string& authorization);
    std::optional<Reply> mutate_optimistic(const Route& r, const Session& who, const std::string& key, const std::string& hash,
                                           const json& body, const Want& want, Rules& rules);
    // A key seen before: its columns body_hash, status, reply, state_version, created.
    Reply stored_reply(Connection& c, std::int64_t account, const Result& stored, const std::string& hash, const Want& want);
    // The optimistic mutation's write on PostgreSQL; false when the account's version moved on.
    bool commit_in_one_statement(std::int64_t account, const Account& me, const StateWrite& w, const std::string& rows,
                                 const std::string& key, const std::string& hash, const std::string& head, std::int64_t t);
    Reply unauthorized() const;
    // The whole state; `revision` (when not -1) for a game that asked for compact replies.
    Reply state_reply(json head, const std::string& state_text, std::int64_t t, std::int64_t revision = -1) const;
    Reply patch_reply(json head, const json& patch, std::int64_t base, std::int64_t revision, std::int64_t t) const;
    // The reply to a mutation of `a` (at its version before the write), as the game asked for it.
    Reply answer(json head, const Account& a, const std::optional<json>& patch, const Want& want, std::int64_t t) const;
    Account load_account(Connection& c, std::int64_t id, bool lock);
    // The rows that store a's state, and the patch from its stored state when there is one.
    static StateWrite plan_write(const Account& a, std::optional<json>& patch);
    void store_account(Connection& c, Account& a, const StateWrite& w);
    // A new session for the account; past MAX_SESSIONS its oldest ones end.
    std::string new_session(Connection& c, std::int64_t account, std::int64_t t);
    // A device proof for the account (the one the device sent when it is still valid for it).
    std::string device_proof(Connection& c, std::int64_t account, const std::string& sent, std::int64_t t);
    // The account a device proof was given for, or 0.
    std::int64_t device_account(Connection& c, const std::string& proof);
    void settle(Rules& rules, json& state, std::int64_t t) const;
    std::int64_t now() const { return clock_.now(); }
    bool locked(Connection& c, const std::string& kind, const std::string& subject);
    void gate(Connection& c, const std::string& kind, const std::string& subject);
    std::int64_t count_events(Connection& c, const std::string& kind, const std::string& subject);
    void add_event(Connection& c, const std::string& kind, const std::string& subject, const std::string& attempt = {});
    void lock_out(Connection& c, const std::string& kind, const std::string& subject);
    // Takes a place in a budget for one password verification: nullopt (and nothing written) when
    // the subject is locked out or its budget is taken.
    std::optional<Place> take_place(Connection& c, const std::string& kind, const std::string& subject);
    // After a wrong password: the failure counts against the place's subject (and, for unknown
    // devices, the address); true when that locked it out.
    bool record_failure(Connection& c, const Place& place, const std::string& address);

    Route route_action() const;
    Route route_market_list() const;
    Route route_market_cancel() const;
    Route route_market_buy() const;
    Route route_publish() const;
    Route route_star_or_like(bool star) const;
    Route route_friend() const;
    Route route_contribute() const;
    Route route_unfriend(bool declining) const;

    // Writes one line of the service's own (never a player's data beyond names).
    void say(const std::string& line) const;
    // Keeps the account's newest keys_per_account idempotency keys.
    void trim_keys(std::int64_t account);
    // Deletes the rows of `table` that `where` selects, UPKEEP_BATCH at a time.
    void delete_in_batches(const std::string& table, const std::string& where, const std::vector<Value>& params);

    const Config& config_;
    Database& db_;
    RulesPool& rules_;
    const Clock& clock_;
    PasswordHasher hasher_;
    std::string economy_text_;
    std::vector<std::pair<std::string, Route>> routes_;
    StateCache cache_;
    LogQueue* errors_;
    MutationPace pace_;
    std::atomic<std::int64_t> sessions_gauge_{-1};
};

// Ranking rows of a state: one per turtle, as "species\tname\tweight" lines, for change detection.
std::string ranking_rows(const json& state);
// Replaces an account's rows in the rankings index.
void write_rankings(Connection& c, std::int64_t account, const json& state);

// Canonical form of a mutation body for the idempotency check (the protocol module's).
using protocol::canonical_body;

// Text for bodies and replies: invalid UTF-8 is replaced rather than thrown over.
std::string dump(const json& j);

// A request body as one JSON record; null for anything else (broken text, nesting too deep).
json parse_body(const std::string& text);

// The whole number a body field holds (an integer, or a real without a fraction), if any.
std::optional<std::int64_t> whole_number(const json& v);

}  // namespace velmora::server
