// The weight rankings. Every state write keeps the rankings index (one row per turtle) live; the
// board is read from a snapshot of it, rebuilt in the background every rankings_refresh_seconds and
// laid out by place, so that any page is a short range read and a rank is one index probe, whatever
// the number of turtles. Counting heavier turtles or skipping OFFSET rows in the live index grows
// with the board (a tenth of a second and more at a million turtles), and boards refresh every
// thirty seconds for every player who has one open.
//
// Ranks: one more than the count of heavier turtles, so equal weights share a rank (1, 1, 3). In the
// snapshot that count is the rank of the first row not heavier than a weight, which is how the
// player's own turtles (read live) are ranked against it.
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "server/service.hpp"

namespace velmora::server {

namespace {

const char* const SNAPSHOTS[] = {"rank_snapshot_0", "rank_snapshot_1"};
std::string snapshot_table(std::int64_t generation) { return SNAPSHOTS[generation & 1]; }

// Rows per INSERT statement, and per write transaction on SQLite (whose one writer every
// mutation waits for: a rebuild takes it in slices of a few milliseconds).
constexpr std::size_t INSERT_ROWS = 250;
constexpr std::size_t SLICE_ROWS = 5000;
// A rebuild claimed this long ago and never finished (its process died) no longer holds others off.
constexpr std::int64_t BUILD_LEASE = 120;
constexpr std::size_t COLUMNS = 6;

std::int64_t page_number(const std::string& text) {
    if (text.empty() || text.size() > 12) return 1;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return 1;
    return v;
}

std::string insert_rows_sql(const std::string& table, std::size_t rows) {
    std::string sql = "INSERT INTO " + table + " (place, rank, account_id, species, name, weight) VALUES ";
    for (std::size_t i = 0; i < rows; ++i) {
        if (i) sql += ", ";
        sql += '(';
        for (std::size_t c = 0; c < COLUMNS; ++c) {
            if (c) sql += ", ";
            sql += '$' + std::to_string(i * COLUMNS + c + 1);
        }
        sql += ')';
    }
    return sql;
}

}  // namespace

bool Service::refresh_rankings(bool force) {
    enum class Claim { built, not_due, busy };
    std::int64_t generation = 0, t = 0;
    for (int attempt = 0;; ++attempt) {
        Claim claim = db_.transact(TxKind::write, [&](Connection& c) {
            t = now();
            c.query("INSERT INTO rank_snapshots (id, generation, total, built, building_until) VALUES (1, 0, 0, 0, 0) "
                    "ON CONFLICT (id) DO NOTHING");
            Result m = c.query("SELECT generation, built, building_until FROM rank_snapshots WHERE id = 1" + c.for_update());
            if (m.int64(0, 2) > t) return Claim::busy;
            if (!force && m.int64(0, 1) > 0 && t < m.int64(0, 1) + config_.rankings_refresh_seconds) return Claim::not_due;
            generation = m.int64(0, 0);
            c.query("UPDATE rank_snapshots SET building_until = $1 WHERE id = 1", {t + BUILD_LEASE});
            return Claim::built;
        });
        if (claim == Claim::not_due) return false;
        if (claim == Claim::built) break;
        // Another thread or process is building; a forced rebuild waits for it and then builds
        // anew, so that it sees every write made before it was asked for.
        if (!force || attempt >= 1500) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const std::string target = snapshot_table(generation + 1);
    auto publish = [&](Connection& c, std::int64_t total) {
        c.query("UPDATE rank_snapshots SET generation = $1, total = $2, built = $3, building_until = 0 WHERE id = 1",
                {generation + 1, total, t});
    };
    try {
        if (db_.dialect() == Dialect::postgres) {
            // One statement in one transaction: MVCC lets every writer and reader go on meanwhile.
            db_.transact(TxKind::write, [&](Connection& c) {
                c.script("TRUNCATE " + target);
                c.query("INSERT INTO " + target +
                        " (place, rank, account_id, species, name, weight) "
                        "SELECT ROW_NUMBER() OVER (ORDER BY weight DESC, account_id, species), RANK() OVER (ORDER BY weight DESC), "
                        "account_id, species, name, weight FROM rankings");
                publish(c, c.query("SELECT COALESCE(MAX(place), 0) FROM " + target).int64(0, 0));
            });
        } else {
            // SQLite has one writer for the whole file: the index is read in one read transaction
            // (a consistent picture while mutations commit) and written in short slices.
            db_.transact(TxKind::write, [&](Connection& c) { c.query("DELETE FROM " + target); });
            std::vector<Value> pending;
            pending.reserve(SLICE_ROWS * COLUMNS);
            const std::string full = insert_rows_sql(target, INSERT_ROWS);
            auto flush = [&] {
                if (pending.empty()) return;
                db_.transact(TxKind::write, [&](Connection& c) {
                    std::size_t rows = pending.size() / COLUMNS;
                    for (std::size_t at = 0; at < rows; at += INSERT_ROWS) {
                        std::size_t n = std::min(INSERT_ROWS, rows - at);
                        std::vector<Value> params(std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(at * COLUMNS)),
                                                  std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>((at + n) * COLUMNS)));
                        c.query(n == INSERT_ROWS ? full : insert_rows_sql(target, n), params);
                    }
                });
                pending.clear();
            };
            std::int64_t place = 0, rank = 0;
            double previous = 0;
            {
                auto reader = db_.acquire();
                reader->begin(TxKind::read);
                try {
                    reader->each(
                        "SELECT account_id, species, name, weight FROM rankings ORDER BY weight DESC, account_id, species",
                        {}, [&](const Result& row) {
                            double weight = row.real(0, 3);
                            ++place;
                            if (place == 1 || weight != previous) rank = place;
                            previous = weight;
                            pending.insert(pending.end(), {place, rank, row.int64(0, 0), row.text(0, 1), row.text(0, 2), weight});
                            if (pending.size() >= SLICE_ROWS * COLUMNS) flush();
                        });
                    reader->commit();
                } catch (...) {
                    reader->rollback();
                    throw;
                }
            }
            flush();
            db_.transact(TxKind::write, [&](Connection& c) { publish(c, place); });
        }
    } catch (...) {
        db_.transact(TxKind::write, [&](Connection& c) { c.query("UPDATE rank_snapshots SET building_until = 0 WHERE id = 1"); });
        throw;
    }
    return true;
}

