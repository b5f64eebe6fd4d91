// The client address behind trusted proxies: who may name it, and what a spoofed chain gets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/client_address.hpp"

namespace velmora::server {
namespace {

TEST(ClientAddress, TheChainIsBelievedOnlyAsFarAsTrustedProxiesReach) {
    const TrustedProxies proxies("10.0.0.0/8, 192.168.1.7 2001:db8::/32");
    struct Case {
        const char* peer;
        std::vector<std::string> xff, forwarded;
        const char* client;
    };
    const Case cases[] = {
        // Untrusted peers are the client, whatever they claim.
        {"203.0.113.9", {"198.51.100.1"}, {}, "203.0.113.9"},
        {"203.0.113.9", {}, {"for=198.51.100.1"}, "203.0.113.9"},
        {"::ffff:203.0.113.9", {"198.51.100.1"}, {}, "203.0.113.9"},
        // A trusted peer names the client; a spoofed entry on the far left is not taken.
        {"10.1.2.3", {"198.51.100.1"}, {}, "198.51.100.1"},
        {"10.1.2.3", {"6.6.6.6, 198.51.100.1"}, {}, "198.51.100.1"},
        {"10.1.2.3", {"6.6.6.6", "198.51.100.1, 10.9.9.9"}, {}, "198.51.100.1"},
        {"192.168.1.7", {" 198.51.100.1 ,192.168.1.7"}, {}, "198.51.100.1"},
        {"::ffff:10.1.2.3", {"2001:db8::5, 2001:db9::1"}, {}, "2001:db9::1"},
        // Only trusted hops: the farthest of them is all there is to go on.
        {"10.1.2.3", {"10.4.4.4"}, {}, "10.4.4.4"},
        // Garbage ends the walk at the last address that could be believed.
        {"10.1.2.3", {"198.51.100.1, nonsense"}, {}, "10.1.2.3"},
        {"10.1.2.3", {"198.51.100.1, 10.5.5.5, nonsense"}, {}, "10.1.2.3"},
        {"10.1.2.3", {"nonsense, 10.5.5.5"}, {}, "10.5.5.5"},
        // No header from a trusted peer: the peer.
        {"10.1.2.3", {}, {}, "10.1.2.3"},
        // Forwarded, with quoting, brackets, ports and other parameters; X-Forwarded-For wins.
        {"10.1.2.3", {}, {"for=6.6.6.6, for=\"198.51.100.1:4711\";proto=https"}, "198.51.100.1"},
        {"10.1.2.3", {}, {"For=\"[2001:db9::1]:443\", for=10.2.2.2;by=10.0.0.1"}, "2001:db9::1"},
        {"10.1.2.3", {}, {"for=198.51.100.1, proto=https"}, "10.1.2.3"},
        {"10.1.2.3", {}, {"for=_hidden"}, "10.1.2.3"},
        {"10.1.2.3", {"198.51.100.2"}, {"for=198.51.100.1"}, "198.51.100.2"},
    };
    for (const Case& k : cases) EXPECT_EQ(proxies.client(k.peer, k.xff, k.forwarded), k.client) << k.peer;

    // Nobody is trusted by default.
    EXPECT_EQ(TrustedProxies().client("127.0.0.1", {"198.51.100.1"}, {}), "127.0.0.1");
}

TEST(ClientAddress, RangesMatchTheirPrefixOnly) {
    const TrustedProxies proxies("172.16.0.0/12,fd00::/8,127.0.0.1,0.0.0.0/0");
    EXPECT_TRUE(TrustedProxies("172.16.0.0/12").trusts("172.31.255.255"));
    EXPECT_FALSE(TrustedProxies("172.16.0.0/12").trusts("172.32.0.0"));
    EXPECT_TRUE(TrustedProxies("fd00::/8").trusts("fdff::1"));
    EXPECT_FALSE(TrustedProxies("fd00::/8").trusts("fe00::1"));
    EXPECT_FALSE(TrustedProxies("127.0.0.1").trusts("127.0.0.2"));
    EXPECT_TRUE(TrustedProxies("127.0.0.1").trusts("::ffff:127.0.0.1"));
    // An IPv4 range does not reach into IPv6 space.
    EXPECT_FALSE(TrustedProxies("0.0.0.0/0").trusts("2001:db8::1"));
    EXPECT_TRUE(TrustedProxies("0.0.0.0/0").trusts("8.8.8.8"));
    EXPECT_TRUE(TrustedProxies("").empty());
    for (const char* bad : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/x", "example.org", "10.0.0.256"})
        EXPECT_THROW(TrustedProxies{bad}, std::invalid_argument) << bad;
}

}  // namespace
}  // namespace velmora::server
