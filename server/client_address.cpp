#include "server/client_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace velmora::server {

namespace {

std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Every address is held as 16 bytes, IPv4 in its mapped form, so one comparison serves both.
std::optional<std::array<unsigned char, 16>> parse_ip(const std::string& text) {
    std::array<unsigned char, 16> out{};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return out;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(out.data(), &v6, 16);
        return out;
    }
    return std::nullopt;
}

bool is_mapped_v4(const std::array<unsigned char, 16>& a) {
    for (int i = 0; i < 10; ++i)
        if (a[i] != 0) return false;
    return a[10] == 0xff && a[11] == 0xff;
}

std::vector<std::string> split(const std::string& s, const char* separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find_first_of(separators, start);
        std::string part = trim(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty()) out.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The node of a Forwarded "for=" value: quotes, brackets and a port taken off.
std::string forwarded_node(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (!v.empty() && v.front() == '[') {
        auto close = v.find(']');
        return close == std::string::npos ? "" : v.substr(1, close - 1);
    }
    // One colon is an IPv4 address with a port; more are an unbracketed IPv6 address.
    if (std::count(v.begin(), v.end(), ':') == 1) v = v.substr(0, v.find(':'));
    return v;
}

// The hops of the chain, farthest first, as the proxies appended them.
std::vector<std::string> chain(const std::vector<std::string>& x_forwarded_for, const std::vector<std::string>& forwarded) {
    std::vector<std::string> hops;
    if (!x_forwarded_for.empty()) {
        for (const std::string& field : x_forwarded_for)
            for (const std::string& hop : split(field, ",")) hops.push_back(hop);
        return hops;
    }
    for (const std::string& field : forwarded)
        for (const std::string& element : split(field, ",")) {
            std::string node;
            for (const std::string& pair : split(element, ";")) {
                auto eq = pair.find('=');
                if (eq == std::string::npos) continue;
                std::string name = trim(pair.substr(0, eq));
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                if (name == "for") node = forwarded_node(trim(pair.substr(eq + 1)));
            }
            // An element without a node still stands for a hop, one that names no address.
            hops.push_back(node.empty() ? "unknown" : node);
        }
    return hops;
}

}  // namespace

std::string canonical_address(const std::string& text) {
    auto ip = parse_ip(text);
    if (!ip) return "";
    char buf[INET6_ADDRSTRLEN];
    if (is_mapped_v4(*ip)) inet_ntop(AF_INET, ip->data() + 12, buf, sizeof buf);
    else inet_ntop(AF_INET6, ip->data(), buf, sizeof buf);
    return buf;
}

std::string limit_subject(const std::string& address) {
    auto ip = parse_ip(address);
    if (!ip || is_mapped_v4(*ip)) return address;
    std::array<unsigned char, 16> network = *ip;
    std::fill(network.begin() + 8, network.end(), 0);
    char buf[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, network.data(), buf, sizeof buf);
    return std::string(buf) + "/64";
}

TrustedProxies::TrustedProxies(const std::string& list) {
    for (const std::string& entry : split(list, ", \t")) {
        std::string address = entry;
        int bits = -1;
        if (auto slash = entry.find('/'); slash != std::string::npos) {
            address = entry.substr(0, slash);
            std::string n = entry.substr(slash + 1);
            bool digits = !n.empty() && n.size() <= 3 && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
            bits = digits ? std::stoi(n) : 999;
        }
        auto ip = parse_ip(address);
        if (!ip) throw std::invalid_argument("\"" + entry + "\" is not an IP address or CIDR range");
        bool v4 = address.find(':') == std::string::npos;
        int max = v4 ? 32 : 128;
        if (bits == -1) bits = max;
        if (bits < 0 || bits > max) throw std::invalid_argument("\"" + entry + "\" has a prefix length beyond /" + std::to_string(max));
        Range r;
        r.bytes = *ip;
        r.bits = v4 ? bits + 96 : bits;
        ranges_.push_back(r);
    }
}

bool TrustedProxies::trusts(const std::string& address) const {
    auto ip = parse_ip(address);
    if (!ip) return false;
    for (const Range& r : ranges_) {
        int whole = r.bits / 8, rest = r.bits % 8;
        if (std::memcmp(ip->data(), r.bytes.data(), static_cast<std::size_t>(whole)) != 0) continue;
        if (rest) {
            auto mask = static_cast<unsigned char>(0xff << (8 - rest));
            if ((((*ip)[static_cast<std::size_t>(whole)] ^ r.bytes[static_cast<std::size_t>(whole)]) & mask) != 0) continue;
        }
        return true;
    }
    return false;
}

std::string TrustedProxies::client(const std::string& peer, const std::vector<std::string>& x_forwarded_for,
                                   const std::vector<std::string>& forwarded) const {
    std::string client = canonical_address(peer);
    if (client.empty()) client = peer;
    if (!trusts(client)) return client;
    std::vector<std::string> hops = chain(x_forwarded_for, forwarded);
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        std::string hop = canonical_address(*it);
        // A hop that is no address cannot be believed, nor anything it passed on.
        if (hop.empty()) return client;
        client = hop;
        if (!trusts(hop)) return client;
    }
    return client;
}

}  // namespace velmora::server
