// The server's settings: command-line flags over environment variables of the same names
// (--database and VELMORA_DATABASE) over the defaults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/client_address.hpp"

namespace velmora::server {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Config {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string database = "sqlite:velmora.db";
    std::string tls_cert, tls_key;
    std::string economy_file;  // a JSON record of economy overrides; empty for none
    int threads = 0;           // 0: chosen from the number of cores
    int io_threads = 0;        // threads that hold the connections; 0: chosen from the number of cores
    std::string data_dir;      // the rules data; empty for the packaged data beside the executable
    // The web client's folder, served at "/"; empty for the packaged one beside the executable.
    std::string web_dir;
    // Other origins whose pages may call the API (exact origins as browsers send them); none by
    // default, since the web client is served from the API's own origin.
    std::vector<std::string> cors_origins;
    std::string access_log = "-";  // "-" for standard error, "" for none, else a file appended to
    std::string metrics_token;     // when set, /metrics wants it as a bearer token
    // Proxies whose X-Forwarded-For or Forwarded header names the client; none by default, so a
    // header from anyone else is never believed.
    TrustedProxies trusted_proxies;
    // Connections: a whole request (headers and body) must arrive within request_seconds, an idle
    // keep-alive connection closes after keepalive_seconds; past the limits of open connections
    // (in total, and per client address other than a trusted proxy; 0 for none) new ones are
    // answered 503 and closed. On SIGTERM requests already received get drain_seconds to finish.
    std::int64_t request_seconds = 10;
    std::int64_t keepalive_seconds = 5;
    std::int64_t max_connections = 20000;
    std::int64_t max_connections_per_address = 256;
    std::int64_t drain_seconds = 20;

    // Password hashing cost; the minimums are enforced (19 MiB, 2 passes).
    std::int64_t argon2_memory_mib = 19;
    std::int64_t argon2_passes = 2;

    // Sessions slide forward on use, up to an absolute limit from sign-in.
    std::int64_t session_idle_days = 30;
    std::int64_t session_max_days = 90;
    // Idempotency keys are kept at least 30 days, so that a pending mutation can still be replayed
    // after a long absence.
    std::int64_t key_retention_days = 30;
    // Registrations one address may make in ten minutes (0: no limit, for load tests).
    std::int64_t register_limit = 30;
    // Memory for parsed states kept between a player's mutations (0 turns the cache off).
    std::int64_t state_cache_mib = 256;
    // Seconds between rebuilds of the rankings board's snapshot: how old a page may be at most.
    std::int64_t rankings_refresh_seconds = 30;

    bool help = false;
    bool version = false;

    int effective_threads() const;
    // The web client's folder: as set, else the packaged one beside the executable.
    std::filesystem::path effective_web_dir() const;
};

using Getenv = std::function<std::optional<std::string>(const std::string&)>;

// Throws ConfigError with a sentence naming the setting at fault.
Config parse_config(const std::vector<std::string>& args, const Getenv& getenv);
Config parse_config(int argc, char** argv);

std::string usage();

// HOST:PORT as an operator types it and a URL holds it: an IPv6 address in brackets.
std::string host_port(const std::string& host, int port);

}  // namespace velmora::server