Reply Service::rankings(const std::string& authorization, const std::string& page_text, const std::string& mine_text) {
    auto who = authenticate(authorization);
    if (!who) return unauthorized();
    bool mine_only = mine_text == "1" || mine_text == "true";
    return db_.transact(TxKind::read, [&](Connection& c) -> Reply {
        Result meta = c.query("SELECT generation, total FROM rank_snapshots WHERE id = 1");
        const std::int64_t generation = meta.empty() ? 0 : meta.int64(0, 0);
        const std::int64_t total = meta.empty() ? 0 : meta.int64(0, 1);
        const std::string table = snapshot_table(generation);
        std::map<double, std::int64_t> rank_cache;
        auto rank_of = [&](double weight) {
            auto it = rank_cache.find(weight);
            if (it != rank_cache.end()) return it->second;
            Result r = c.query("SELECT rank FROM " + table + " WHERE weight <= $1 ORDER BY weight DESC LIMIT 1", {weight});
            std::int64_t rank = r.empty() ? total + 1 : r.int64(0, 0);
            rank_cache[weight] = rank;
            return rank;
        };
        // The player's own turtles come from the live index: a turtle adopted a moment ago is there,
        // ranked among the snapshot's.
        Result best_r = c.query("SELECT MAX(weight), COUNT(*) FROM rankings WHERE account_id = $1", {who->account});
        std::int64_t own = best_r.int64(0, 1);
        std::int64_t listed = mine_only ? own : total;
        std::int64_t pages = std::max<std::int64_t>(1, (listed + RANK_PAGE - 1) / RANK_PAGE);
        std::int64_t page = std::clamp<std::int64_t>(page_number(page_text), 1, pages);
        std::int64_t offset = (page - 1) * RANK_PAGE;

        json rows = json::array();
        if (mine_only) {
            Result r = c.query("SELECT species, name, weight FROM rankings WHERE account_id = $1 ORDER BY weight DESC, species LIMIT $2 OFFSET $3",
                               {who->account, RANK_PAGE, offset});
            for (std::size_t i = 0; i < r.size(); ++i) {
                json row = json::object();
                row["rank"] = rank_of(r.real(i, 2));
                row["species"] = r.text(i, 0);
                row["name"] = r.text(i, 1);
                row["player"] = who->handle;
                row["weight"] = r.real(i, 2);
                row["mine"] = true;
                rows.push_back(std::move(row));
            }
        } else {
            Result r = c.query("SELECT s.species, s.name, s.weight, a.handle, s.account_id, s.rank FROM " + table +
                                   " s JOIN accounts a ON a.id = s.account_id WHERE s.place > $1 ORDER BY s.place LIMIT $2",
                               {offset, RANK_PAGE});
            for (std::size_t i = 0; i < r.size(); ++i) {
                json row = json::object();
                row["rank"] = r.int64(i, 5);
                row["species"] = r.text(i, 0);
                row["name"] = r.text(i, 1);
                row["player"] = r.text(i, 3);
                row["weight"] = r.real(i, 2);
                row["mine"] = r.int64(i, 4) == who->account;
                rows.push_back(std::move(row));
            }
        }
        json j = json::object();
        j["ok"] = true;
        j["message"] = "";
        j["rows"] = std::move(rows);
        j["page"] = page;
        j["pages"] = pages;
        j["total"] = total;
        j["best"] = own > 0 ? json(rank_of(best_r.real(0, 0))) : json(nullptr);
        return Reply{200, dump(j)};
    });
}

}  // namespace velmora::server
