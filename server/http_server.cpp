#include "server/http_server.hpp"

#include <httplib.h>
#include <openssl/ssl.h>

#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "server/compression.hpp"
#include "server/texts.hpp"

namespace velmora::server {

namespace {

using Steady = std::chrono::steady_clock;

// What the access log and the metrics need to know of the request being answered on this thread.
thread_local Steady::time_point request_start{};
thread_local const char* request_route = "other";
// Set once the request is counted and logged. That happens before the reply is written (cpp-httplib's
// own logger runs only after), so a client that has its reply also finds it in the metrics and the log.
thread_local bool request_recorded = false;

std::string percent_decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Log lines never carry control characters from the request, so a crafted path cannot forge lines.
std::string printable(const std::string& s, std::size_t limit = 200) {
    std::string out;
    for (char c : s.substr(0, limit)) {
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (s.size() > limit) out += "...";
    return out;
}

// An absent Content-Encoding, or one that names only identity.
bool identity_coded(const std::string& value) {
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto first = part.find_first_not_of(" \t");
        auto last = part.find_last_not_of(" \t");
        part = first == std::string::npos ? "" : part.substr(first, last - first + 1);
        for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!part.empty() && part != "identity") return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

const char* message_for(int status) {
    switch (status) {
        case 400: return text::BAD_BODY;
        case 401: return text::EXPIRED;
        case 404:
        case 405: return text::NOT_FOUND;
        case 413: return text::TOO_LARGE;
        case 503: return text::BUSY;
        default: return status >= 500 ? text::FAULT : text::BAD_BODY;
    }
}

std::vector<std::string> header_values(const httplib::Request& req, const char* name) {
    std::vector<std::string> out;
    for (std::size_t i = 0, n = req.get_header_value_count(name); i < n; ++i) out.push_back(req.get_header_value(name, i));
    return out;
}

void send(const httplib::Request& req, httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Vary", "Accept-Encoding");
    // The content type carries a charset, which also keeps cpp-httplib from compressing on its own
    // (it would choose brotli, and compress even the smallest replies).
    if (reply.body.size() > HttpServer::GZIP_THRESHOLD && accepts_gzip(req.get_header_value("Accept-Encoding"))) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(reply.gzipped.empty() ? gzip(reply.body) : reply.gzipped, "application/json; charset=utf-8");
    } else {
        res.set_content(reply.body, "application/json; charset=utf-8");
    }
}

}  // namespace

HttpServer::HttpServer(const Config& config, Service& service, std::FILE* access_log)
    : config_(config), service_(service), access_log_(access_log) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::log(const std::string& line) {
    if (!access_log_) return;
    std::lock_guard lock(log_mutex_);
    std::fputs(line.c_str(), access_log_);
    std::fflush(access_log_);
}

void HttpServer::routes() {
    httplib::Server& s = *server_;
    auto bearer = [](const httplib::Request& req) { return req.get_header_value("Authorization"); };
    auto on = [this](const char* route, auto handler) {
        return [route, handler, this](const httplib::Request& req, httplib::Response& res) {
            request_route = route;
            send(req, res, handler(req));
            finish(req, res);
        };
    };

    s.Post("/account/register", on("/account/register", [this](const httplib::Request& req) {
               return service_.register_account(req.body, client_of(req));
           }));
    s.Post("/account/login", on("/account/login", [this](const httplib::Request& req) {
               return service_.login(req.body, client_of(req));
           }));
    s.Post("/account/logout", on("/account/logout", [this, bearer](const httplib::Request& req) { return service_.logout(bearer(req)); }));
    s.Get("/me", on("/me", [this, bearer](const httplib::Request& req) { return service_.me(bearer(req)); }));
    for (const std::string& route : MUTATION_ROUTES) {
        const char* label = route.c_str();  // MUTATION_ROUTES lives as long as the program
        s.Post(route, on(label, [this, bearer, label](const httplib::Request& req) {
                   return service_.mutate(label, bearer(req), req.body);
               }));
    }
    s.Get("/market", on("/market", [this, bearer](const httplib::Request& req) { return service_.market(bearer(req)); }));
    s.Get("/community", on("/community", [this, bearer](const httplib::Request& req) { return service_.community(bearer(req)); }));
    s.Get(R"(/community/visit/([\s\S]*))", on("/community/visit/:handle", [this, bearer](const httplib::Request& req) {
              // The path cpp-httplib matched is already decoded, so "a%2Fb" would read as two segments;
              // the handle is cut from the request target as sent and decoded as one segment.
              std::string target = req.target.empty() ? req.path : req.target;
              target = target.substr(0, target.find('?'));
              const std::string prefix = "/community/visit/";
              std::string handle = target.rfind(prefix, 0) == 0 ? percent_decode(target.substr(prefix.size())) : "";
              return service_.visit(bearer(req), handle);
          }));
    s.Get("/rankings/weight", on("/rankings/weight", [this, bearer](const httplib::Request& req) {
              return service_.rankings(bearer(req), req.get_param_value("page"), req.get_param_value("mine"));
          }));
    s.Get("/healthz", on("/healthz", [this](const httplib::Request&) { return service_.healthz(); }));
    s.Get("/readyz", on("/readyz", [this](const httplib::Request&) { return service_.readyz(); }));
    s.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
        request_route = "/metrics";
        if (!config_.metrics_token.empty() && req.get_header_value("Authorization") != "Bearer " + config_.metrics_token) {
            send(req, res, refusal(401, text::EXPIRED));
            finish(req, res);
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(metrics_.render(service_.active_sessions()), "text/plain; version=0.0.4; charset=utf-8");
        finish(req, res);
    });

    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        request_start = Steady::now();
        request_route = "other";
        request_recorded = false;
        // The game never compresses what it sends, and an inflated body is not bounded by the wire
        // limit: a few hundred bytes of brotli become hundreds of MiB. Such bodies are refused from
        // their headers, before a byte of them is read.
        if (!identity_coded(req.get_header_value("Content-Encoding"))) {
            send(req, res, refusal(415, text::BAD_BODY));
            res.set_header("Connection", "close");
            finish(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every error status below 500 carries a JSON object, which the device shows as a reply; the
    // rest carry one too, so that nothing but JSON ever leaves the server.
    s.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Reply r = refusal(res.status, message_for(res.status));
        res.set_content(r.body, "application/json; charset=utf-8");
        finish(req, res);
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        int status = 500;
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const BusyError& e) {
            status = 503;
            what = e.what();
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "velmora-server: %s %s failed: %s\n", req.method.c_str(), printable(req.path).c_str(),
                     printable(what, 400).c_str());
        Reply r = refusal(status, message_for(status));
        res.status = status;
        res.set_content(r.body, "application/json; charset=utf-8");
        finish(req, res);
    });
    // What was not recorded before its reply went out (a request refused before routing) is recorded
    // here, and the thread is made ready for its next request.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        finish(req, res);
        request_recorded = false;
        request_start = Steady::time_point{};
    });
}

