// The HTTP(S) face of the service: routes, bearer headers, gzip for large replies, JSON bodies for
// every error status, the access log and the metrics. It is event-driven (Boost.Beast on Asio): a
// few I/O threads hold every connection, each with a deadline for a whole request and one for an
// idle keep-alive, and the service's work (database, password hashing) runs on a bounded pool of
// worker threads, which also write the replies of plain connections and start the wait for the
// next request, so that an exchange costs one hand-off between threads. It owns the listening
// socket, the connections, both sets of threads and the metrics; the service behind it is borrowed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "server/config.hpp"
#include "server/metrics.hpp"
#include "server/service.hpp"

namespace velmora::server {

class HttpServer {
public:
    // Replies above this size go out gzip-compressed to clients that accept it.
    static constexpr std::size_t GZIP_THRESHOLD = 1024;
    static constexpr std::size_t MAX_BODY = 64 * 1024;
    // The request line and every header together.
    static constexpr std::size_t MAX_HEADER = 16 * 1024;
    // Requests one keep-alive connection may carry before the server closes it.
    static constexpr int KEEP_ALIVE_REQUESTS = 1000;

    // access_log: where access lines go (null for nowhere); not closed by the server, except when
    // reopen_access_log replaces it.
    HttpServer(const Config& config, Service& service, std::FILE* access_log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the configured address (port 0: any free port) and serves on threads of its own.
    // Returns the bound port; throws std::runtime_error when it cannot bind or load the TLS files.
    int start();
    // Drains: stops accepting (taking in what the kernel had already accepted), finishes every
    // request already received, for at most the drain time-out, closes the idle connections and
    // joins the threads.
    void stop();
    // Blocks until the server stops.
    void wait();

    int port() const { return port_; }
    bool tls() const { return tls_; }
    const Metrics& metrics() const { return metrics_; }
    // Connections open now.
    std::size_t connections() const;
    // Opens `path` again for appending and sends the following lines there, closing the stream it
    // replaces (after logrotate renamed the file). On failure the old stream stays in use and the
    // reason is returned; empty on success.
    std::string reopen_access_log(const std::string& path);

    // The number of I/O threads: as configured, else one per sixteen cores, one to four.
    static int io_threads(const Config& config);

    // The shared state of the connections and threads (public so that the connections, which are
    // not members, can name it).
    struct Impl;

private:

    const Config& config_;
    Service& service_;
    const bool logging_;           // an access log was given; a reopen never takes it away
    std::mutex access_log_mutex_;  // one line at a time, and no line while the file is swapped
    std::FILE* access_log_;
    Metrics metrics_;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    bool tls_ = false;
};

}  // namespace velmora::server
