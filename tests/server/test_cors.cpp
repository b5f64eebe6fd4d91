// Pages from the origins the operator lists may call the API; any other origin's page cannot read a
// reply, and with no origins listed the API sends no CORS headers at all.
#include "server/cors.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

constexpr const char* PLAY = "https://play.example.org";

TEST(CorsOrigins, TheListHoldsExactOriginsAsBrowsersWriteThem) {
    const std::pair<const char*, std::vector<std::string>> good[] = {
        {"", {}},
        {"https://play.example.org", {PLAY}},
        {" HTTPS://Play.Example.org:443 , http://localhost:8080,", {PLAY, "http://localhost:8080"}},
        {"http://cdn.example.org:80", {"http://cdn.example.org"}},
        {"http://[::1]:3000", {"http://[::1]:3000"}},
        {"https://play.example.org,https://play.example.org", {PLAY}},
    };
    for (const auto& [text, origins] : good) EXPECT_EQ(Cors::parse(text), origins) << text;

    for (const char* bad :
         {"*", "null", "play.example.org", "ftp://play.example.org", "https://play.example.org/",
          "https://play.example.org/game", "https://", "https://play.example.org:99999",
          "https://play.example.org:", "https://user@play.example.org", "https://a b"}) {
        EXPECT_THROW(Cors::parse(bad), std::invalid_argument) << bad;
        EXPECT_THROW(parse_config({"--cors-origins", bad}, [](const std::string&) { return std::nullopt; }),
                     ConfigError)
            << bad;
    }
    Config c = parse_config({}, [](const std::string& name) -> std::optional<std::string> {
        if (name == "VELMORA_CORS_ORIGINS") return "https://play.example.org";
        if (name == "VELMORA_WEB_DIR") return "/srv/velmora/web";
        return std::nullopt;
    });
    EXPECT_EQ(c.cors_origins, std::vector<std::string>{PLAY});
    EXPECT_EQ(c.web_dir, "/srv/velmora/web");
    EXPECT_TRUE(parse_config({}, [](const std::string&) { return std::nullopt; }).cors_origins.empty());
}

class Cross : public ::testing::Test {
protected:
    std::unique_ptr<TestServer> server;
    void start(const std::string& origins) {
        server =
            std::make_unique<TestServer>("sqlite", [&](Config& c) { c.cors_origins = Cors::parse(origins); });
    }
    httplib::Result get(const std::string& path, const httplib::Headers& headers) {
        return server->client().Get(path.c_str(), headers);
    }
    httplib::Result preflight(const std::string& path, const std::string& origin) {
        httplib::Request req;
        req.method = "OPTIONS";
        req.path = path;
        req.headers = {{"Origin", origin},
                       {"Access-Control-Request-Method", "POST"},
                       {"Access-Control-Request-Headers", "authorization, content-type"}};
        return server->client().send(req);
    }
};

TEST_F(Cross, AListedOriginReadsEveryApiReply) {
    start("https://play.example.org, http://localhost:8080");
    std::string token = server->join("wanderer");
    auto c = server->client();
    httplib::Headers from_play = {{"Origin", PLAY}};
    // A success, a refusal, an unknown path and a mutation: the page must be able to read each.
    std::vector<httplib::Result> replies;
    replies.push_back(c.Get("/healthz", from_play));
    replies.push_back(c.Get("/me", from_play));
    replies.push_back(c.Get("/no/such/route", from_play));
    httplib::Headers with_token = from_play;
    with_token.emplace("Authorization", "Bearer " + token);
    replies.push_back(c.Post("/action", with_token,
                             json{{"op", "sync"}, {"args", json::object()}, {"key", new_key()}}.dump(),
                             "application/json"));
    const int statuses[] = {200, 401, 404, 200};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        ASSERT_TRUE(replies[i]) << i;
        EXPECT_EQ(replies[i]->status, statuses[i]) << i;
        EXPECT_EQ(replies[i]->get_header_value("Access-Control-Allow-Origin"), PLAY) << i;
        EXPECT_EQ(replies[i]->get_header_value("Vary"), "Accept-Encoding, Origin") << i;
        EXPECT_FALSE(replies[i]->has_header("Access-Control-Allow-Credentials")) << i;
    }
    auto local = c.Get("/healthz", {{"Origin", "http://localhost:8080"}});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->get_header_value("Access-Control-Allow-Origin"), "http://localhost:8080");
}

TEST_F(Cross, AnyOtherOriginGetsNoCorsHeaders) {
    start(PLAY);
    for (const char* origin : {"https://evil.example.org", "https://play.example.org.evil.example",
                               "http://play.example.org", "https://play.example.org:8443", "null", "*", ""}) {
        auto r = get("/healthz", {{"Origin", origin}});
        ASSERT_TRUE(r) << origin;
        EXPECT_EQ(r->status, 200) << origin;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << origin;
        // Cached answers to the listed origin must not be handed to this one.
        EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding, Origin") << origin;
        auto p = preflight("/action", origin);
        ASSERT_TRUE(p) << origin;
        EXPECT_FALSE(p->has_header("Access-Control-Allow-Origin")) << origin;
        EXPECT_FALSE(p->has_header("Access-Control-Allow-Methods")) << origin;
    }
}

TEST_F(Cross, APreflightFromAListedOriginAllowsTheGamesRequests) {
    start(PLAY);
    for (const char* path : {"/action", "/account/login", "/rankings/weight"}) {
        auto p = preflight(path, PLAY);
        ASSERT_TRUE(p) << path;
        EXPECT_EQ(p->status, 204) << path;
        EXPECT_TRUE(p->body.empty()) << path;
        EXPECT_EQ(p->get_header_value("Access-Control-Allow-Origin"), PLAY) << path;
        EXPECT_EQ(p->get_header_value("Access-Control-Allow-Methods"), "GET, HEAD, POST") << path;
        EXPECT_EQ(p->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type") << path;
        EXPECT_EQ(p->get_header_value("Access-Control-Max-Age"), "7200") << path;
        EXPECT_EQ(p->get_header_value("Vary"), "Accept-Encoding, Origin") << path;
    }
}

TEST_F(Cross, WithNoOriginsListedTheApiSendsNoCorsHeaders) {
    start("");
    auto r = get("/healthz", {{"Origin", PLAY}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding");
    auto p = preflight("/action", PLAY);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, 204);
    EXPECT_FALSE(p->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(p->get_header_value("Allow"), "GET, HEAD, POST, OPTIONS");
}

}  // namespace
}  // namespace velmora::server::testing
