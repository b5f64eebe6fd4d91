// The HTTP(S) face of the service: routes, bearer headers, gzip for large replies, JSON bodies for
// every error status, the access log and the metrics. It owns the cpp-httplib server, its listening
// thread and the metrics; the service behind it is borrowed.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/config.hpp"
#include "server/metrics.hpp"
#include "server/service.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace velmora::server {

class HttpServer {
public:
    // Replies above this size go out gzip-compressed to clients that accept it.
    static constexpr std::size_t GZIP_THRESHOLD = 1024;
    static constexpr std::size_t MAX_BODY = 64 * 1024;

    // access_log: where access lines go (null for nowhere); not closed by the server.
    HttpServer(const Config& config, Service& service, std::FILE* access_log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the configured address (port 0: any free port) and serves on a thread of its own.
    // Returns the bound port; throws std::runtime_error when it cannot bind or load the TLS files.
    int start();
    // Stops accepting, finishes the requests in progress and joins the thread.
    void stop();
    // Blocks until the server stops.
    void wait();

    int port() const { return port_; }
    bool tls() const { return tls_; }
    const Metrics& metrics() const { return metrics_; }

private:
    void routes();
    void log(const std::string& line);
    // The address the request comes from, as the trusted proxies tell it.
    std::string client_of(const httplib::Request& req) const;
    // Counts the request in the metrics and writes its access line, once per request.
    void finish(const httplib::Request& req, const httplib::Response& res);

    const Config& config_;
    Service& service_;
    std::FILE* access_log_;
    std::mutex log_mutex_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    Metrics metrics_;
    int port_ = 0;
    int listen_fd_ = -1;
    bool tls_ = false;
};

}  // namespace velmora::server
