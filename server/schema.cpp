// The migrations, written once with a few type tokens that each dialect fills in.
#include "server/schema.hpp"

#include <string>
#include <vector>

namespace velmora::server {

namespace {

struct Migration {
    std::int64_t version;
    const char* sql;
};

// throttle_events: failed logins (kind "handle" or "address") and registrations (kind "register",
// by address), counted over a sliding window.
// {pk} an auto-numbered key that is never reused (a listing id must not come back after a
// withdrawal, or a late buyer could buy a different item), {blob} raw bytes, {real} a double.
const std::vector<Migration> MIGRATIONS = {
    {1, R"sql(
CREATE TABLE accounts (
    id {pk},
    handle TEXT NOT NULL,
    handle_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created BIGINT NOT NULL,
    state TEXT NOT NULL,
    version BIGINT NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    created BIGINT NOT NULL,
    last_seen BIGINT NOT NULL
);
CREATE INDEX sessions_account ON sessions(account_id);
CREATE INDEX sessions_last_seen ON sessions(last_seen);
CREATE TABLE throttle_events (
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    happened BIGINT NOT NULL
);
CREATE INDEX throttle_events_subject ON throttle_events(kind, subject, happened);
CREATE INDEX throttle_events_time ON throttle_events(happened);
CREATE TABLE login_locks (
    kind TEXT NOT NULL,
    subject TEXT NOT NULL,
    locked_until BIGINT NOT NULL,
    PRIMARY KEY (kind, subject)
);
CREATE TABLE mutations (
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    mkey TEXT NOT NULL,
    body_hash TEXT NOT NULL,
    status BIGINT NOT NULL,
    reply {blob} NOT NULL,
    created BIGINT NOT NULL,
    PRIMARY KEY (account_id, mkey)
);
CREATE INDEX mutations_created ON mutations(created);
CREATE TABLE listings (
    id {pk},
    seller_id BIGINT NOT NULL REFERENCES accounts(id),
    item TEXT NOT NULL,
    price BIGINT NOT NULL,
    created BIGINT NOT NULL
);
CREATE INDEX listings_seller ON listings(seller_id);
CREATE INDEX listings_created ON listings(created);
CREATE TABLE trades (
    id {pk},
    listing_id BIGINT NOT NULL,
    seller_id BIGINT NOT NULL,
    buyer_id BIGINT NOT NULL,
    item TEXT NOT NULL,
    price BIGINT NOT NULL,
    fee BIGINT NOT NULL,
    traded_at BIGINT NOT NULL
);
CREATE INDEX trades_time ON trades(traded_at);
CREATE TABLE exhibits (
    account_id BIGINT PRIMARY KEY REFERENCES accounts(id),
    habitat TEXT NOT NULL,
    species TEXT NOT NULL,
    pieces TEXT NOT NULL,
    published BIGINT NOT NULL,
    likes BIGINT NOT NULL,
    stars BIGINT NOT NULL
);
CREATE INDEX exhibits_published ON exhibits(published);
CREATE TABLE exhibit_likes (
    owner_id BIGINT NOT NULL,
    account_id BIGINT NOT NULL,
    created BIGINT NOT NULL,
    PRIMARY KEY (owner_id, account_id)
);
CREATE TABLE exhibit_stars (
    owner_id BIGINT NOT NULL,
    account_id BIGINT NOT NULL,
    created BIGINT NOT NULL,
    PRIMARY KEY (owner_id, account_id)
);
CREATE INDEX exhibit_stars_account ON exhibit_stars(account_id);
CREATE TABLE friendships (
    from_id BIGINT NOT NULL REFERENCES accounts(id),
    to_id BIGINT NOT NULL REFERENCES accounts(id),
    accepted BIGINT NOT NULL,
    created BIGINT NOT NULL,
    PRIMARY KEY (from_id, to_id)
);
CREATE INDEX friendships_to ON friendships(to_id);
CREATE TABLE project_periods (
    period BIGINT PRIMARY KEY,
    units BIGINT NOT NULL
);
CREATE TABLE project_contributions (
    period BIGINT NOT NULL,
    account_id BIGINT NOT NULL,
    units BIGINT NOT NULL,
    PRIMARY KEY (period, account_id)
);
CREATE TABLE rankings (
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    species TEXT NOT NULL,
    name TEXT NOT NULL,
    weight {real} NOT NULL,
    PRIMARY KEY (account_id, species)
);
CREATE INDEX rankings_weight ON rankings(weight DESC, account_id, species);
)sql"},
    // The rankings board is read from a snapshot of the rankings index, rebuilt in the background:
    // counting heavier turtles or skipping to a deep page in the live index costs time in proportion
    // to the number of turtles. Two tables take turns, so that a rebuild never touches the one being
    // read; rank_snapshots names the live one. Derived data: {unlogged} on PostgreSQL (nothing to
    // write ahead, emptied after a crash and rebuilt on the next round). The rankings index carries
    // the names too, so that a rebuild reads nothing but the index; owners' handles are looked up for
    // the five rows of a page.
    {2, R"sql(
DROP INDEX rankings_weight;
CREATE INDEX rankings_weight ON rankings(weight DESC, account_id, species, name);
CREATE {unlogged} TABLE rank_snapshot_0 (
    place {place},
    rank BIGINT NOT NULL,
    account_id BIGINT NOT NULL,
    species TEXT NOT NULL,
    name TEXT NOT NULL,
    weight {real} NOT NULL
);
CREATE INDEX rank_snapshot_0_weight ON rank_snapshot_0(weight);
CREATE {unlogged} TABLE rank_snapshot_1 (
    place {place},
    rank BIGINT NOT NULL,
    account_id BIGINT NOT NULL,
    species TEXT NOT NULL,
    name TEXT NOT NULL,
    weight {real} NOT NULL
);
CREATE INDEX rank_snapshot_1_weight ON rank_snapshot_1(weight);
CREATE {unlogged} TABLE rank_snapshots (
    id BIGINT PRIMARY KEY,
    generation BIGINT NOT NULL,
    total BIGINT NOT NULL,
    built BIGINT NOT NULL,
    building_until BIGINT NOT NULL
);
)sql"},
    // States are stored in parts, so that an action writes what it changed rather than the whole
    // state (server/state_store.hpp); states stored whole before stay readable and are split at their
    // first write. A key's stored reply is its record of ok, message and the op's own fields, with
    // the state version it produced (state_version); rows from before hold the whole reply, gzipped,
    // and no state_version. On PostgreSQL the large parts (growth records, the journal) are
    // compressed with lz4 where the server has it, which costs a fraction of the default pglz.
    {3, R"sql(
CREATE TABLE state_parts (
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    path TEXT NOT NULL,
    body TEXT NOT NULL,
    PRIMARY KEY (account_id, path)
);
ALTER TABLE mutations ADD COLUMN state_version BIGINT;
{part_compression}
)sql"},
    // Device proofs: a device that signed in to an account keeps a proof of it (only its hash is
    // stored, as with sessions), and its login attempts are throttled apart from unknown devices'.
    // throttle_events.attempt names one attempt, so that a right password gives back exactly the
    // place its attempt took. probes: /readyz writes a value that changes at every probe, since a
    // write of an unchanged value may never reach the file. The indexes serve the per-account caps
    // (keys, sessions) and the market by price.
    {4, R"sql(
CREATE TABLE device_proofs (
    proof_hash TEXT PRIMARY KEY,
    account_id BIGINT NOT NULL REFERENCES accounts(id),
    created BIGINT NOT NULL
);
CREATE INDEX device_proofs_account ON device_proofs(account_id, created);
CREATE INDEX device_proofs_created ON device_proofs(created);
ALTER TABLE throttle_events ADD COLUMN attempt TEXT;
CREATE TABLE probes (
    id BIGINT PRIMARY KEY,
    value BIGINT NOT NULL
);
CREATE INDEX mutations_account_version ON mutations(account_id, state_version);
CREATE INDEX sessions_account_created ON sessions(account_id, created);
CREATE INDEX listings_price ON listings(price, id);
CREATE INDEX friendships_pending ON friendships(accepted, created);
)sql"},
};

std::string dialect_sql(const char* sql, Dialect d) {
    std::string out = sql;
    auto fill = [&](const std::string& token, const std::string& value) {
        for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
            out.replace(at, token.size(), value);
    };
    bool pg = d == Dialect::postgres;
    fill("{pk}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
    fill("{blob}", pg ? "BYTEA" : "BLOB");
    fill("{real}", pg ? "DOUBLE PRECISION" : "REAL");
    // SQLite keeps a table keyed by INTEGER PRIMARY KEY in the order of that key, with no second tree.
    fill("{place}", pg ? "BIGINT PRIMARY KEY" : "INTEGER PRIMARY KEY");
    fill("{unlogged}", pg ? "UNLOGGED" : "");
    fill("{part_compression}", pg ? "DO $$ BEGIN ALTER TABLE state_parts ALTER COLUMN body SET COMPRESSION lz4; "
                                    "EXCEPTION WHEN feature_not_supported THEN NULL; END $$;"
                                  : "");
    fill("{postgres_storage}", pg ? "ALTER TABLE mutations ALTER COLUMN reply SET STORAGE EXTERNAL;\n"
                                    "DO $$ BEGIN ALTER TABLE accounts ALTER COLUMN state SET COMPRESSION lz4; "
                                    "EXCEPTION WHEN feature_not_supported THEN NULL; END $$;"
                                  : "");
    return out;
}

std::int64_t current_version(Connection& c) {
    Result r = c.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    return r.int64(0, 0);
}

}  // namespace

std::int64_t schema_version() { return MIGRATIONS.back().version; }

std::int64_t migrate(Database& db, std::int64_t now, std::int64_t up_to) {
    std::int64_t at = 0;
    for (;;) {
        bool done = db.transact(TxKind::write, [&](Connection& c) {
            if (c.dialect() == Dialect::postgres) {
                // Taken before anything is read, so a second server starting at the same moment
                // waits here and then sees the finished migration.
                c.query("SELECT pg_advisory_xact_lock(7270419)");
            }
            c.script("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied BIGINT NOT NULL)");
            at = current_version(c);
            if (at > schema_version())
                throw StorageError("the database is at schema version " + std::to_string(at) +
                                   ", newer than this server (" + std::to_string(schema_version()) + ")");
            for (const Migration& m : MIGRATIONS) {
                if (m.version <= at || m.version > up_to) continue;
                c.script(dialect_sql(m.sql, c.dialect()));
                c.query("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)", {m.version, now});
                at = m.version;
                return false;
            }
            return true;
        });
        if (done) return at;
    }
}

}  // namespace velmora::server
