// Settings from flags and environment variables, and the pieces with rules of their own: credential
// formats, the canonical body of the idempotency check, compression helpers, the economy file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "server/app.hpp"
#include "server/compression.hpp"
#include "server/config.hpp"
#include "server/credentials.hpp"
#include "server/service.hpp"

namespace velmora::server {
namespace {

Config parse(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    return parse_config(args, [&](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(ServerConfig, DefaultsEnvironmentAndFlagsInThatOrder) {
    Config d = parse({});
    EXPECT_EQ(d.host, "127.0.0.1");
    EXPECT_EQ(d.port, 8787);
    EXPECT_EQ(d.database, "sqlite:velmora.db");
    EXPECT_EQ(d.argon2_memory_mib, 19);
    EXPECT_EQ(d.argon2_passes, 2);

    std::map<std::string, std::string> env = {{"VELMORA_LISTEN", "0.0.0.0:9000"},
                                              {"VELMORA_DATABASE", "postgresql://game@db/velmora"},
                                              {"VELMORA_THREADS", "6"}};
    Config e = parse({}, env);
    EXPECT_EQ(e.host, "0.0.0.0");
    EXPECT_EQ(e.port, 9000);
    EXPECT_EQ(e.database, "postgresql://game@db/velmora");
    EXPECT_EQ(e.threads, 6);

    Config f = parse({"--listen", "[::1]:7000", "--threads=3", "--database", "sqlite:"}, env);
    EXPECT_EQ(f.host, "::1");
    EXPECT_EQ(f.port, 7000);
    EXPECT_EQ(f.threads, 3);
    EXPECT_EQ(f.database, "sqlite:velmora.db");
}

TEST(ServerConfig, BadSettingsAreRefusedWithTheirName) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--listen", "8787"},
                                                                  {"--listen", "host:99999"},
                                                                  {"--threads", "0"},
                                                                  {"--threads", "many"},
                                                                  {"--argon2-memory-mib", "8"},
                                                                  {"--argon2-passes", "1"},
                                                                  {"--tls-cert", "c.pem"},
                                                                  {"--key-retention-days", "7"},
                                                                  {"--trusted-proxies", "10.0.0.0/33"},
                                                                  {"--frobnicate"},
                                                                  {"--database"}}) {
        EXPECT_THROW(parse(args), ConfigError) << args[0];
    }
    EXPECT_THROW(parse({}, {{"VELMORA_THREADS", "-2"}}), ConfigError);
}

TEST(ServerConfig, TheEconomyFileMustBeOneRecordOfNumbers) {
    auto path = std::filesystem::temp_directory_path() / "velmora-economy-test.json";
    auto write = [&](const std::string& text) { std::ofstream(path) << text; };
    write(R"({"tank_cost": 60, "market_fee_percent": 8})");
    EXPECT_EQ(read_economy(path.string())["tank_cost"], 60);
    for (const char* bad : {"[1, 2]", "{\"tank_cost\": \"cheap\"}", "not json"}) {
        write(bad);
        EXPECT_THROW(read_economy(path.string()), ConfigError) << bad;
    }
    EXPECT_THROW(read_economy("/nonexistent/economy.json"), ConfigError);
    EXPECT_EQ(read_economy(""), json::object());

    // A misspelt key is refused by its name, not ignored.
    json known = {{"initial_tc", 120}, {"tank_cost", 40}};
    write(R"({"tank_cost": 60})");
    EXPECT_EQ(read_economy(path.string(), known)["tank_cost"], 60);
    write(R"({"tank_cost": 60, "inital_tc": 500})");
    try {
        read_economy(path.string(), known);
        ADD_FAILURE() << "an unknown economy key was accepted";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("\"inital_tc\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("initial_tc"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
}

TEST(ServerCredentials, PasswordHashingKeepsItsMinimumCost) {
    EXPECT_THROW(PasswordHasher(18, 2), std::invalid_argument);
    EXPECT_THROW(PasswordHasher(19, 1), std::invalid_argument);
    PasswordHasher h(19, 2);
    std::string stored = h.hash("correct-horse");
    EXPECT_TRUE(h.verify(stored, "correct-horse"));
    EXPECT_FALSE(h.verify(stored, "correct-horsE"));
    EXPECT_FALSE(h.needs_rehash(stored));
    EXPECT_TRUE(PasswordHasher(20, 2).needs_rehash(stored));
}

TEST(ServerCredentials, KeysAndTokensAreLowerCaseHex) {
    EXPECT_TRUE(valid_key("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(valid_key("0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(valid_key("0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE(valid_key("0123456789abcdef0123456789abcde"));
    std::string t = new_token();
    EXPECT_TRUE(valid_token(t));
    EXPECT_NE(new_token(), t);
    EXPECT_EQ(token_hash(t).size(), 64u);
    EXPECT_NE(token_hash(t), t);
}

TEST(ServerCanonicalBody, KeyOrderAndWholeRealsDoNotMatter) {
    json a = json::parse(R"({"op": "shop", "args": {"id": "food", "quote": 12}, "key": "k"})");
    json b = json::parse(R"({"key": "k", "args": {"quote": 12.0, "id": "food"}, "op": "shop"})");
    json c = json::parse(R"({"key": "k", "args": {"quote": 12.5, "id": "food"}, "op": "shop"})");
    EXPECT_EQ(canonical_body(a), canonical_body(b));
    EXPECT_NE(canonical_body(a), canonical_body(c));
}

TEST(ServerCompression, RoundTripsAndReadsAcceptEncoding) {
    std::string text(5000, 'x');
    text += "龟房";
    EXPECT_EQ(gunzip(gzip(text)), text);
    EXPECT_EQ(unpack(pack(text)), text);
    EXPECT_LT(pack(text).size(), text.size() / 10);
    EXPECT_THROW(unpack("definitely not zlib"), std::runtime_error);
    for (auto [header, ok] : std::vector<std::pair<std::string, bool>>{{"gzip", true},
                                                                       {"deflate, gzip;q=0.5", true},
                                                                       {"GZIP", true},
                                                                       {"*", true},
                                                                       {"gzip;q=0", false},
                                                                       {"*, gzip;q=0", false},
                                                                       {"br, deflate", false},
                                                                       {"", false}})
        EXPECT_EQ(accepts_gzip(header), ok) << header;
}

TEST(ServerDatabase, UrlsAreRedactedForLogs) {
    EXPECT_EQ(Database::redact("postgresql://game:s3cret@db:5432/velmora"), "postgresql://game:***@db:5432/velmora");
    EXPECT_EQ(Database::redact("postgresql://db/velmora?password=s3cret&sslmode=require"),
              "postgresql://db/velmora?password=***&sslmode=require");
    EXPECT_EQ(Database::redact("sqlite:velmora.db"), "sqlite:velmora.db");
    EXPECT_THROW(Database::open("mysql://nope"), StorageError);
}

}  // namespace
}  // namespace velmora::server
