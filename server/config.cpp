// Reading the settings. Each setting is one row of a table: its flag, its environment variable and
// how its text becomes a value, so that flags and variables can never drift apart.
#include "server/config.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/install_dirs.hpp"
#include "server/cors.hpp"

namespace velmora::server {

namespace {

std::int64_t whole(const std::string& name, const std::string& text, std::int64_t lo, std::int64_t hi) {
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used, 10);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size() || v < lo || v > hi)
        throw ConfigError(name + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          " (got \"" + text + "\")");
    return v;
}

void set_listen(Config& c, const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw ConfigError("--listen must be HOST:PORT (got \"" + text + "\")");
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    c.host = host;
    c.port = static_cast<int>(whole("--listen port", text.substr(colon + 1), 0, 65535));
}

struct Setting {
    const char* flag;
    const char* env;
    const char* help;
    void (*set)(Config&, const std::string&);
};

const Setting SETTINGS[] = {
    {"--listen", "VELMORA_LISTEN", "HOST:PORT to listen on (default 127.0.0.1:8787)", set_listen},
    {"--database", "VELMORA_DATABASE", "sqlite:PATH (default sqlite:velmora.db) or postgresql://...",
     [](Config& c, const std::string& v) { c.database = v == "sqlite:" ? "sqlite:velmora.db" : v; }},
    {"--tls-cert", "VELMORA_TLS_CERT", "PEM certificate chain; with --tls-key the server speaks HTTPS",
     [](Config& c, const std::string& v) { c.tls_cert = v; }},
    {"--tls-key", "VELMORA_TLS_KEY", "PEM private key of the certificate",
     [](Config& c, const std::string& v) { c.tls_key = v; }},
    {"--economy", "VELMORA_ECONOMY", "JSON file with a record of economy overrides",
     [](Config& c, const std::string& v) { c.economy_file = v; }},
    {"--threads", "VELMORA_THREADS", "worker threads for database work and password hashing (default: 4 per core, 8 to 64)",
     [](Config& c, const std::string& v) { c.threads = static_cast<int>(whole("--threads", v, 1, 1024)); }},
    {"--io-threads", "VELMORA_IO_THREADS", "threads that hold every connection and parse requests (default: 1 per 16 cores, 1 to 4)",
     [](Config& c, const std::string& v) { c.io_threads = static_cast<int>(whole("--io-threads", v, 1, 64)); }},
    {"--data", "VELMORA_DATA", "rules data directory (default: the packaged data)",
     [](Config& c, const std::string& v) { c.data_dir = v; }},
    {"--web-dir", "VELMORA_WEB_DIR",
     "folder of the web client, served at / beside the API (default: the packaged one; absent, / answers 404)",
     [](Config& c, const std::string& v) { c.web_dir = v; }},
    {"--cors-origins", "VELMORA_CORS_ORIGINS",
     "other origins whose pages may call the API, comma-separated, each scheme://host[:port] (default: none)",
     [](Config& c, const std::string& v) {
         try {
             c.cors_origins = Cors::parse(v);
         } catch (const std::invalid_argument& e) {
             throw ConfigError(std::string("--cors-origins: ") + e.what());
         }
     }},
    {"--access-log", "VELMORA_ACCESS_LOG", "access log file, \"-\" for standard error (default), \"\" for none",
     [](Config& c, const std::string& v) { c.access_log = v; }},
    {"--metrics-token", "VELMORA_METRICS_TOKEN", "bearer token that /metrics requires (default: open)",
     [](Config& c, const std::string& v) { c.metrics_token = v; }},
    {"--trusted-proxies", "VELMORA_TRUSTED_PROXIES",
     "addresses or CIDR ranges of the proxies in front, comma-separated; from them the client is the rightmost untrusted "
     "X-Forwarded-For (or Forwarded) entry (default: none, the peer is the client)",
     [](Config& c, const std::string& v) {
         try {
             c.trusted_proxies = TrustedProxies(v);
         } catch (const std::invalid_argument& e) {
             throw ConfigError(std::string("--trusted-proxies: ") + e.what());
         }
     }},
    {"--request-seconds", "VELMORA_REQUEST_SECONDS", "seconds a whole request (headers and body) may take to arrive (default 10)",
     [](Config& c, const std::string& v) { c.request_seconds = whole("--request-seconds", v, 1, 3600); }},
    {"--keepalive-seconds", "VELMORA_KEEPALIVE_SECONDS", "seconds an idle keep-alive connection stays open (default 5)",
     [](Config& c, const std::string& v) { c.keepalive_seconds = whole("--keepalive-seconds", v, 1, 3600); }},
    {"--max-connections", "VELMORA_MAX_CONNECTIONS", "open connections at most; past it new ones get 503 (default 20000)",
     [](Config& c, const std::string& v) { c.max_connections = whole("--max-connections", v, 1, 10000000); }},
    {"--max-connections-per-address", "VELMORA_MAX_CONNECTIONS_PER_ADDRESS",
     "open connections at most from one address, trusted proxies excepted (default 256, 0 for no limit)",
     [](Config& c, const std::string& v) { c.max_connections_per_address = whole("--max-connections-per-address", v, 0, 10000000); }},
    {"--drain-seconds", "VELMORA_DRAIN_SECONDS", "seconds a stop waits for the requests already received (default 20)",
     [](Config& c, const std::string& v) { c.drain_seconds = whole("--drain-seconds", v, 0, 3600); }},
    {"--argon2-memory-mib", "VELMORA_ARGON2_MEMORY_MIB", "password hash memory in MiB (default and minimum 19)",
     [](Config& c, const std::string& v) { c.argon2_memory_mib = whole("--argon2-memory-mib", v, 19, 4096); }},
    {"--argon2-passes", "VELMORA_ARGON2_PASSES", "password hash passes (default and minimum 2)",
     [](Config& c, const std::string& v) { c.argon2_passes = whole("--argon2-passes", v, 2, 64); }},
    {"--session-idle-days", "VELMORA_SESSION_IDLE_DAYS", "days a session lives without use (default 30)",
     [](Config& c, const std::string& v) { c.session_idle_days = whole("--session-idle-days", v, 1, 3650); }},
    {"--session-max-days", "VELMORA_SESSION_MAX_DAYS", "days a session lives at most (default 90)",
     [](Config& c, const std::string& v) { c.session_max_days = whole("--session-max-days", v, 1, 3650); }},
    {"--key-retention-days", "VELMORA_KEY_RETENTION_DAYS", "days idempotency keys are kept (default and minimum 30)",
     [](Config& c, const std::string& v) { c.key_retention_days = whole("--key-retention-days", v, 30, 3650); }},
    {"--register-limit", "VELMORA_REGISTER_LIMIT", "registrations per address in ten minutes (default 30, 0 for no limit)",
     [](Config& c, const std::string& v) { c.register_limit = whole("--register-limit", v, 0, 1000000); }},
    {"--state-cache-mib", "VELMORA_STATE_CACHE_MIB", "memory for parsed account states kept between mutations (default 256, 0 for none)",
     [](Config& c, const std::string& v) { c.state_cache_mib = whole("--state-cache-mib", v, 0, 1 << 20); }},
    {"--rankings-refresh-seconds", "VELMORA_RANKINGS_REFRESH_SECONDS",
     "seconds between rebuilds of the weight rankings board, the age a page may have at most (default 30)",
     [](Config& c, const std::string& v) { c.rankings_refresh_seconds = whole("--rankings-refresh-seconds", v, 1, 86400); }},
};

}  // namespace

