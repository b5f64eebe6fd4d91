// Which peers may name the client they forward for, and so the address a request comes from: the
// throttles count per client, and behind a proxy every player would otherwise share its address.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace velmora::server {

class TrustedProxies {
public:
    TrustedProxies() = default;
    // Addresses or CIDR ranges (IPv4 or IPv6) separated by commas or spaces; throws
    // std::invalid_argument naming the entry at fault.
    explicit TrustedProxies(const std::string& list);

    bool empty() const { return ranges_.empty(); }
    bool trusts(const std::string& address) const;

    // The client of a request from `peer`: the peer itself unless it is trusted; then, walking the
    // forwarding chain from the nearest hop, the first address that is not a trusted proxy. The
    // header values are those of every X-Forwarded-For field, else of every Forwarded field; a hop
    // that is not an address ends the walk at the last address that was trustworthy.
    std::string client(const std::string& peer, const std::vector<std::string>& x_forwarded_for,
                       const std::vector<std::string>& forwarded) const;

private:
    struct Range {
        std::array<unsigned char, 16> bytes{};
        int bits = 0;
    };
    std::vector<Range> ranges_;
};

// The canonical text of an IP address (IPv4-mapped IPv6 addresses become IPv4); empty when the text
// is not an address.
std::string canonical_address(const std::string& text);

// What the per-address limits count: an IPv4 address as it is, an IPv6 address by its /64 (one
// subscriber's network gets a whole /64, so counting single addresses would give it 2^64 budgets).
// Text that is not an address is returned unchanged.
std::string limit_subject(const std::string& address);

}  // namespace velmora::server
