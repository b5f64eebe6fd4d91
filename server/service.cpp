// Accounts, sessions, login throttling, the authoritative state reads and the mutation frame that
// every mutation path runs through: lock, idempotency check, settle, perform,
// store the state and the reply together.
#include "server/service.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "game/protocol/patch.hpp"
#include "game/protocol/text.hpp"
#include "game/rules/json_parse.hpp"
#include "server/compression.hpp"
#include "server/texts.hpp"

namespace velmora::server {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The reply a body asks for; nullopt when its `have` is neither null nor a revision.
std::optional<Service::Want> want_of(const json& body) {
    Service::Want w;
    auto it = body.find(protocol::HAVE);
    if (it == body.end()) return w;
    w.compact = true;
    if (it->is_null()) return w;
    auto n = whole_number(*it);
    if (!n || *n < 0) return std::nullopt;
    w.have = *n;
    return w;
}

}  // namespace

std::string dump(const json& j) { return dump_json(j, json::error_handler_t::replace); }

std::optional<std::int64_t> whole_number(const json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// A request body: anything that is not one JSON record (broken text, nesting past the parser's depth
// limit) reads as null and is refused by the caller.
json parse_body(const std::string& text) {
    try {
        json body = parse_json(text);
        if (body.is_object()) return body;
    } catch (const json::exception&) {
    }
    return json();
}

Reply refusal(int status, const std::string& message) {
    json j = json::object();
    j["ok"] = false;
    j["message"] = message;
    return Reply{status, dump(j)};
}

std::string ranking_rows(const json& state) {
    std::string out;
    const json& turtles = get(state, "turtles");
    if (!turtles.is_object()) return out;
    for (auto it = turtles.begin(); it != turtles.end(); ++it) {
        char weight[40];
        std::snprintf(weight, sizeof weight, "%.17g", as_real(get(it.value(), "weight")));
        out += it.key() + '\t' + as_text(get(it.value(), "name")) + '\t' + weight + '\n';
    }
    return out;
}

void write_rankings(Connection& c, std::int64_t account, const json& state) {
    c.query("DELETE FROM rankings WHERE account_id = $1", {account});
    const json& turtles = get(state, "turtles");
    if (!turtles.is_object()) return;
    for (auto it = turtles.begin(); it != turtles.end(); ++it) {
        double weight = as_real(get(it.value(), "weight"));
        if (!std::isfinite(weight)) weight = 0.0;
        c.query("INSERT INTO rankings (account_id, species, name, weight) VALUES ($1, $2, $3, $4)",
                {account, it.key(), as_text(get(it.value(), "name")), weight});
    }
}

Service::Account* Service::Context::find(std::int64_t id) {
    for (Account& a : accounts_)
        if (a.id == id) return &a;
    return nullptr;
}

Service::Service(const Config& config, Database& db, RulesPool& rules, const Clock& clock, LogQueue* errors)
    : config_(config),
      db_(db),
      rules_(rules),
      clock_(clock),
      hasher_(config.argon2_memory_mib, config.argon2_passes),
      economy_text_(dump(rules.economy().is_object() ? rules.economy() : json::object())),
      cache_(static_cast<std::size_t>(config.state_cache_mib) << 20),
      errors_(errors),
      pace_(config.mutation_rate, config.mutation_burst) {
    routes_ = {
        {protocol::path(protocol::Route::Action), route_action()},
        {protocol::path(protocol::Route::MarketList), route_market_list()},
        {protocol::path(protocol::Route::MarketCancel), route_market_cancel()},
        {protocol::path(protocol::Route::MarketBuy), route_market_buy()},
        {protocol::path(protocol::Route::CommunityPublish), route_publish()},
        {protocol::path(protocol::Route::CommunityStar), route_star_or_like(true)},
        {protocol::path(protocol::Route::CommunityLike), route_star_or_like(false)},
        {protocol::path(protocol::Route::CommunityFriend), route_friend()},
        {protocol::path(protocol::Route::CommunityContribute), route_contribute()},
        {protocol::path(protocol::Route::CommunityDecline), route_unfriend(true)},
        {protocol::path(protocol::Route::CommunityWithdraw), route_unfriend(false)},
    };
}

void Service::say(const std::string& line) const {
    if (errors_) errors_->write(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

std::int64_t Service::week_of(std::int64_t t) {
    // 1 January 1970 was a Thursday: three days on, day numbers line up with Monday-based weeks.
    return floor_div(floor_div(t, Rules::DAY) + 3, 7);
}

// ---- replies ----

Reply Service::unauthorized() const { return refusal(401, text::EXPIRED); }

namespace {

// Adds ,"name":text to a reply being spliced together.
void splice(std::string& out, const char* name, const std::string& text) {
    out += ",\"";
    out += name;
    out += "\":";
    out += text;
}

}  // namespace

// Parts already in text (the state was just written, the economy is fixed) are spliced into the
// reply rather than dumped again.
Reply Service::state_reply(json head, const std::string& state_text, std::int64_t t, std::int64_t revision) const {
    std::string out = dump(head);
    out.pop_back();
    splice(out, "state", state_text);
    if (revision >= 0) splice(out, protocol::REVISION, std::to_string(revision));
    splice(out, "economy", economy_text_);
    splice(out, "now", std::to_string(t));
    out += '}';
    return Reply{200, std::move(out)};
}

Reply Service::patch_reply(json head, const json& patch, std::int64_t base, std::int64_t revision, std::int64_t t) const {
    std::string out = dump(head);
    out.pop_back();
    splice(out, protocol::PATCH, dump(patch));
    splice(out, protocol::BASE, std::to_string(base));
    splice(out, protocol::REVISION, std::to_string(revision));
    splice(out, "economy", economy_text_);
    splice(out, "now", std::to_string(t));
    out += '}';
    return Reply{200, std::move(out)};
}

Reply Service::answer(json head, const Account& a, const std::optional<json>& patch, const Want& want, std::int64_t t) const {
    const std::int64_t revision = a.version + 1;  // what the write makes of the version
    if (want.compact && patch && want.have == a.version) return patch_reply(std::move(head), *patch, a.version, revision, t);
    return state_reply(std::move(head), dump(a.state), t, want.compact ? revision : -1);
}

// ---- accounts ----

Service::Account Service::load_account(Connection& c, std::int64_t id, bool lock) {
    Result r = c.query("SELECT handle, state, version FROM accounts WHERE id = $1" + (lock ? c.for_update() : std::string()), {id});
    if (r.empty()) throw StorageError("account " + std::to_string(id) + " vanished");
    Account a;
    a.id = id;
    a.handle = r.text(0, 0);
    StoredState stored = read_state(c, id, r.text(0, 1));
    a.state = std::move(stored.state);
    a.stored = a.state;
    a.split = stored.split;
    a.cost = StateCache::cost_of(a.state);
    a.version = r.int64(0, 2);
    a.ranked = ranking_rows(a.state);
    return a;
}

StateWrite Service::plan_write(const Account& a, std::optional<json>& patch) {
    patch = protocol::state_patch(a.stored, a.state);
    if (patch && a.split) return changed_write(a.stored, a.state, *patch);
    return whole_write(a.state);
}

void Service::store_account(Connection& c, Account& a, const StateWrite& w) {
    c.query("UPDATE accounts SET state = $1, version = version + 1 WHERE id = $2", {w.root, a.id});
    write_parts(c, a.id, w);
    if (w.replace_all) a.cost = StateCache::cost_of(a.state);
    std::string rows = ranking_rows(a.state);
    if (rows != a.ranked) {
        write_rankings(c, a.id, a.state);
        a.ranked = std::move(rows);
    }
}

void Service::settle(Rules& rules, json& state, std::int64_t t) const {
    rules.settle(state, std::max(t, as_int(get(state, "last"))));
}

std::optional<Service::Session> Service::authenticate(const std::string& authorization) {
    if (authorization.size() < 7) return std::nullopt;
    std::string scheme = authorization.substr(0, 7);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (scheme != "bearer ") return std::nullopt;
    std::string token = protocol::trim_text(authorization.substr(7));
    if (!valid_token(token)) return std::nullopt;
    std::string hash = token_hash(token);
    std::int64_t t = now();
    Result r;
    {
        auto lease = db_.acquire();
        r = lease->query(
            "SELECT s.account_id, a.handle, s.created, s.last_seen FROM sessions s JOIN accounts a ON a.id = s.account_id "
            "WHERE s.token_hash = $1",
            {hash});
    }
    if (r.empty()) return std::nullopt;
    std::int64_t created = r.int64(0, 2), last_seen = r.int64(0, 3);
    bool expired = t >= last_seen + config_.session_idle_days * Rules::DAY || t >= created + config_.session_max_days * Rules::DAY;
    if (expired) {
        db_.transact(TxKind::write, [&](Connection& c) { c.query("DELETE FROM sessions WHERE token_hash = $1", {hash}); });
        return std::nullopt;
    }
    // The sliding expiry moves in steps of an hour, so that most requests need no write.
    if (t - last_seen >= 3600) {
        db_.transact(TxKind::write, [&](Connection& c) {
            c.query("UPDATE sessions SET last_seen = $1 WHERE token_hash = $2 AND last_seen < $1", {t, hash});
        });
    }
    return Session{r.int64(0, 0), r.text(0, 1), hash};
}

Reply Service::me(const std::string& authorization) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    auto rules = rules_.acquire();
    json head = json::object();
    head["ok"] = true;
    head["message"] = "";
    // A resume mostly finds nothing to settle but the clock (grown turtles, a clear tank, no job
    // due): then nothing is written. A state stored with its old "last" settles to the same state
    // later, so only the reply carries the new time.
    std::optional<Reply> quiet = db_.transact(TxKind::read, [&](Connection& c) -> std::optional<Reply> {
        const std::int64_t t = now();
        Result r = c.query("SELECT handle, state, version FROM accounts WHERE id = $1", {who->account});
        if (r.empty()) throw StorageError("account " + std::to_string(who->account) + " vanished");
        const std::int64_t version = r.int64(0, 2);
        // The parsed state a mutation left in the cache spares the reading; it goes back unchanged.
        StateCache::Entry e;
        if (auto hit = cache_.take(who->account, version)) {
            e = std::move(*hit);
        } else {
            StoredState stored = read_state(c, who->account, r.text(0, 1));
            e = StateCache::Entry{version, std::move(stored.state), "", 0, json(), stored.split};
            e.cost = StateCache::cost_of(e.state);
            e.stored = e.state;
            e.ranked = ranking_rows(e.state);
        }
        const json last = get(e.state, "last");
        settle(*rules, e.state, t);
        const std::optional<json> patch = protocol::state_patch(e.stored, e.state);
        if (!patch || patch->size() > 1 || (patch->size() == 1 && !patch->contains("last"))) return std::nullopt;
        std::string settled = dump(e.state);
        if (!patch->empty()) e.state["last"] = last;
        cache_.put(who->account, std::move(e));
        head["handle"] = r.text(0, 0);
        return state_reply(head, settled, t);
    });
    if (quiet) return *quiet;
    return db_.transact(TxKind::write, [&](Connection& c) -> Reply {
        const std::int64_t t = now();
        Account a = load_account(c, who->account, true);
        settle(*rules, a.state, t);
        std::optional<json> patch;
        store_account(c, a, plan_write(a, patch));
        head["handle"] = a.handle;
        return state_reply(head, dump(a.state), t);
    });
}

// ---- mutations ----

Reply Service::mutate(const std::string& route, const std::string& authorization, const std::string& body_text) {
    const Route* r = nullptr;
    for (const auto& [path, handler] : routes_)
        if (path == route) r = &handler;
    if (!r) return refusal(404, text::NOT_FOUND);
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    json body = parse_body(body_text);
    if (body.is_null()) return refusal(400, text::BAD_BODY);
    const json& key_v = get(body, "key");
    if (!key_v.is_string() || !valid_key(key_v.get<std::string>())) return refusal(400, text::BAD_KEY);
    std::string key = key_v.get<std::string>();
    if (std::string why = r->check(body); !why.empty()) return refusal(400, why);
    const std::optional<Want> want = want_of(body);
    if (!want) return refusal(400, text::BAD_BODY);
    // The revision the game holds is not part of the mutation: a replay names whatever it holds then.
    if (want->compact) body.erase(protocol::HAVE);
    std::string hash = sha256_hex(route + "\n" + protocol::canonical_body(body));

    // Far above a player's pace, so only a script meets it. A key already stored is still answered
    // (a replay changes nothing), so a game replaying past the limit hears its first outcome.
    const MutationPace::Taken pace = pace_.take(who->account, now());
    if (!pace.allowed) {
        auto lease = db_.acquire();
        if (lease->query("SELECT 1 FROM mutations WHERE account_id = $1 AND mkey = $2", {who->account, key}).empty())
            return refusal(429, text::TOO_FAST);
    }
    // Now and then the account's oldest keys past the cap go, so that a script cannot fill the disk.
    const std::uint64_t trim_every = static_cast<std::uint64_t>(std::max<std::int64_t>(1, config_.keys_per_account / 8));
    if (pace.allowed && pace.count % trim_every == 0) trim_keys(who->account);

    auto rules = rules_.acquire();
    if (r->pure)
        for (int attempt = 0; attempt < OPTIMISTIC_ATTEMPTS; ++attempt)
            if (auto reply = mutate_optimistic(*r, *who, key, hash, body, *want, *rules)) return *reply;

    // Everything under the locks: routes with statements of their own, and pure ones that kept
    // meeting concurrent changes of their account.
    return db_.transact(TxKind::write, [&](Connection& c) -> Reply {
        const std::int64_t t = now();
        std::vector<std::int64_t> ids;
        if (r->prepare) ids = r->prepare(c, body);
        ids.push_back(who->account);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // Accounts are always locked in ascending id order, so that two mutations over the same
        // pair of accounts queue behind each other instead of deadlocking.
        std::vector<Account> accounts;
        accounts.reserve(ids.size());
        for (std::int64_t id : ids) accounts.push_back(load_account(c, id, true));

        Result stored = c.query(
            "SELECT body_hash, status, reply, state_version, created FROM mutations WHERE account_id = $1 AND mkey = $2",
            {who->account, key});
        if (!stored.empty()) return stored_reply(c, who->account, stored, hash, *want);

        if (r->settles)
            for (Account& a : accounts) settle(*rules, a.state, t);
        Context ctx(c, *rules, t, accounts, who->account);
        Outcome o = r->perform(ctx, body);
        if (o.reject) return refusal(o.reject, o.message);

        std::optional<json> actor_patch;
        ctx.actor().dirty = true;
        for (Account& a : accounts) {
            if (!a.dirty) continue;
            std::optional<json> patch;
            store_account(c, a, plan_write(a, patch));
            if (a.id == who->account) actor_patch = std::move(patch);
        }
        json head = json::object();
        head["ok"] = o.ok;
        head["message"] = o.message;
        for (auto it = o.extra.begin(); it != o.extra.end(); ++it) head[it.key()] = it.value();
        const std::string head_text = dump(head);
        Reply reply = answer(std::move(head), ctx.actor(), actor_patch, *want, t);
        c.query("INSERT INTO mutations (account_id, mkey, body_hash, status, reply, created, state_version) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {who->account, key, hash, std::int64_t{reply.status}, Blob{head_text}, t, ctx.actor().version + 1});
        return reply;
    });
}

Reply Service::stored_reply(Connection& c, std::int64_t account, const Result& stored, const std::string& hash, const Want& want) {
    if (stored.text(0, 0) != hash) return refusal(409, text::KEY_REUSED);
    std::string packed = stored.blob(0, 2);
    // Kept by an older server: the whole reply, gzipped.
    if (stored.is_null(0, 3)) return Reply{static_cast<int>(stored.int64(0, 1)), unpack(packed), std::move(packed)};
    // The outcome's record and the version it produced. While the account is still at that version
    // the reply is the first one again; after later changes it carries the state as it is now, which
    // is the state the game must show.
    const std::int64_t produced = stored.int64(0, 3);
    Result a = c.query("SELECT state, version FROM accounts WHERE id = $1", {account});
    if (a.empty()) throw StorageError("account " + std::to_string(account) + " vanished");
    const std::int64_t version = a.int64(0, 1);
    const std::int64_t t = version == produced ? stored.int64(0, 4) : now();
    json head = parse_json(packed);
    if (want.compact && want.have == version) return patch_reply(std::move(head), json::object(), version, version, t);
    std::string state_text;
    if (auto hit = cache_.take(account, version)) {
        state_text = dump(hit->state);
        cache_.put(account, std::move(*hit));
    } else {
        state_text = dump(read_state(c, account, a.text(0, 0)).state);
    }
    return state_reply(std::move(head), state_text, t, want.compact ? version : -1);
}

std::optional<Reply> Service::mutate_optimistic(const Route& r, const Session& who, const std::string& key,
                                                const std::string& hash, const json& body, const Want& want, Rules& rules) {
    const std::int64_t t = now();
    std::vector<Account> accounts;
    Outcome o;
    {
        auto lease = db_.acquire();
        Result v = lease->query(
            "SELECT a.version, m.body_hash, m.status, m.reply, m.state_version, m.created FROM accounts a "
            "LEFT JOIN mutations m ON m.account_id = a.id AND m.mkey = $2 WHERE a.id = $1",
            {who.account, key});
        if (v.empty()) throw StorageError("account " + std::to_string(who.account) + " vanished");
        if (!v.is_null(0, 1)) {
            Result stored;
            stored.rows = {{v.rows[0][1], v.rows[0][2], v.rows[0][3], v.rows[0][4], v.rows[0][5]}};
            return stored_reply(*lease, who.account, stored, hash, want);
        }
        if (auto hit = cache_.take(who.account, v.int64(0, 0))) {
            Account a;
            a.id = who.account;
            a.handle = who.handle;
            a.version = hit->version;
            a.state = std::move(hit->state);
            a.stored = std::move(hit->stored);
            a.ranked = std::move(hit->ranked);
            a.split = hit->split;
            a.cost = hit->cost;
            accounts.push_back(std::move(a));
        } else {
            accounts.push_back(load_account(*lease, who.account, false));
            // The key was looked for at the version read first; a state of a later version may
            // already hold this very key's effect, so it is treated as a conflict.
            if (accounts.back().version != v.int64(0, 0)) return std::nullopt;
        }
        Context ctx(*lease, rules, t, accounts, who.account);
        o = r.perform(ctx, body);
    }
    if (o.reject) return refusal(o.reject, o.message);
    Account& me = accounts.front();
    // The rows to write and the reply are made before the lock is taken: the single SQLite writer
    // then only runs the statements.
    std::optional<json> patch;
    const StateWrite w = plan_write(me, patch);
    std::string rows = ranking_rows(me.state);
    json head = json::object();
    head["ok"] = o.ok;
    head["message"] = o.message;
    for (auto it = o.extra.begin(); it != o.extra.end(); ++it) head[it.key()] = it.value();
    const std::string head_text = dump(head);
    Reply reply = answer(std::move(head), me, patch, want, t);
    bool written = false;
    std::optional<Reply> done;
    if (db_.dialect() == Dialect::postgres) {
        written = commit_in_one_statement(who.account, me, w, rows, key, hash, head_text, t);
        if (written) done = reply;
    } else done = db_.transact(TxKind::write, [&](Connection& c) -> std::optional<Reply> {
        written = false;
        // Every stored mutation raises its account's version, and the key was absent at the version
        // computed on: an unchanged version means no sending of this key was stored meanwhile.
        Result v = c.query("SELECT version FROM accounts WHERE id = $1" + c.for_update(), {who.account});
        if (v.empty() || v.int64(0, 0) != me.version) return std::nullopt;
        c.query("UPDATE accounts SET state = $1, version = version + 1 WHERE id = $2", {w.root, who.account});
        write_parts(c, who.account, w);
        if (rows != me.ranked) write_rankings(c, who.account, me.state);
        c.query("INSERT INTO mutations (account_id, mkey, body_hash, status, reply, created, state_version) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {who.account, key, hash, std::int64_t{reply.status}, Blob{head_text}, t, me.version + 1});
        written = true;
        return reply;
    });
    // Only a state that was committed goes back, under the version it was committed as; its stored
    // twin takes the same patch the game does.
    if (written) {
        if (patch) protocol::apply_patch(me.stored, *patch);
        else me.stored = me.state;
        // A state grows by its patches (journal, growth records): its size is taken afresh now and
        // then, so that the cache's reckoning never drifts far below what it holds.
        const bool recount = w.replace_all || (me.version + 1) % RECOUNT_EVERY == 0;
        const std::size_t cost = recount ? StateCache::cost_of(me.state) : me.cost;
        cache_.put(who.account, StateCache::Entry{me.version + 1, std::move(me.state), std::move(rows), cost, std::move(me.stored), true});
    }
    return done;
}

Service::Route Service::route_action() const {
    Route r;
    r.settles = false;
    r.pure = true;
    r.check = [](const json& body) -> std::string {
        const json& op = get(body, "op");
        if (!op.is_string() || op.get_ref<const std::string&>().empty()) return text::BAD_BODY;
        if (has(body, "args") && !body["args"].is_object()) return text::BAD_BODY;
        return "";
    };
    r.perform = [this](Context& ctx, const json& body) -> Outcome {
        const std::string& op = body["op"].get_ref<const std::string&>();
        json args = has(body, "args") ? body["args"] : json::object();
        json reply;
        try {
            reply = ctx.rules.apply(ctx.actor().state, op, args, ctx.now);
        } catch (const std::exception& e) {
            // Arguments the rules could not read: the half-changed state is dropped, not stored.
            say("velmora-server: op \"" + log_safe(op, 64) + "\" failed on its arguments: " + e.what());
            return Outcome{false, text::BAD_BODY, json::object(), 400};
        }
        Outcome o;
        o.ok = is_true(get(reply, "ok"));
        o.message = as_text(get(reply, "message"));
        if (!o.ok && o.message == text::UNKNOWN_OP) return Outcome{false, text::UNKNOWN_OP, json::object(), 400};
        for (auto it = reply.begin(); it != reply.end(); ++it)
            if (it.key() != "ok" && it.key() != "message" && it.key() != "state" && it.key() != "economy" && it.key() != "now")
                o.extra[it.key()] = it.value();
        return o;
    };
    return r;
}

bool Service::commit_in_one_statement(std::int64_t account, const Account& me, const StateWrite& w, const std::string& rows,
                                      const std::string& key, const std::string& hash, const std::string& head, std::int64_t t) {
    // One statement is one round trip and its own transaction: the account's row is locked only
    // while PostgreSQL runs it, instead of across several exchanges with this process (BEGIN, the
    // version check, the state, its parts, the key, COMMIT). The conditional UPDATE is the version
    // check: when another write got in first it matches nothing and nothing else is written. The
    // parts to write and to delete never share a path (a statement may not change one row twice).
    static const std::string SQL =
        "WITH u AS (UPDATE accounts SET state = $1, version = version + 1 WHERE id = $2 AND version = $3 RETURNING id), "
        "m AS (INSERT INTO mutations (account_id, mkey, body_hash, status, reply, created, state_version) "
        "SELECT id, $4::TEXT, $5::TEXT, $6::BIGINT, $7::BYTEA, $8::BIGINT, $3::BIGINT + 1 FROM u), "
        "t AS (SELECT species, name, weight FROM json_to_recordset($9::json) AS x(species TEXT, name TEXT, weight DOUBLE PRECISION)), "
        "r AS (INSERT INTO rankings (account_id, species, name, weight) SELECT u.id, t.species, t.name, t.weight FROM u, t WHERE $10::BOOLEAN "
        "ON CONFLICT (account_id, species) DO UPDATE SET name = excluded.name, weight = excluded.weight), "
        "d AS (DELETE FROM rankings WHERE $10::BOOLEAN AND account_id IN (SELECT id FROM u) AND species NOT IN (SELECT species FROM t)), "
        "pu AS (INSERT INTO state_parts (account_id, path, body) SELECT u.id, x.key, x.value FROM u, json_each_text($11::json) AS x "
        "ON CONFLICT (account_id, path) DO UPDATE SET body = excluded.body), "
        "pd AS (DELETE FROM state_parts WHERE account_id IN (SELECT id FROM u) AND (path IN (SELECT json_array_elements_text($12::json)) "
        "OR ($13::BOOLEAN AND path NOT IN (SELECT key FROM json_each_text($11::json))))) "
        "SELECT COUNT(*) FROM u";
    const bool ranked = rows != me.ranked;
    json turtles = json::array();
    if (ranked) {
        const json& all = get(me.state, "turtles");
        if (all.is_object())
            for (auto it = all.begin(); it != all.end(); ++it) {
                double weight = as_real(get(it.value(), "weight"));
                turtles.push_back({{"species", it.key()}, {"name", as_text(get(it.value(), "name"))}, {"weight", std::isfinite(weight) ? weight : 0.0}});
            }
    }
    auto [upserts, deletes] = parts_as_json(w);
    std::vector<Value> params = {w.root, account, me.version, key, hash, std::int64_t{200}, Blob{head}, t,
                                 dump(turtles), std::string(ranked ? "true" : "false"), std::move(upserts), std::move(deletes),
                                 std::string(w.replace_all ? "true" : "false")};
    for (int attempt = 1;; ++attempt) {
        try {
            auto lease = db_.acquire();
            return lease->query(SQL, params).int64(0, 0) == 1;
        } catch (const RetryableError&) {
            if (attempt >= Database::max_attempts) throw;
        }
    }
}

// ---- upkeep ----

Reply Service::healthz() {
    try {
        auto lease = db_.acquire();
        lease->query("SELECT 1");
    } catch (const StorageError&) {
        return refusal(503, text::BUSY);
    }
    json j = json::object();
    j["ok"] = true;
    j["message"] = "";
    return Reply{200, dump(j)};
}

Reply Service::readyz() {
    // A write that commits: a full disk or a read-only database fails here while reads still work.
    // The value changes at every probe: SQLite writes nothing for an update that changes nothing,
    // and would then say ready on a database it can no longer write.
    try {
        db_.transact(TxKind::write, [&](Connection& c) {
            c.query("INSERT INTO probes (id, value) VALUES (1, 1) ON CONFLICT (id) DO UPDATE SET value = probes.value + 1");
        });
    } catch (const StorageError&) {
        return refusal(503, text::BUSY);
    }
    json j = json::object();
    j["ok"] = true;
    j["message"] = "";
    return Reply{200, dump(j)};
}

std::int64_t Service::active_sessions() {
    std::int64_t n = sessions_gauge_.load();
    if (n < 0) {
        refresh_gauges();
        n = sessions_gauge_.load();
    }
    return n;
}

void Service::refresh_gauges() {
    std::int64_t t = now();
    auto lease = db_.acquire();
    Result r = lease->query("SELECT COUNT(*) FROM sessions WHERE last_seen > $1 AND created > $2",
                            {t - config_.session_idle_days * Rules::DAY, t - config_.session_max_days * Rules::DAY});
    sessions_gauge_ = r.int64(0, 0);
}

void Service::trim_keys(std::int64_t account) {
    db_.transact(TxKind::write, [&](Connection& c) {
        c.query("DELETE FROM mutations WHERE account_id = $1 AND (state_version IS NULL OR state_version < "
                "(SELECT state_version FROM mutations WHERE account_id = $1 AND state_version IS NOT NULL "
                "ORDER BY state_version DESC LIMIT 1 OFFSET $2))",
                {account, config_.keys_per_account - 1});
    });
}

void Service::delete_in_batches(const std::string& table, const std::string& where, const std::vector<Value>& params) {
    // By the rows' own addresses, which every table has: rowid on SQLite, ctid on PostgreSQL.
    const bool pg = db_.dialect() == Dialect::postgres;
    const std::string limit = " LIMIT " + std::to_string(UPKEEP_BATCH);
    const std::string sql = pg ? "DELETE FROM " + table + " WHERE ctid = ANY(ARRAY(SELECT ctid FROM " + table + " WHERE " + where + limit + "))"
                               : "DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table + " WHERE " + where + limit + ")";
    for (;;) {
        std::size_t n = db_.transact(TxKind::write, [&](Connection& c) { return c.query(sql + " RETURNING 1", params).size(); });
        if (n < static_cast<std::size_t>(UPKEEP_BATCH)) break;
    }
}

void Service::maintain() {
    std::int64_t t = now();
    delete_in_batches("sessions", "last_seen <= $1 OR created <= $2",
                      {t - config_.session_idle_days * Rules::DAY, t - config_.session_max_days * Rules::DAY});
    delete_in_batches("throttle_events", "happened <= $1", {t - THROTTLE_WINDOW});
    delete_in_batches("login_locks", "locked_until <= $1", {t});
    delete_in_batches("device_proofs", "created <= $1", {t - DEVICE_DAYS * Rules::DAY});
    delete_in_batches("friendships", "accepted = 0 AND created <= $1", {t - INVITE_DAYS * Rules::DAY});
    delete_in_batches("mutations", "created < $1", {t - config_.key_retention_days * Rules::DAY});
}

}  // namespace velmora::server
