// What the HTTP layer adds: gzip for large replies, JSON bodies for every error status, health and
// metrics, an access log without secrets, TLS, and state that survives a restart.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "server/compression.hpp"
#include "server/schema.hpp"
#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Http : public ServerTest {
    void tweak(Config& c) override { c.metrics_open = true; }
};

std::string big_state_token(TestServer& s) {
    std::string token = s.join("big_state");
    s.edit_state("big_state", [](json& st) {
        for (int i = 0; i < 30; ++i) Rules::note(st, TestServer::START, "影像手记", "为青禾留下了一张观察照片。", "camera");
    });
    return token;
}

TEST_P(Http, RepliesAboveOneKilobyteAreGzippedWhenTheClientAcceptsIt) {
    std::string token = big_state_token(s());
    auto c = s().client();
    c.set_decompress(false);
    auto zipped = c.Get("/me", {{"Authorization", "Bearer " + token}, {"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    json body = json::parse(gunzip(zipped->body));
    EXPECT_GT(dump(body).size(), HttpServer::GZIP_THRESHOLD);
    EXPECT_EQ(body["handle"], "big_state");

    for (const char* accept : {"", "identity", "gzip;q=0", "br"}) {
        auto plain = c.Get("/me", {{"Authorization", "Bearer " + token}, {"Accept-Encoding", accept}});
        ASSERT_TRUE(plain);
        EXPECT_FALSE(plain->has_header("Content-Encoding")) << accept;
        EXPECT_TRUE(json::parse(plain->body)["ok"].get<bool>()) << accept;
    }
    // Small replies are not worth compressing.
    auto small = c.Get("/healthz", {{"Accept-Encoding", "gzip"}});
    EXPECT_FALSE(small->has_header("Content-Encoding"));
}

TEST_P(Http, EveryErrorStatusCarriesAJsonReply) {
    std::string token = s().join("prober");
    auto c = s().client();
    struct Case {
        httplib::Result r;
        int status;
    };
    std::vector<Case> cases;
    cases.push_back({c.Get("/no/such/path"), 404});
    cases.push_back({c.Post("/me", "{}", "application/json"), 404});
    cases.push_back({c.Post("/action", {{"Authorization", "Bearer " + token}}, std::string(HttpServer::MAX_BODY + 10, ' '), "application/json"), 413});
    // Nesting far past the parser's depth limit, inside the size limit: refused, and the server lives on.
    const std::string deep = "{\"key\":" + std::string(30000, '[') + std::string(30000, ']') + "}";
    cases.push_back({c.Post("/action", {{"Authorization", "Bearer " + token}}, deep, "application/json"), 400});
    cases.push_back({c.Post("/account/login", std::string(30000, '{'), "application/json"), 400});
    for (Case& k : cases) {
        ASSERT_TRUE(k.r);
        EXPECT_EQ(k.r->status, k.status);
        json body = json::parse(k.r->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << k.r->body;
        EXPECT_FALSE(is_true(body["ok"]));
        EXPECT_FALSE(as_text(body["message"]).empty());
    }
    auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_P(Http, HealthAndMetrics) {
    Answer health = s().get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_TRUE(is_true(health.body["ok"]));

    std::string token = s().join("counted");
    s().action(token, "sync");
    s().get("/community/visit/someone%2Felse", token);
    auto c = s().client();
    auto m = c.Get("/metrics");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, 200);
    const std::string& text = m->body;
    EXPECT_NE(text.find("velmora_requests_total{route=\"/action\",status=\"200\"} 1"), std::string::npos) << text;
    EXPECT_NE(text.find("velmora_requests_total{route=\"/community/visit/:handle\",status=\"404\"} 1"), std::string::npos) << text;
    EXPECT_NE(text.find("velmora_request_duration_seconds_bucket{route=\"/action\",le=\"+Inf\"} 1"), std::string::npos);
    EXPECT_NE(text.find("velmora_active_sessions 1"), std::string::npos);
}

TEST_P(Http, ReadinessFailsWhileTheDatabaseRefusesWritesAndLivenessDoesNot) {
    EXPECT_EQ(s().get("/readyz").status, 200);
    // Every write of the probe fails, as on a full disk or a read-only database; reads still work.
    auto lease = s().app().database().acquire();
    if (lease->dialect() == Dialect::sqlite)
        lease->script(
            "CREATE TRIGGER deny_insert BEFORE INSERT ON probes BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER deny_update BEFORE UPDATE ON probes BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    else
        lease->script(
            "CREATE FUNCTION deny() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disk full'; END $$ LANGUAGE plpgsql;"
            "CREATE TRIGGER deny_writes BEFORE INSERT OR UPDATE ON probes FOR EACH ROW EXECUTE FUNCTION deny();");
    Answer ready = s().get("/readyz");
    EXPECT_EQ(ready.status, 503);
    EXPECT_FALSE(is_true(ready.body["ok"]));
    EXPECT_EQ(as_text(ready.body["message"]), text::BUSY);
    EXPECT_EQ(s().get("/healthz").status, 200);
    if (lease->dialect() == Dialect::sqlite) lease->script("DROP TRIGGER deny_insert; DROP TRIGGER deny_update;");
    else lease->script("DROP TRIGGER deny_writes ON probes; DROP FUNCTION deny();");
    EXPECT_EQ(s().get("/readyz").status, 200);
}

TEST_P(Http, ReadinessNoticesADatabaseThatTurnedReadOnlyAfterAGoodProbe) {
    ASSERT_EQ(s().get("/readyz").status, 200);
    ASSERT_EQ(s().get("/readyz").status, 200);
    // The files made immutable under the running server (as a disk remounted read-only), where
    // that can be done; else a store that silently keeps writes which change nothing and refuses
    // the rest, which is what a read-only SQLite file looks like to a write of an unchanged value.
    std::vector<std::string> frozen;
    const std::string db = s().database_url().substr(7);
    if (GetParam() == "sqlite" && ::geteuid() == 0)
        for (const std::string& f : {db, db + "-wal"})
            if (std::system(("chattr +i '" + f + "' 2>/dev/null").c_str()) == 0) frozen.push_back(f);
    auto lease = s().app().database().acquire();
    if (frozen.empty()) {
        if (lease->dialect() == Dialect::sqlite)
            lease->script("CREATE TRIGGER keep_still BEFORE UPDATE ON probes WHEN NEW.value <> OLD.value "
                          "BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
        else
            lease->script("CREATE FUNCTION keep_still() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'read-only'; END $$ LANGUAGE plpgsql;"
                          "CREATE TRIGGER keep_still BEFORE UPDATE ON probes FOR EACH ROW WHEN (NEW.value <> OLD.value) "
                          "EXECUTE FUNCTION keep_still();");
    }
    Answer ready = s().get("/readyz");
    EXPECT_EQ(ready.status, 503) << (frozen.empty() ? "trigger" : "chattr");
    EXPECT_EQ(s().get("/healthz").status, 200);
    for (const std::string& f : frozen) EXPECT_EQ(std::system(("chattr -i '" + f + "'").c_str()), 0) << f;
    if (frozen.empty()) {
        if (lease->dialect() == Dialect::sqlite) lease->script("DROP TRIGGER keep_still;");
        else lease->script("DROP TRIGGER keep_still ON probes; DROP FUNCTION keep_still();");
    }
    EXPECT_EQ(s().get("/readyz").status, 200);
}

TEST_P(Http, TheAccessLogHoldsNoTokensPasswordsOrBodies) {
    const std::string password = "very-secret-words";
    std::string token = s().join("logged", password);
    json body = json::object();
    body["op"] = "sync";
    body["args"] = json::object();
    body["key"] = new_key();
    s().post("/action", body, token);
    s().get("/rankings/weight?page=1&mine=0", token);
    std::string log = s().log_text();
    EXPECT_NE(log.find("POST /account/register 200"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /action 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /rankings/weight 200"), std::string::npos) << log;
    for (const std::string& secret : {password, token, as_text(body["key"]), std::string("Bearer"), std::string("sync")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_P(Http, StateAndSessionsSurviveARestart) {
    std::string token = s().join("persistent");
    json adopt = json::object();
    adopt["id"] = "N03";
    json before = s().action(token, "adopt", adopt).body["state"];
    TestServer again(s(), 0);
    server->app().stop();
    Answer me = again.get("/me", token);
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body["state"]["turtles"], before["turtles"]);
}

VELMORA_BACKENDS(Http);

class MetricsToken : public ServerTest {
    void tweak(Config& c) override { c.metrics_token = "scrape-me"; }
};

TEST_P(MetricsToken, MetricsWantTheConfiguredBearerToken) {
    auto c = s().client();
    EXPECT_EQ(c.Get("/metrics")->status, 401);
    EXPECT_EQ(c.Get("/metrics", {{"Authorization", "Bearer wrong"}})->status, 401);
    EXPECT_EQ(c.Get("/metrics", {{"Authorization", "Bearer scrape-me-too"}})->status, 401);
    EXPECT_EQ(c.Get("/metrics", {{"Authorization", "Bearer scrape-me"}})->status, 200);
}

VELMORA_BACKENDS(MetricsToken);

class DefaultMetrics : public ServerTest {};

TEST_P(DefaultMetrics, WithoutATokenTheMetricsAreClosedUnlessOpenedOnPurpose) {
    EXPECT_EQ(s().client().Get("/metrics")->status, 401);
    EXPECT_EQ(s().client().Get("/metrics", {{"Authorization", "Bearer "}})->status, 401);
}

VELMORA_BACKENDS(DefaultMetrics);

TEST(ServerTls, ServesHttpsWithTheGivenCertificate) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora-tls-" + new_key());
    std::filesystem::create_directories(dir);
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " + key + " -out " + cert +
                      " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the openssl command is not available";
    TestServer s("sqlite", [&](Config& c) {
        c.tls_cert = cert;
        c.tls_key = key;
    });
    httplib::SSLClient c("127.0.0.1", s.port());
    c.enable_server_certificate_verification(false);
    auto r = c.Get("/healthz");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    httplib::Client plain("127.0.0.1", s.port());
    plain.set_read_timeout(2);
    auto refused = plain.Get("/healthz");
    EXPECT_TRUE(!refused || refused->status != 200);
    std::filesystem::remove_all(dir);
}

TEST(ServerTls, ACertificateThatCannotBeLoadedStopsTheStart) {
    EXPECT_THROW(TestServer("sqlite", [](Config& c) {
                     c.tls_cert = "/nonexistent/cert.pem";
                     c.tls_key = "/nonexistent/key.pem";
                 }),
                 std::runtime_error);
}

TEST(ServerSchema, MigrationIsRepeatableAndANewerDatabaseIsRefused) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora-schema-" + new_key());
    std::filesystem::create_directories(dir);
    auto db = Database::open("sqlite:" + (dir / "v.db").string());
    EXPECT_EQ(migrate(*db, 1), schema_version());
    EXPECT_EQ(migrate(*db, 2), schema_version());
    db->transact(TxKind::write, [](Connection& c) {
        c.query("INSERT INTO schema_migrations (version, applied) VALUES ($1, 3)", {schema_version() + 1});
    });
    EXPECT_THROW(migrate(*db, 4), StorageError);
    db.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora::server::testing
