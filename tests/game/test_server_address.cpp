// The server address the player types: which addresses are taken, how they are written back, and
// the reason given for each kind of address refused.
#include <gtest/gtest.h>

#include <string>

#include "game/protocol/server_address.hpp"

namespace velmora::protocol {
namespace {

TEST(ServerAddress, TakesHttpsAnywhereAndHttpOnlyOnThisMachine) {
    struct Case {
        std::string typed, url;
        bool loopback;
    };
    for (const Case& c : {
             Case{"http://127.0.0.1:8787", "http://127.0.0.1:8787", true},
             Case{"https://turtles.example.org", "https://turtles.example.org", false},
             Case{"  HTTPS://Turtles.Example.ORG:8443/  ", "https://turtles.example.org:8443", false},
             Case{"https://turtles.example.org:443", "https://turtles.example.org", false},
             Case{"http://localhost", "http://localhost", true},
             Case{"http://LocalHost:80/", "http://localhost", true},
             Case{"http://127.255.3.4:9000", "http://127.255.3.4:9000", true},
             Case{"http://[::1]:8787", "http://[::1]:8787", true},
             Case{"http://[0:0:0:0:0:0:0:1]", "http://[0:0:0:0:0:0:0:1]", true},
             Case{"https://[2001:db8::7]:8443", "https://[2001:db8::7]:8443", false},
             Case{"https://203.0.113.9", "https://203.0.113.9", false},
             Case{"https://a-b.c1.example", "https://a-b.c1.example", false},
             Case{"https://[::ffff:192.0.2.1]", "https://[::ffff:192.0.2.1]", false},
         }) {
        ServerAddress a = check_server_address(c.typed);
        EXPECT_TRUE(a.ok()) << c.typed << ": " << a.refusal;
        EXPECT_EQ(a.url, c.url) << c.typed;
        EXPECT_EQ(a.loopback, c.loopback) << c.typed;
    }
}

TEST(ServerAddress, RefusesEachKindOfBadAddressWithItsReason) {
    const std::string EMPTY = "请填写服务器地址";
    const std::string NO_SCHEME = "服务器地址需以 https:// 开头";
    const std::string PLAIN_HTTP = "只有本机服务器可以使用 http://，其他服务器请用 https://";
    const std::string USER_INFO = "服务器地址里不能包含用户名或密码";
    const std::string PATH = "服务器地址只需写到主机和端口，不要带路径";
    const std::string BAD_HOST = "服务器地址的主机名无效";
    const std::string BAD_PORT = "端口需是 1 到 65535 之间的数字";
    const std::pair<std::string, std::string> cases[] = {
        {"", EMPTY},
        {"\xE3\x80\x80 ", EMPTY},
        {"turtles.example.org", NO_SCHEME},
        {"ftp://turtles.example.org", NO_SCHEME},
        {"ws://127.0.0.1", NO_SCHEME},
        {"//turtles.example.org", NO_SCHEME},
        {"http://turtles.example.org", PLAIN_HTTP},
        {"http://192.168.1.20:8787", PLAIN_HTTP},
        {"http://128.0.0.1", PLAIN_HTTP},
        {"http://[::2]", PLAIN_HTTP},
        {"http://[::ffff:127.0.0.1]", PLAIN_HTTP},  // a mapped address is not the loopback interface
        {"http://localhost.example.org", PLAIN_HTTP},
        {"http://127.0.0.1.example.org", PLAIN_HTTP},
        {"https://keeper:secret@turtles.example.org", USER_INFO},
        {"http://evil.example@127.0.0.1", USER_INFO},
        {"https://turtles.example.org/api", PATH},
        {"https://turtles.example.org//", PATH},
        {"https://turtles.example.org?x=1", PATH},
        {"https://turtles.example.org/#top", PATH},
        {"https://", BAD_HOST},
        {"https://:8443", BAD_HOST},
        {"https://turtles..example.org", BAD_HOST},
        {"https://-turtles.example.org", BAD_HOST},
        {"https://turtles_example.org", BAD_HOST},
        {"https://龟.example.org", BAD_HOST},
        {"https://turtles example.org", BAD_HOST},
        {"http://127.1", BAD_HOST},
        {"http://0127.0.0.1", BAD_HOST},
        {"http://256.0.0.1", BAD_HOST},
        {"http://[::1", BAD_HOST},
        {"http://[::1]x", BAD_HOST},
        {"http://[1::2::3]", BAD_HOST},
        {"http://[fe80::1%25eth0]", BAD_HOST},
        {"http://[1:2:3:4:5:6:7:8:9]", BAD_HOST},
        {"https://turtles.example.org:", BAD_PORT},
        {"https://turtles.example.org:0", BAD_PORT},
        {"https://turtles.example.org:65536", BAD_PORT},
        {"https://turtles.example.org:84a3", BAD_PORT},
        {"http://[::1]:", BAD_PORT},
        {"https://turtles.example.org:-1", BAD_PORT},
    };
    for (const auto& [typed, why] : cases) {
        ServerAddress a = check_server_address(typed);
        EXPECT_FALSE(a.ok()) << typed << " taken as " << a.url;
        EXPECT_EQ(a.refusal, why) << typed;
        EXPECT_EQ(a.url, "") << typed;
    }
}

}  // namespace
}  // namespace velmora::protocol
