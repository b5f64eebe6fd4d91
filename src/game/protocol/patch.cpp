// The merge patch walk: records compared key by key in order, the common case (the same keys in the
// same places) without any lookup, so a long-played state is compared in one pass.
#include "game/protocol/patch.hpp"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace velmora::protocol {
namespace {

// Written as null: null itself, and reals that JSON cannot hold.
bool reads_as_null(const json& v) {
    return v.is_null() || (v.is_number_float() && !std::isfinite(v.get<double>()));
}

// Whether a value put into a record by a merge patch arrives as it is: a record arriving through a
// patch loses its null members, at any depth outside lists.
bool arrives_whole(const json& v) {
    if (reads_as_null(v)) return false;
    if (v.is_object())
        for (const auto& member : v)
            if (!arrives_whole(member)) return false;
    return true;
}

bool diff(const json& before, const json& after, json& patch);

// Record keys are short: compared in place rather than through a call to memcmp.
bool same_key(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// The patch entry of one key present on both sides; false when it cannot be written.
bool diff_member(const std::string& key, const json& before, const json& after, json& patch) {
    if (same_text(before, after)) return true;
    if (before.is_object() && after.is_object()) {
        json sub = json::object();
        if (!diff(before, after, sub)) return false;
        if (!sub.empty()) patch[key] = std::move(sub);
        return true;
    }
    if (!arrives_whole(after)) return false;
    patch[key] = after;
    return true;
}

bool diff(const json& before, const json& after, json& patch) {
    const auto& b = before.get_ref<const json::object_t&>();
    const auto& a = after.get_ref<const json::object_t&>();
    bool same_keys = a.size() == b.size();
    for (auto ia = a.begin(), ib = b.begin(); same_keys && ia != a.end(); ++ia, ++ib) same_keys = same_key(ia->first, ib->first);
    if (same_keys) {
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (!diff_member(ia->first, ib->second, ia->second, patch)) return false;
        return true;
    }
    // Keys came or went. A patch removes in place and adds at the end, so the keys both sides share
    // must keep their order and every new key must come after them.
    std::unordered_map<std::string_view, std::size_t> place;
    place.reserve(b.size());
    std::size_t n = 0;
    for (const auto& [key, value] : b) place.emplace(key, n++);
    std::unordered_map<std::string_view, bool> kept;
    bool added = false;
    std::size_t next = 0;
    for (const auto& [key, value] : a) {
        auto it = place.find(key);
        if (it == place.end()) {
            if (!arrives_whole(value)) return false;
            added = true;
            continue;
        }
        if (added || it->second < next) return false;
        next = it->second + 1;
        kept.emplace(key, true);
    }
    for (const auto& [key, value] : b)
        if (!kept.count(key)) patch[key] = nullptr;
    for (const auto& [key, value] : a) {
        auto it = place.find(key);
        if (it == place.end()) patch[key] = value;
        else if (!diff_member(key, (b.begin() + static_cast<std::ptrdiff_t>(it->second))->second, value, patch)) return false;
    }
    return true;
}

}  // namespace

bool same_text(const json& a, const json& b) {
    using T = json::value_t;
    const T ta = a.type(), tb = b.type();
    if (ta != tb) {
        const bool whole_a = ta == T::number_integer || ta == T::number_unsigned;
        const bool whole_b = tb == T::number_integer || tb == T::number_unsigned;
        if (whole_a && whole_b) {
            // Both are written as their digits: equal values, equal text.
            if (ta == T::number_integer && a.get<std::int64_t>() < 0) return false;
            if (tb == T::number_integer && b.get<std::int64_t>() < 0) return false;
            return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        }
        return reads_as_null(a) && reads_as_null(b);
    }
    switch (ta) {
        case T::object: {
            const auto& oa = a.get_ref<const json::object_t&>();
            const auto& ob = b.get_ref<const json::object_t&>();
            if (oa.size() != ob.size()) return false;
            for (auto ia = oa.begin(), ib = ob.begin(); ia != oa.end(); ++ia, ++ib)
                if (!same_key(ia->first, ib->first) || !same_text(ia->second, ib->second)) return false;
            return true;
        }
        case T::array: {
            const auto& la = a.get_ref<const json::array_t&>();
            const auto& lb = b.get_ref<const json::array_t&>();
            if (la.size() != lb.size()) return false;
            for (std::size_t i = 0; i < la.size(); ++i)
                if (!same_text(la[i], lb[i])) return false;
            return true;
        }
        case T::number_float: {
            const double x = *a.get_ptr<const json::number_float_t*>(), y = *b.get_ptr<const json::number_float_t*>();
            if (!std::isfinite(x) || !std::isfinite(y)) return !std::isfinite(x) && !std::isfinite(y);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case T::string: return *a.get_ptr<const json::string_t*>() == *b.get_ptr<const json::string_t*>();
        case T::boolean: return *a.get_ptr<const json::boolean_t*>() == *b.get_ptr<const json::boolean_t*>();
        case T::number_integer: return *a.get_ptr<const json::number_integer_t*>() == *b.get_ptr<const json::number_integer_t*>();
        case T::number_unsigned: return *a.get_ptr<const json::number_unsigned_t*>() == *b.get_ptr<const json::number_unsigned_t*>();
        default: return true;  // null, discarded
    }
}

std::optional<json> state_patch(const json& before, const json& after) {
    if (!before.is_object() || !after.is_object()) return std::nullopt;
    json patch = json::object();
    if (!diff(before, after, patch)) return std::nullopt;
    return patch;
}

void apply_patch(json& state, const json& patch) { state.merge_patch(patch); }

}  // namespace velmora::protocol
