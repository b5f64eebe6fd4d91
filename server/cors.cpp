#include "server/cors.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velmora::server {

namespace {

std::string trim(const std::string& s) {
    auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// One origin in the form browsers serialise it, or an exception saying what is wrong with it.
std::string canonical_origin(const std::string& entry) {
    auto bad = [&](const std::string& why) {
        return std::invalid_argument("\"" + entry + "\" is not an origin (" + why +
                                     "); write scheme://host[:port]");
    };
    std::string text = entry;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "*" || text == "null") throw bad("only exact origins are allowed");
    auto sep = text.find("://");
    if (sep == std::string::npos) throw bad("no scheme");
    std::string scheme = text.substr(0, sep);
    if (scheme != "http" && scheme != "https") throw bad("the scheme must be http or https");
    std::string rest = text.substr(sep + 3);
    if (rest.empty()) throw bad("no host");
    if (rest.find_first_of("/?#@ \\") != std::string::npos)
        throw bad("an origin has no path, query, user or spaces");
    std::string host = rest, port;
    // The port follows the last colon, outside an IPv6 literal's brackets.
    auto colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(port) > 65535)
            throw bad("the port must be a number up to 65535");
        port = std::to_string(std::stoi(port));
    }
    if (host.empty() || host == "[]") throw bad("no host");
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

}  // namespace

std::vector<std::string> Cors::parse(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto comma = list.find(',', start);
        std::string entry =
            trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!entry.empty()) {
            std::string origin = canonical_origin(entry);
            if (std::find(out.begin(), out.end(), origin) == out.end()) out.push_back(origin);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool Cors::allows(std::string_view origin) const {
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

HeaderList Cors::reply_headers(std::string_view origin) const {
    HeaderList out;
    if (origins_.empty()) return out;
    // Once any origin is listed the reply depends on the Origin header, whichever it was, and a
    // shared cache must keep the answers apart.
    out.emplace_back("Vary", "Accept-Encoding, Origin");
    if (allows(origin)) out.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    return out;
}

HeaderList Cors::preflight_headers(std::string_view origin) const {
    HeaderList out = reply_headers(origin);
    if (!allows(origin)) return out;
    out.emplace_back("Access-Control-Allow-Methods", ALLOW_METHODS);
    out.emplace_back("Access-Control-Allow-Headers", ALLOW_HEADERS);
    out.emplace_back("Access-Control-Max-Age", std::to_string(MAX_AGE_SECONDS));
    return out;
}

}  // namespace velmora::server