std::string HttpServer::client_of(const httplib::Request& req) const {
    return config_.trusted_proxies.client(req.remote_addr, header_values(req, "X-Forwarded-For"), header_values(req, "Forwarded"));
}

void HttpServer::finish(const httplib::Request& req, const httplib::Response& res) {
    if (request_recorded) return;
    request_recorded = true;
    double seconds = 0;
    if (request_start != Steady::time_point{}) seconds = std::chrono::duration<double>(Steady::now() - request_start).count();
    metrics_.record(request_route, res.status, seconds);
    if (!access_log_) return;
    // Method, path without its query, status, time and size: never headers or bodies, so no token
    // or password can reach the log.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    char line[512];
    std::snprintf(line, sizeof line, "%s %s %s %s %d %.2fms %zuB\n", stamp, printable(client_of(req), 64).c_str(),
                  printable(req.method, 16).c_str(), printable(req.path).c_str(), res.status, seconds * 1000.0, res.body.size());
    log(line);
}

int HttpServer::start() {
    if (!config_.tls_cert.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(config_.tls_cert.c_str(), config_.tls_key.c_str());
        if (!tls->is_valid())
            throw std::runtime_error("cannot load the TLS certificate " + config_.tls_cert + " and key " + config_.tls_key);
        SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
        server_ = std::move(tls);
        tls_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    int threads = config_.effective_threads();
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_->set_payload_max_length(MAX_BODY);
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(5);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_tcp_nodelay(true);
    // cpp-httplib listens with a backlog of 5, which drops connections of any burst of clients;
    // the listening socket is noted here and given a deep queue once it is bound.
    server_->set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listen_fd_ = sock;
    });
    routes();
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.host);
        if (port_ < 0) throw std::runtime_error("cannot listen on " + config_.host);
    } else {
        if (!server_->bind_to_port(config_.host, config_.port))
            throw std::runtime_error("cannot listen on " + config_.host + ":" + std::to_string(config_.port));
        port_ = config_.port;
    }
    if (listen_fd_ >= 0) ::listen(listen_fd_, 1024);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port_;
}

void HttpServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void HttpServer::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace velmora::server
