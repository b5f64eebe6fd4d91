// The canonical body: nlohmann's default json keeps its keys sorted, which is what a canonical form
// needs; the numbers are brought to one form first, so 12 and 12.0 (a state or a preferences file
// read back from text) are one body.
#include "game/protocol/protocol.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::protocol {
namespace {

nlohmann::json canonical(const json& v) {
    switch (v.type()) {
        case json::value_t::object: {
            nlohmann::json out = nlohmann::json::object();
            for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = canonical(it.value());
            return out;
        }
        case json::value_t::array: {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& e : v) out.push_back(canonical(e));
            return out;
        }
        case json::value_t::number_float: {
            double d = v.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) return static_cast<std::int64_t>(d);
            return d;
        }
        case json::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
            return u;
        }
        case json::value_t::number_integer: return v.get<std::int64_t>();
        case json::value_t::string: return v.get<std::string>();
        case json::value_t::boolean: return v.get<bool>();
        default: return nullptr;
    }
}

}  // namespace

const std::vector<std::string>& mutation_routes() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const RouteEntry& e : routes())
            if (e.mutation) out.push_back(e.path);
        return out;
    }();
    return paths;
}

bool is_mutation_route(std::string_view path) {
    const std::optional<Route> route = route_of(path);
    return route && entry(*route).mutation;
}

std::string canonical_body(const json& body) {
    return canonical(body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool same_mutation(const json& previous, const json& payload) {
    if (!previous.is_object()) return canonical_body(previous) == canonical_body(payload);
    json without_key = previous;
    without_key.erase("key");
    return canonical_body(without_key) == canonical_body(payload);
}

}  // namespace velmora::protocol
