// Cross-origin access to the API for pages served from other origins (a static host or a CDN
// carrying the web client): the origins the operator lists are answered with CORS headers, and
// every other origin gets none, so its pages cannot read a reply. The list holds exact origins
// only: the API takes a bearer token, and a wildcard would hand any site a script that can act
// with a token it got hold of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/header_list.hpp"

namespace velmora::server {

class Cors {
public:
    // The methods and request headers the game's requests use.
    static constexpr const char* ALLOW_METHODS = "GET, HEAD, POST";
    static constexpr const char* ALLOW_HEADERS = "Authorization, Content-Type";
    // How long a browser may reuse a preflight's answer (Chromium caps it at two hours).
    static constexpr int MAX_AGE_SECONDS = 7200;

    Cors() = default;
    // origins: as read by parse().
    explicit Cors(std::vector<std::string> origins) : origins_(std::move(origins)) {}

    // A comma-separated list of origins, each scheme://host[:port] with the scheme http or https,
    // lower-cased, with a default port dropped, as browsers send them in Origin. Throws
    // std::invalid_argument naming the entry at fault ("*", "null", a path, a missing host...).
    static std::vector<std::string> parse(const std::string& list);

    bool empty() const { return origins_.empty(); }
    bool allows(std::string_view origin) const;

    // Headers for a reply to an API request that came with this Origin header (may be empty).
    HeaderList reply_headers(std::string_view origin) const;
    // Headers for a preflight (OPTIONS with Access-Control-Request-Method) from this Origin; none
    // for an origin that is not listed, which the browser then reads as a refusal.
    HeaderList preflight_headers(std::string_view origin) const;

private:
    std::vector<std::string> origins_;
};

}  // namespace velmora::server
