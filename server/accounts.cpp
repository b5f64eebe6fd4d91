// Registration, sign-in and its throttles, device proofs, sign-out (here or everywhere) and the
// password change.
//
// Login throttling follows the device-cookie scheme: a device that signed in to an account keeps a
// proof of it, and its attempts for that account are counted on that proof alone, so that failures
// from elsewhere never refuse the owner's right password. Attempts without a valid proof share the
// handle's budget and their address's. Every attempt takes its place in a budget before its
// password is checked (racing guesses stay within the budget), and a right password gives that
// place back, so the owner's own logins never lock anyone out. A refused attempt writes nothing.
#include "game/protocol/text.hpp"
#include "game/rules/json_parse.hpp"
#include "server/client_address.hpp"
#include "server/service.hpp"
#include "server/texts.hpp"

namespace velmora::server {

namespace {

// The handle (trimmed) and password of a register or login body; nullopt when either is missing.
std::optional<std::pair<std::string, std::string>> read_credentials(const json& body) {
    const json& handle = get(body, "handle");
    const json& password = get(body, "password");
    if (!handle.is_string() || !password.is_string()) return std::nullopt;
    return std::pair{protocol::trim_text(handle.get<std::string>()), password.get<std::string>()};
}

// The device proof a body carries, when it has the form of one.
std::string sent_proof(const json& body) {
    const json& d = get(body, "device");
    return d.is_string() && valid_token(d.get<std::string>()) ? d.get<std::string>() : "";
}

json ok_head() {
    json head = json::object();
    head["ok"] = true;
    head["message"] = "";
    return head;
}

}  // namespace

// ---- throttles ----

bool Service::locked(Connection& c, const std::string& kind, const std::string& subject) {
    Result r = c.query("SELECT locked_until FROM login_locks WHERE kind = $1 AND subject = $2", {kind, subject});
    return !r.empty() && r.int64(0, 0) > now();
}

// Locks the subject's gate row until the transaction ends. Every count of a subject's events happens
// behind its gate, so that the check and the counting are one step for every process sharing the
// database (SQLite's write transaction excludes the other writers anyway; PostgreSQL's upsert holds
// the row lock until commit).
void Service::gate(Connection& c, const std::string& kind, const std::string& subject) {
    c.query(
        "INSERT INTO login_locks (kind, subject, locked_until) VALUES ($1, $2, 0) "
        "ON CONFLICT (kind, subject) DO UPDATE SET locked_until = login_locks.locked_until",
        {kind, subject});
}

std::int64_t Service::count_events(Connection& c, const std::string& kind, const std::string& subject) {
    return c
        .query("SELECT COUNT(*) FROM throttle_events WHERE kind = $1 AND subject = $2 AND happened > $3",
               {kind, subject, now() - THROTTLE_WINDOW})
        .int64(0, 0);
}

void Service::add_event(Connection& c, const std::string& kind, const std::string& subject, const std::string& attempt) {
    c.query("INSERT INTO throttle_events (kind, subject, happened, attempt) VALUES ($1, $2, $3, $4)",
            {kind, subject, now(), attempt.empty() ? Value{nullptr} : Value{attempt}});
}

void Service::lock_out(Connection& c, const std::string& kind, const std::string& subject) {
    c.query("UPDATE login_locks SET locked_until = $1 WHERE kind = $2 AND subject = $3", {now() + THROTTLE_WINDOW, kind, subject});
}

std::optional<Service::Place> Service::take_place(Connection& c, const std::string& kind, const std::string& subject) {
    // Looked at before anything is written: a locked-out attacker trying name after name leaves no
    // row behind. The count is taken again behind the gate, where concurrent attempts queue.
    if (locked(c, kind, subject) || count_events(c, kind, subject) >= HANDLE_FAILURES) return std::nullopt;
    gate(c, kind, subject);
    // A full budget refuses without locking: the places may be held by attempts whose password is
    // still being checked, and those may be right.
    if (count_events(c, kind, subject) >= HANDLE_FAILURES) return std::nullopt;
    Place p{kind, subject, new_token().substr(0, 32)};
    add_event(c, kind, subject, p.attempt);
    return p;
}

bool Service::record_failure(Connection& c, const Place& place, const std::string& address) {
    bool now_locked = false;
    if (place.kind != "device" && !address.empty()) {
        gate(c, "address", address);
        add_event(c, "address", address);
        if (count_events(c, "address", address) >= ADDRESS_FAILURES) {
            lock_out(c, "address", address);
            now_locked = true;
        }
    }
    if (!place.subject.empty()) {
        gate(c, place.kind, place.subject);
        if (count_events(c, place.kind, place.subject) >= HANDLE_FAILURES) {
            lock_out(c, place.kind, place.subject);
            now_locked = true;
        }
    }
    return now_locked;
}

// ---- sessions and device proofs ----

std::string Service::new_session(Connection& c, std::int64_t account, std::int64_t t) {
    std::string token = new_token();
    c.query("INSERT INTO sessions (token_hash, account_id, created, last_seen) VALUES ($1, $2, $3, $3)",
            {token_hash(token), account, t});
    // A script signing in without end cannot pile up sessions; the player's oldest devices sign in
    // again.
    c.query(
        "DELETE FROM sessions WHERE account_id = $1 AND token_hash NOT IN "
        "(SELECT token_hash FROM sessions WHERE account_id = $1 ORDER BY created DESC, token_hash LIMIT $2)",
        {account, MAX_SESSIONS});
    return token;
}

std::int64_t Service::device_account(Connection& c, const std::string& proof) {
    if (proof.empty()) return 0;
    Result r = c.query("SELECT account_id, created FROM device_proofs WHERE proof_hash = $1", {token_hash(proof)});
    if (r.empty() || r.int64(0, 1) <= now() - DEVICE_DAYS * Rules::DAY) return 0;
    return r.int64(0, 0);
}

std::string Service::device_proof(Connection& c, std::int64_t account, const std::string& sent, std::int64_t t) {
    if (!sent.empty() && device_account(c, sent) == account) return sent;
    // Random, with only its hash stored (as for sessions), rather than signed with a key: no secret
    // has to be shared by the server processes or kept anywhere, and a stolen database cannot mint
    // proofs, each of which would be a guessing budget of its own.
    std::string proof = new_token();
    c.query("INSERT INTO device_proofs (proof_hash, account_id, created) VALUES ($1, $2, $3)", {token_hash(proof), account, t});
    c.query(
        "DELETE FROM device_proofs WHERE account_id = $1 AND proof_hash NOT IN "
        "(SELECT proof_hash FROM device_proofs WHERE account_id = $1 ORDER BY created DESC, proof_hash LIMIT $2)",
        {account, MAX_DEVICES});
    return proof;
}

// ---- registration and sign-in ----

Reply Service::register_account(const std::string& body_text, const std::string& address) {
    json body = parse_body(body_text);
    auto form = read_credentials(body);
    if (!form) return refusal(400, text::BAD_BODY);
    const auto& [handle, password] = *form;
    if (!valid_handle(handle)) return refusal(400, text::BAD_HANDLE);
    if (!valid_password(password)) return refusal(400, text::BAD_PASSWORD);
    std::string key = handle_key(handle);
    const std::string subject = limit_subject(address);
    // Each attempt counts, a taken name as much as a new account: otherwise an address could probe
    // which names exist without end. Past the limit a taken name is answered like any other.
    // Counted before the hash, behind the address's gate, so concurrent registrations cannot all
    // pass one check; a refused attempt writes nothing.
    if (config_.register_limit > 0) {
        bool allowed = db_.transact(TxKind::write, [&](Connection& c) {
            if (count_events(c, "register", subject) >= config_.register_limit) return false;
            gate(c, "register", subject);
            if (count_events(c, "register", subject) >= config_.register_limit) return false;
            add_event(c, "register", subject);
            return true;
        });
        if (!allowed) return refusal(429, text::REGISTER_THROTTLED);
    }
    {
        // Spares the cost of a hash when the name is plainly taken; the insert below decides.
        auto lease = db_.acquire();
        if (!lease->query("SELECT id FROM accounts WHERE handle_key = $1", {key}).empty()) return refusal(409, text::HANDLE_TAKEN);
    }
    std::string hash = hasher_.hash(password);
    auto rules = rules_.acquire();
    return db_.transact(TxKind::write, [&](Connection& c) -> Reply {
        const std::int64_t t = now();
        json state = rules->fresh(t);
        state["intro"] = 0;
        StateWrite w = whole_write(state);
        Result r = c.query(
            "INSERT INTO accounts (handle, handle_key, password_hash, created, state, version) VALUES ($1, $2, $3, $4, $5, 1) "
            "ON CONFLICT (handle_key) DO NOTHING RETURNING id",
            {handle, key, hash, t, w.root});
        if (r.empty()) return refusal(409, text::HANDLE_TAKEN);
        std::int64_t id = r.int64(0, 0);
        write_parts(c, id, w);
        std::string state_text = dump(state);
        if (!ranking_rows(state).empty()) write_rankings(c, id, state);
        json head = ok_head();
        head["token"] = new_session(c, id, t);
        head["handle"] = handle;
        head["device"] = device_proof(c, id, "", t);
        return state_reply(std::move(head), state_text, t);
    });
}

Reply Service::login(const std::string& body_text, const std::string& address) {
    json body = parse_body(body_text);
    auto form = read_credentials(body);
    if (!form) return refusal(400, text::BAD_BODY);
    const auto& [handle, password] = *form;
    const std::string key = valid_handle(handle) ? handle_key(handle) : "";
    const std::string proof = sent_proof(body);
    const std::string subject = limit_subject(address);

    std::int64_t id = 0;
    std::string stored;
    std::optional<Place> place;
    bool allowed = db_.transact(TxKind::write, [&](Connection& c) {
        if (!key.empty()) {
            Result r = c.query("SELECT id, password_hash FROM accounts WHERE handle_key = $1", {key});
            if (!r.empty()) {
                id = r.int64(0, 0);
                stored = r.text(0, 1);
            }
        }
        if (id != 0 && device_account(c, proof) == id) {
            // A known device: only its own failures count, wherever the guessing comes from.
            place = take_place(c, "device", token_hash(proof));
            return place.has_value();
        }
        if (locked(c, "address", subject)) return false;
        if (key.empty()) {
            place = Place{"handle", "", ""};
            return true;
        }
        place = take_place(c, "handle", key);
        return place.has_value();
    });
    if (!allowed) return refusal(429, text::THROTTLED);
    // An unknown name costs a verification too, so that timing does not tell which names exist.
    bool ok = false;
    if (id != 0 && password.size() <= 1024) ok = hasher_.verify(stored, password);
    else hasher_.spend();
    if (!ok) {
        bool now_locked = db_.transact(TxKind::write, [&](Connection& c) { return record_failure(c, *place, subject); });
        return now_locked ? refusal(429, text::THROTTLED) : refusal(401, text::LOGIN_FAILED);
    }
    std::string rehash = hasher_.needs_rehash(stored) ? hasher_.hash(password) : std::string();
    auto rules = rules_.acquire();
    return db_.transact(TxKind::write, [&](Connection& c) -> Reply {
        const std::int64_t t = now();
        // The right password gives back the place its attempt took.
        if (!place->attempt.empty())
            c.query("DELETE FROM throttle_events WHERE kind = $1 AND subject = $2 AND attempt = $3",
                    {place->kind, place->subject, place->attempt});
        if (!rehash.empty()) c.query("UPDATE accounts SET password_hash = $1 WHERE id = $2", {rehash, id});
        Account a = load_account(c, id, true);
        settle(*rules, a.state, t);
        std::optional<json> patch;
        store_account(c, a, plan_write(a, patch));
        json head = ok_head();
        head["token"] = new_session(c, id, t);
        head["handle"] = a.handle;
        head["device"] = device_proof(c, id, proof, t);
        return state_reply(std::move(head), dump(a.state), t);
    });
}

// ---- sign-out and the password ----

Reply Service::logout(const std::string& authorization) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    db_.transact(TxKind::write, [&](Connection& c) { c.query("DELETE FROM sessions WHERE token_hash = $1", {who->token_hash}); });
    json j = ok_head();
    j["message"] = text::LOGGED_OUT;
    return Reply{200, dump(j)};
}

