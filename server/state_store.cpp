// Splitting a state into its stored parts, finding the parts a merge patch touched, and putting a
// state back together from its rows.
#include "server/state_store.hpp"

#include <algorithm>

#include "game/rules/json_parse.hpp"

namespace velmora::server {

namespace {

std::string text_of(const json& v) { return dump_json(v, json::error_handler_t::replace); }

// A top-level record, or a list up to PART_DEPTH keys deep. Records below the top stay in their
// part's text: the turtles change together (every settlement makes each a little hungrier), so they
// are one row, while their growth records, lists, are rows of their own.
bool is_part(const json& v, int depth) {
    return depth >= 1 && depth <= PART_DEPTH && (v.is_array() || (depth == 1 && v.is_object()));
}

// A key as the stored text gives it back: text that is not UTF-8 comes back with its broken bytes
// replaced, and the part's path must name the key the reassembled record will have.
std::string readback(const std::string& key, const std::string& written) {
    if (written.find("\xEF\xBF\xBD") == std::string::npos) return key;
    return parse_json(written).get<std::string>();
}

std::string child(const std::string& path, const std::string& key) {
    std::string out = path;
    out += '/';
    for (char ch : key) {
        if (ch == '~') out += "~0";
        else if (ch == '/') out += "~1";
        else out += ch;
    }
    return out;
}

std::string child(const std::string& path, const std::string& key, bool) {
    return child(path, readback(key, text_of(json(key))));
}

// The text of a value at `depth`, its parts (at any depth within it) written as 0.
void own_text(const json& v, int depth, std::string& out) {
    if (!v.is_object() || depth >= PART_DEPTH) {
        out += text_of(v);
        return;
    }
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += text_of(json(it.key()));
        out += ':';
        if (is_part(it.value(), depth + 1)) out += '0';
        else own_text(it.value(), depth + 1, out);
    }
    out += '}';
}

std::string own_text(const json& v, int depth) {
    std::string out;
    own_text(v, depth, out);
    return out;
}

void add(const json& v, const std::string& path, int depth, StateWrite& w);

// The parts within a value at `depth` (not the value itself), found through the records that are not parts.
void add_below(const json& v, const std::string& path, int depth, StateWrite& w) {
    if (!v.is_object() || depth >= PART_DEPTH) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string p = child(path, it.key(), true);
        if (is_part(it.value(), depth + 1)) add(it.value(), p, depth + 1, w);
        else add_below(it.value(), p, depth + 1, w);
    }
}

void add(const json& v, const std::string& path, int depth, StateWrite& w) {
    w.upserts.emplace_back(path, own_text(v, depth));
    add_below(v, path, depth, w);
}

void drop_below(const json& v, const std::string& path, int depth, StateWrite& w) {
    if (!v.is_object() || depth >= PART_DEPTH) return;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string p = child(path, it.key(), true);
        if (is_part(it.value(), depth + 1)) w.deletes.push_back(p);
        drop_below(it.value(), p, depth + 1, w);
    }
}

const json* member(const json& rec, const std::string& key) {
    auto it = rec.find(key);
    return it == rec.end() ? nullptr : &*it;
}

// Records the rows within the record at `path` that the patch changes; true when the text of the
// part holding the record changed (a member that is no part of its own, or which members are parts).
bool walk(const json& patch, const json& before, const json& after, const std::string& path, int depth, StateWrite& w) {
    bool own = false;
    const int d = depth + 1;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const json* b = member(before, it.key());
        const json* a = member(after, it.key());
        const bool was = b && is_part(*b, d), now = a && is_part(*a, d);
        const bool merged = it.value().is_object() && b && a && b->is_object() && a->is_object();
        const std::string p = child(path, it.key(), true);
        if (was && now && merged) {
            // Below the deepest level a part's text is its whole value.
            if (d >= PART_DEPTH || walk(it.value(), *b, *a, p, d, w)) w.upserts.emplace_back(p, own_text(*a, d));
            continue;
        }
        if (!was && !now && merged) {
            own = walk(it.value(), *b, *a, p, d, w) || own;
            continue;
        }
        if (!was || !now) own = true;
        if (b) {
            if (was && !now) w.deletes.push_back(p);
            drop_below(*b, p, d, w);
        }
        if (a) {
            if (now) add(*a, p, d, w);
            else add_below(*a, p, d, w);
        }
    }
    return own;
}

std::size_t depth_of(const std::string& path) { return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')); }

}  // namespace

std::size_t StateWrite::bytes() const {
    std::size_t n = root.size();
    for (const auto& [path, text] : upserts) n += text.size();
    return n;
}

StateWrite whole_write(const json& state) {
    StateWrite w;
    w.replace_all = true;
    w.root = own_text(state, 0);
    add_below(state, "", 0, w);
    return w;
}

StateWrite changed_write(const json& before, const json& after, const json& patch) {
    StateWrite w;
    w.root = own_text(after, 0);
    walk(patch, before, after, "", 0, w);
    return w;
}

StoredState read_state(Connection& c, std::int64_t account, const std::string& root) {
    StoredState out;
    out.state = parse_json(root);
    out.bytes = root.size();
    Result parts = c.query("SELECT path, body FROM state_parts WHERE account_id = $1", {account});
    if (parts.empty()) return out;
    out.split = true;
    // Outer parts first: an inner part's place is inside its outer part's text.
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::string> paths(parts.size());
    for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = parts.text(i, 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return depth_of(paths[x]) < depth_of(paths[y]); });
    for (std::size_t i : order) {
        const std::string body = parts.text(i, 1);
        out.bytes += body.size();
        try {
            json::json_pointer at(paths[i]);
            if (at.empty() || !out.state.contains(at))
                throw StorageError("state part " + paths[i] + " of account " + std::to_string(account) + " has no place in its record");
            out.state[at] = parse_json(body);
        } catch (const json::exception& e) {
            throw StorageError("state part " + paths[i] + " of account " + std::to_string(account) + " is damaged: " + e.what());
        }
    }
    return out;
}

void write_parts(Connection& c, std::int64_t account, const StateWrite& w) {
    if (w.replace_all) c.query("DELETE FROM state_parts WHERE account_id = $1", {account});
    else
        for (const std::string& path : w.deletes) c.query("DELETE FROM state_parts WHERE account_id = $1 AND path = $2", {account, path});
    for (const auto& [path, text] : w.upserts)
        c.query("INSERT INTO state_parts (account_id, path, body) VALUES ($1, $2, $3) "
                "ON CONFLICT (account_id, path) DO UPDATE SET body = excluded.body",
                {account, path, text});
}

std::pair<std::string, std::string> parts_as_json(const StateWrite& w) {
    json upserts = json::object(), deletes = json::array();
    for (const auto& [path, text] : w.upserts) upserts[path] = text;
    for (const std::string& path : w.deletes) deletes.push_back(path);
    return {text_of(upserts), text_of(deletes)};
}

void replace_state(Connection& c, std::int64_t account, const json& state) {
    StateWrite w = whole_write(state);
    c.query("UPDATE accounts SET state = $1, version = version + 1 WHERE id = $2", {w.root, account});
    write_parts(c, account, w);
}

}  // namespace velmora::server
