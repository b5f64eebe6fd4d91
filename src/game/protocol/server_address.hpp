// The game server's address as the player types it on the login card: a base URL the transport can
// post to, and safe to send a password and a session token to.
#pragma once

#include <string>
#include <string_view>

namespace velmora::protocol {

struct ServerAddress {
    // The base URL in one spelling per server: scheme and host in lower case, the default port and a
    // final "/" dropped ("https://turtles.example.org:8443"), so that it can key what is kept per server.
    std::string url;
    std::string refusal;  // the player's reason when the address cannot be used; empty when it can
    bool loopback = false;
    bool ok() const { return refusal.empty(); }
};

// A URL with scheme, host and optional port, and nothing else: no user name or password, no path
// beyond "/", no query or fragment. HTTPS is required unless the host is this machine (127.0.0.0/8,
// [::1] or localhost), since a password sent over plain HTTP can be read by anyone on the way.
ServerAddress check_server_address(std::string_view typed);

}  // namespace velmora::protocol