Reply Service::logout_all(const std::string& authorization) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    db_.transact(TxKind::write, [&](Connection& c) { c.query("DELETE FROM sessions WHERE account_id = $1", {who->account}); });
    json j = ok_head();
    j["message"] = text::LOGGED_OUT_EVERYWHERE;
    return Reply{200, dump(j)};
}

Reply Service::change_password(const std::string& authorization, const std::string& body_text) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    json body = parse_body(body_text);
    const json& old_v = get(body, "password");
    const json& new_v = get(body, "new_password");
    if (!old_v.is_string() || !new_v.is_string()) return refusal(400, text::BAD_BODY);
    const std::string old_password = old_v.get<std::string>(), new_password = new_v.get<std::string>();
    if (!valid_password(new_password)) return refusal(400, text::BAD_PASSWORD);
    // A stolen session must not become a way to guess the password: the checks of the current
    // password have a budget per account, like logins. The refusals are not 401, which the game
    // takes for an ended session.
    const std::string subject = std::to_string(who->account);
    std::string stored;
    std::optional<Place> place;
    db_.transact(TxKind::write, [&](Connection& c) {
        place = take_place(c, "password", subject);
        Result r = c.query("SELECT password_hash FROM accounts WHERE id = $1", {who->account});
        if (!r.empty()) stored = r.text(0, 0);
    });
    if (!place) return refusal(429, text::THROTTLED);
    if (stored.empty() || old_password.size() > 1024 || !hasher_.verify(stored, old_password)) {
        bool now_locked = db_.transact(TxKind::write, [&](Connection& c) { return record_failure(c, *place, ""); });
        return now_locked ? refusal(429, text::THROTTLED) : refusal(403, text::PASSWORD_WRONG);
    }
    std::string hash = hasher_.hash(new_password);
    const std::string sent = sent_proof(body);
    return db_.transact(TxKind::write, [&](Connection& c) -> Reply {
        const std::int64_t t = now();
        c.query("DELETE FROM throttle_events WHERE kind = $1 AND subject = $2 AND attempt = $3", {place->kind, place->subject, place->attempt});
        c.query("UPDATE accounts SET password_hash = $1 WHERE id = $2", {hash, who->account});
        // Whoever knew the old password is out: every other session ends, and every other device
        // must prove itself again.
        c.query("DELETE FROM sessions WHERE account_id = $1 AND token_hash <> $2", {who->account, who->token_hash});
        std::string keep = device_account(c, sent) == who->account ? token_hash(sent) : std::string();
        c.query("DELETE FROM device_proofs WHERE account_id = $1 AND proof_hash <> $2", {who->account, keep});
        json j = ok_head();
        j["message"] = text::PASSWORD_CHANGED;
        j["device"] = device_proof(c, who->account, sent, t);
        return Reply{200, dump(j)};
    });
}

}  // namespace velmora::server
