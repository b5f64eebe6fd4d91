// How a request's framing is read: every way a body could pass for a second request (a
// Transfer-Encoding other than a lone final chunked, folded header lines, a missing Host) is
// refused with 400 and the connection closed, so no front proxy and this server can ever disagree
// on where a request ends; bodies are taken as JSON only.
#include <algorithm>

#include "raw_connection.hpp"
#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Framing : public ServerTest {};

// The status codes of every reply in `text`, in order.
std::vector<int> statuses(const std::string& text) {
    std::vector<int> out;
    for (auto at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 9))
        out.push_back(std::stoi(text.substr(at + 9, 3)));
    return out;
}

TEST_P(Framing, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
    const std::string token = s().join("smuggled");
    // A whole second request hidden in the body: it must never be answered.
    const std::string inner = "GET /me HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    const std::string length = std::to_string(inner.size());
    struct Case {
        const char* name;
        std::string head;  // the request up to its body, which is `inner` or its chunked form
    };
    const std::string chunk = [&] {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", inner.size());
        return std::string(size) + "\r\n" + inner + "\r\n0\r\n\r\n";
    }();
    const Case cases[] = {
        {"identity", "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: identity\r\n\r\n" + inner},
        {"gzip", "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: gzip\r\n\r\n" + inner},
        {"chunked, identity",
         "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + inner},
        {"gzip, chunked", "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk},
        {"chunked twice",
         "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunk},
        {"chunked in HTTP/1.0", "POST /action HTTP/1.0\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk},
        {"chunked and a length",
         "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nContent-Length: " + length +
             "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk},
        {"folded Transfer-Encoding",
         "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nTransfer-Encoding: identity\r\n chunked\r\n\r\n" + chunk},
        {"folded length", "POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nX-Note: a\r\n\tb\r\nContent-Length: " + length +
                              "\r\n\r\n" + inner},
        {"no Host", "POST /action HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " + length + "\r\n\r\n" + inner},
        {"two Hosts", "POST /action HTTP/1.1\r\nHost: a\r\nHost: b\r\nContent-Type: application/json\r\nContent-Length: " + length +
                          "\r\n\r\n" + inner},
    };
    for (const Case& k : cases) {
        RawConnection c(s().port());
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.send(k.head));
        bool closed = false;
        std::string got = c.receive(3000, &closed);
        EXPECT_EQ(statuses(got), std::vector<int>{400}) << k.name << "\n" << got;
        EXPECT_TRUE(closed) << k.name;
    }
    // What is well framed is still served: a lone chunked body, and HTTP/1.0 without a Host.
    json body = {{"op", "sync"}, {"args", json::object()}, {"key", new_key()}};
    const std::string text = body.dump();
    char size[16];
    std::snprintf(size, sizeof size, "%zx", text.size());
    RawConnection ok(s().port());
    ok.send("POST /action HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token +
            "\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + text + "\r\n0\r\n\r\n");
    EXPECT_EQ(statuses(ok.receive(3000)), std::vector<int>{200});
    RawConnection old(s().port());
    old.send("GET /healthz HTTP/1.0\r\n\r\n");
    EXPECT_EQ(statuses(old.receive(3000)), std::vector<int>{200});
}

TEST_P(Framing, EveryContentEncodingFieldIsLookedAt) {
    const std::string body = R"({"handle": "coded", "password": "correct-horse"})";
    RawConnection c(s().port());
    c.send("POST /account/register HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\nContent-Encoding: identity\r\n"
           "Content-Encoding: gzip\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(statuses(c.receive(3000)), std::vector<int>{415});
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), 0);
}

TEST_P(Framing, PostBodiesMustSayTheyAreJson) {
    // A form or text post can come from any web page without the browser asking first.
    const std::string body = R"({"handle": "typed", "password": "correct-horse"})";
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x", "application/jsonx", ""}) {
        auto r = s().client().Post("/account/register", body, type);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(r->status, 415) << type;
        EXPECT_EQ(as_text(json::parse(r->body, nullptr, false)["message"]), text::BAD_BODY) << type;
    }
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), 0);
    for (const char* type : {"application/json", "Application/JSON; charset=utf-8"}) {
        auto r = s().client().Post("/account/login", body, type);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(r->status, 401) << type;
    }
}

VELMORA_BACKENDS(Framing);

}  // namespace
}  // namespace velmora::server::testing
