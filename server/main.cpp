// velmora-server: reads its settings, starts one server process and stops it cleanly on SIGINT or
// SIGTERM: no new connections, and every request already received is answered before the end.
// SIGHUP opens the access log file again (after logrotate moved it) and serves on.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <sys/resource.h>

#include "platform/install_dirs.hpp"
#include "server/app.hpp"
#include "server/schema.hpp"
#include "server/service_notify.hpp"

using namespace velmora::server;

int main(int argc, char** argv) {
    Config config;
    try {
        config = parse_config(argc, argv);
    } catch (const ConfigError& e) {
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 2;
    }
    if (config.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (config.version) {
        std::printf("velmora-server %s (schema %lld)\n", velmora::velmora_version(),
                    static_cast<long long>(schema_version()));
        return 0;
    }

    // Every connection is a descriptor, and the soft limit (often 1024) is far below the connections
    // one process holds; the hard limit is what the administrator allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Under a system-call filter that refuses setrlimit the limit stays as the service manager set
    // it; past it new connections fail to be accepted, so the operator hears of it now.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
        files.rlim_cur < static_cast<rlim_t>(config.max_connections))
        std::fprintf(stderr,
                     "velmora-server: warning: only %llu open files allowed, fewer than --max-connections %lld "
                     "(raise LimitNOFILE or ulimit -n)\n",
                     static_cast<unsigned long long>(files.rlim_cur), static_cast<long long>(config.max_connections));

    // Signals are taken by sigwait below, never by the worker threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::FILE* log = nullptr;
    if (config.access_log == "-") log = stderr;
    else if (!config.access_log.empty()) {
        log = std::fopen(config.access_log.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "velmora-server: cannot open the access log %s: %s\n", config.access_log.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    SystemClock clock;
    try {
        ServerApp app(config, clock, log);
        int port = app.start();
        std::fprintf(stderr, "velmora-server: serving %s://%s with %s, %d I/O and %d worker threads\n",
                     config.tls_cert.empty() ? "http" : "https", host_port(config.host, port).c_str(),
                     Database::redact(config.database).c_str(),
                     HttpServer::io_threads(config), config.effective_threads());
        std::error_code absent;
        std::filesystem::path web = config.effective_web_dir();
        if (std::filesystem::is_directory(web, absent))
            std::fprintf(stderr, "velmora-server: serving the web client at / from %s\n", web.string().c_str());
        else
            std::fprintf(stderr, "velmora-server: no web client in %s (install velmora-web or set --web-dir): / answers 404\n",
                         web.string().c_str());
        bool loopback = config.host == "127.0.0.1" || config.host == "::1" || config.host == "localhost";
        if (config.tls_cert.empty() && !loopback)
            std::fprintf(stderr, "velmora-server: warning: serving plain HTTP beyond loopback; passwords and tokens travel "
                                 "in the clear unless a TLS proxy is in front (see --tls-cert)\n");
        notify_ready("serving port " + std::to_string(port));
        int sig = 0;
        for (;;) {
            sigwait(&signals, &sig);
            if (sig != SIGHUP) break;
            bool to_file = !config.access_log.empty() && config.access_log != "-";
            if (!to_file) continue;
            std::string why = app.reopen_access_log();
            if (why.empty()) std::fprintf(stderr, "velmora-server: reopened the access log %s\n", config.access_log.c_str());
            else
                std::fprintf(stderr, "velmora-server: cannot reopen the access log %s: %s; writing on to the old file\n",
                             config.access_log.c_str(), why.c_str());
        }
        std::fprintf(stderr, "velmora-server: stopping (signal %d): finishing the requests received, for at most %llds\n", sig,
                     static_cast<long long>(config.drain_seconds));
        notify_stopping();
        app.stop();
    } catch (const ConfigError& e) {
        // A bad economy file is a bad setting like any other, found once the data is loaded.
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 1;
    }
    // The access log is not closed here: a reopen may have replaced it, and every line was flushed.
    return 0;
}