int Config::effective_threads() const {
    if (threads > 0) return threads;
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores * 4, 8, 64);
}

std::filesystem::path Config::effective_web_dir() const {
    return web_dir.empty() ? velmora::packaged_root() / "web" : std::filesystem::path(web_dir);
}

Config parse_config(const std::vector<std::string>& args, const Getenv& getenv) {
    Config c;
    for (const Setting& s : SETTINGS) {
        auto v = getenv(s.env);
        if (!v) continue;
        try {
            s.set(c, *v);
        } catch (const ConfigError& e) {
            // The operator wrote the variable (in server.env, say), not the flag: name what they wrote.
            std::string why = e.what(), flag = s.flag;
            if (why.rfind(flag, 0) == 0) why = std::string(s.env) + why.substr(flag.size());
            else why = std::string(s.env) + ": " + why;
            throw ConfigError(why);
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            c.help = true;
            continue;
        }
        if (arg == "--version") {
            c.version = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const Setting* match = nullptr;
        for (const Setting& s : SETTINGS)
            if (name == s.flag) match = &s;
        if (!match)
            throw ConfigError("unknown option \"" + arg +
                              "\"; usage: velmora-server [--listen HOST:PORT] [--database URL] [OPTION]... (see --help)");
        if (!inline_value) {
            if (i + 1 >= args.size()) throw ConfigError(name + " needs a value");
            value = args[++i];
        }
        match->set(c, value);
    }
    if (c.tls_cert.empty() != c.tls_key.empty()) throw ConfigError("--tls-cert and --tls-key go together");
    if (c.session_max_days < c.session_idle_days)
        throw ConfigError("--session-max-days must not be shorter than --session-idle-days");
    return c;
}

Config parse_config(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return parse_config(args, [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    });
}

std::string host_port(const std::string& host, int port) {
    bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string usage() {
    std::string out =
        "velmora-server: the game server of Turtle Velmora\n\n"
        "usage: velmora-server [--listen HOST:PORT] [--database URL] [options]\n\n"
        "Every setting may also come from the environment variable named beside it; a flag wins.\n\n";
    for (const Setting& s : SETTINGS) {
        std::string left = std::string("  ") + s.flag + " (" + s.env + ")";
        out += left + "\n      " + s.help + "\n";
    }
    out += "  --help, --version\n";
    return out;
}

}  // namespace velmora::server
