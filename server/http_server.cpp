#include "server/http_server.hpp"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/compression.hpp"
#include "server/cors.hpp"
#include "server/shared_body.hpp"
#include "server/texts.hpp"
#include "server/web_files.hpp"
#include "server/worker_pool.hpp"

namespace velmora::server {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Steady = std::chrono::steady_clock;
using error_code = boost::system::error_code;
using protocol::Route;

namespace {

// The request target's path decoded (no '+' rule), and query values with '+' as a space.
std::string percent_decode(const std::string& s, bool plus_is_space = false) {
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
        } else if (plus_is_space && s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// The first value of a query parameter, decoded; empty when absent.
std::string query_value(const std::string& query, const std::string& name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        if (percent_decode(pair.substr(0, eq), true) == name)
            return eq == std::string::npos ? "" : percent_decode(pair.substr(eq + 1), true);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return "";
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

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
constexpr const char* METRICS_TYPE = "text/plain; version=0.0.4; charset=utf-8";

// What a route needs of a request; made on an I/O thread, used on a worker.
struct Incoming {
    std::string method, target, path, query, client;
    std::string authorization, accept_encoding;
    std::string origin, if_none_match, preflight_method;  // Origin, If-None-Match, Access-Control-Request-Method
    std::string body;
    Steady::time_point start;
};

// A reply ready to be written.
struct Outgoing {
    int status = 200;
    std::string body;
    std::shared_ptr<const std::string> shared;  // a file's bytes, sent instead of `body`
    const char* type = JSON_TYPE;  // null for a reply without content
    HeaderList headers;            // set after the usual ones, replacing any of the same name
    // Its CORS headers are decided: a file of the web client gets none, a preflight its own.
    bool cors_decided = false;
    bool gzipped = false;
    bool close = false;   // the connection cannot carry another request
    bool unread = false;  // the request was not read to its end
};

}  // namespace

// ---- the server's shared parts: threads, limits, the connections' registry ----

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Called when draining begins: an idle connection closes, a busy one closes after its reply.
    virtual void drain() = 0;
};

struct HttpServer::Impl {
    HttpServer& owner;
    const Config& config;
    Service& service;

    std::mutex mutex;  // guards everything below it up to `threads`
    std::condition_variable changed;
    std::unordered_map<std::string, std::int64_t> per_address;
    std::int64_t open = 0;
    std::int64_t refusing = 0;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
    bool draining_flag = false;
    bool stopped = false;
    // Bytes of request bodies held now (being read, queued or handled), against the body budget.
    std::int64_t bodies = 0;

    std::optional<ssl::context> tls;
    std::unique_ptr<net::io_context> io;
    // Keeps the I/O threads running while every connection's work is with the workers (as in a
    // drain, once the acceptor is closed).
    std::optional<net::executor_work_guard<net::io_context::executor_type>> io_work;
    std::optional<WorkerPool> workers;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;

    Cors cors;
    WebFiles web;

    Impl(HttpServer& o, const Config& c, Service& s)
        : owner(o), config(c), service(s), cors(c.cors_origins), web(c.effective_web_dir()) {}

    bool draining() {
        std::lock_guard lock(mutex);
        return draining_flag;
    }

    // Takes a place for a new connection from `peer`: false past the limits. Trusted proxies carry
    // many players each, so only the total applies to them; an IPv6 subscriber's /64 is one address.
    bool admit(const std::string& peer) {
        std::lock_guard lock(mutex);
        if (open >= config.max_connections) return false;
        bool per_peer = config.max_connections_per_address > 0 && !config.trusted_proxies.trusts(peer);
        std::int64_t& mine = per_address[limit_subject(peer)];
        if (per_peer && mine >= config.max_connections_per_address) {
            if (mine == 0) per_address.erase(limit_subject(peer));
            return false;
        }
        ++mine;
        ++open;
        return true;
    }
    void leave(const std::string& peer) {
        std::lock_guard lock(mutex);
        if (auto it = per_address.find(limit_subject(peer)); it != per_address.end() && --it->second <= 0) per_address.erase(it);
        --open;
        changed.notify_all();
    }
    // Refusals are answered, but only so many at once: past that a new connection is just closed.
    bool begin_refusal() {
        std::lock_guard lock(mutex);
        if (refusing >= 1024) return false;
        ++refusing;
        return true;
    }
    void end_refusal() {
        std::lock_guard lock(mutex);
        --refusing;
        changed.notify_all();
    }
    void enroll(SessionBase* s, std::weak_ptr<SessionBase> w) {
        std::lock_guard lock(mutex);
        sessions.emplace(s, std::move(w));
    }
    void unenroll(SessionBase* s) {
        std::lock_guard lock(mutex);
        sessions.erase(s);
        changed.notify_all();
    }

    std::string client_of(const std::string& peer, const http::request<http::string_body>& req) const {
        if (config.trusted_proxies.empty()) return peer;
        std::vector<std::string> xff, fwd;
        for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it) xff.emplace_back(it->value());
        for (auto [it, end] = req.equal_range(http::field::forwarded); it != end; ++it) fwd.emplace_back(it->value());
        return config.trusted_proxies.client(peer, xff, fwd);
    }

    // Counts the request in the metrics and writes its access line, before the reply is written,
    // so that a client that has its reply also finds it in the metrics and the log.
    void record(const Incoming& in, const char* route, const Outgoing& out) {
        double seconds = std::chrono::duration<double>(Steady::now() - in.start).count();
        owner.metrics_.record(route, out.status, seconds);
        if (!owner.access_log_) return;
        // Method, path without its query, status, time and size: never headers or bodies, so no
        // token or password can reach the log.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
        char line[512];
        std::snprintf(line, sizeof line, "%s %s %s %s %d %.2fms %zuB\n", stamp, log_safe(in.client, 64).c_str(),
                      log_safe(in.method, 16).c_str(), log_safe(in.path).c_str(), out.status, seconds * 1000.0,
                      out.shared ? out.shared->size() : out.body.size());
        owner.access_log_->write(line);
    }

    static Outgoing json_reply(const Incoming& in, Reply&& reply) {
        Outgoing out;
        out.status = reply.status;
        // Small replies are not worth compressing.
        if (reply.body.size() > GZIP_THRESHOLD && accepts_gzip(in.accept_encoding)) {
            out.gzipped = true;
            out.body = reply.gzipped.empty() ? gzip(reply.body) : std::move(reply.gzipped);
        } else {
            out.body = std::move(reply.body);
        }
        return out;
    }

    static Outgoing error_reply(int status) {
        Outgoing out;
        out.status = status;
        out.body = refusal(status, message_for(status)).body;
        return out;
    }

    // OPTIONS: a CORS preflight from a listed origin gets what it asks about; any other OPTIONS
    // only the methods.
    Outgoing options(const Incoming& in, const char*& route) {
        route = "OPTIONS";
        Outgoing out;
        out.status = 204;
        out.type = nullptr;
        out.headers.emplace_back("Allow", "GET, HEAD, POST, OPTIONS");
        if (!in.preflight_method.empty()) {
            HeaderList cors_headers = cors.preflight_headers(in.origin);
            out.headers.insert(out.headers.end(), cors_headers.begin(), cors_headers.end());
        }
        out.cors_decided = true;
        return out;
    }

    // Runs a request's route on a worker thread. `route` is set to the label the metrics use.
    Outgoing dispatch(const Incoming& in, const char*& route) {
        const bool get = in.method == "GET" || in.method == "HEAD";
        const bool post = in.method == "POST";
        const std::string& p = in.path;
        const std::string& bearer = in.authorization;
        route = "other";
        if (in.method == "OPTIONS") return options(in, route);
        auto answer = [&](const char* label, auto&& f) {
            route = label;
            return json_reply(in, f());
        };
        const std::string visit = protocol::path(Route::CommunityVisit);
        if (get && p.rfind(visit, 0) == 0)
            return answer("/community/visit/:handle", [&] {
                // The decoded path would read "a%2Fb" as two segments; the handle is cut from the
                // request target as sent and decoded as one segment.
                std::string target = in.target.substr(0, in.target.find('?'));
                std::string handle = target.rfind(visit, 0) == 0 ? percent_decode(target.substr(visit.size())) : "";
                return service.visit(bearer, handle);
            });
        const std::optional<Route> known = protocol::route_of(p);
        if (known && (protocol::entry(*known).verb == protocol::Verb::Post ? post : get)) {
            const char* label = protocol::path(*known);
            if (protocol::entry(*known).mutation)
                return answer(label, [&] { return service.mutate(p, bearer, in.body); });
            switch (*known) {
                case Route::Register:
                    return answer(label, [&] { return service.register_account(in.body, in.client); });
                case Route::Login: return answer(label, [&] { return service.login(in.body, in.client); });
                case Route::Logout: return answer(label, [&] { return service.logout(bearer); });
                case Route::LogoutAll: return answer(label, [&] { return service.logout_all(bearer); });
                case Route::Password:
                    return answer(label, [&] { return service.change_password(bearer, in.body); });
                case Route::Me: return answer(label, [&] { return service.me(bearer); });
                case Route::Market: return answer(label, [&] {
                        return service.market(bearer, query_value(in.query, "sort"), query_value(in.query, "page"));
                    });
                case Route::Community: return answer(label, [&] { return service.community(bearer); });
                case Route::RankingsWeight:
                    return answer(label, [&] {
                        return service.rankings(bearer, query_value(in.query, "page"), query_value(in.query, "mine"));
                    });
                case Route::Healthz: return answer(label, [&] { return service.healthz(); });
                case Route::Readyz: return answer(label, [&] { return service.readyz(); });
                case Route::Metrics: {
                    route = label;
                    if (!metrics_allowed(bearer))
                        return json_reply(in, refusal(401, text::EXPIRED));
                    Outgoing out;
                    out.type = METRICS_TYPE;
                    out.body = owner.metrics_.render(service.active_sessions()) + connection_metrics();
                    return out;
                }
                default: break;  // the mutations, answered above; the visit, by its prefix
            }
        }
        // The web client's files come after every API route, so no file can shadow one.
        if (get) {
            if (auto file = web.serve({in.method, in.target, in.accept_encoding, in.if_none_match})) {
                route = "web";
                Outgoing out;
                out.status = file->status;
                out.type = file->type;
                out.shared = std::move(file->body);
                out.headers = std::move(file->headers);
                out.cors_decided = true;
                return out;
            }
        }
        return error_reply(404);
    }

    // The metrics tell how the service is used, so they want the token, unless the operator
    // opened them on purpose. The token is compared in constant time.
    bool metrics_allowed(const std::string& bearer) const {
        if (config.metrics_token.empty()) return config.metrics_open;
        const std::string want = "Bearer " + config.metrics_token;
        return bearer.size() == want.size() && CRYPTO_memcmp(bearer.data(), want.data(), want.size()) == 0;
    }

    std::string connection_metrics() {
        std::int64_t n = 0, held = 0;
        {
            std::lock_guard lock(mutex);
            n = open;
            held = bodies;
        }
        std::uint64_t dropped = owner.errors_.dropped();
        if (owner.access_log_ && owner.access_log_ != &owner.errors_) dropped += owner.access_log_->dropped();
        return "# HELP velmora_open_connections Client connections open on this process.\n"
               "# TYPE velmora_open_connections gauge\n"
               "velmora_open_connections " +
               std::to_string(n) +
               "\n"
               "# HELP velmora_request_body_bytes Bytes held for request bodies in flight, against the body budget.\n"
               "# TYPE velmora_request_body_bytes gauge\n"
               "velmora_request_body_bytes " +
               std::to_string(held) +
               "\n"
               "# HELP velmora_state_cache_bytes Heap the parsed-state cache holds, against --state-cache-mib.\n"
               "# TYPE velmora_state_cache_bytes gauge\n"
               "velmora_state_cache_bytes " +
               std::to_string(service.state_cache_bytes()) +
               "\n"
               "# HELP velmora_state_cache_entries Accounts whose parsed state the cache holds.\n"
               "# TYPE velmora_state_cache_entries gauge\n"
               "velmora_state_cache_entries " +
               std::to_string(service.state_cache_entries()) +
               "\n"
               "# HELP velmora_log_lines_dropped_total Log lines dropped because their writer could not keep up.\n"
               "# TYPE velmora_log_lines_dropped_total counter\n"
               "velmora_log_lines_dropped_total " +
               std::to_string(dropped) + "\n";
    }

    // A place for `n` bytes of request body; false past the budget.
    bool reserve_body(std::int64_t n) {
        std::lock_guard lock(mutex);
        if (bodies + n > config.body_budget_mib * (std::int64_t{1} << 20)) return false;
        bodies += n;
        return true;
    }
    void release_body(std::int64_t n) {
        std::lock_guard lock(mutex);
        bodies -= n;
    }

    Outgoing handle(const Incoming& in) {
        const char* route = "other";
        Outgoing out;
        try {
            out = dispatch(in, route);
        } catch (const std::exception& e) {
            int status = dynamic_cast<const BusyError*>(&e) ? 503 : 500;
            owner.errors_.write("velmora-server: " + log_safe(in.method, 16) + " " + log_safe(in.path) + " failed: " +
                                log_safe(e.what(), 400));
            out = error_reply(status);
        }
        if (!out.cors_decided) {
            HeaderList cors_headers = cors.reply_headers(in.origin);
            out.headers.insert(out.headers.end(), cors_headers.begin(), cors_headers.end());
        }
        record(in, route, out);
        return out;
    }

    void count_refusal() { owner.metrics_.record("other", 503, 0); }

    // Where a connection's handlers run: with one I/O thread that thread alone, which already keeps
    // them in order (a strand would only add a queue to every completion); with more, a strand.
    net::any_io_executor connection_executor() {
        if (io_thread_count == 1) return io->get_executor();
        return net::make_strand(*io);
    }
    int io_thread_count = 1;

    void accept();
    // Gives an accepted connection a session, or a refusal past the limits.
    void serve(tcp::socket socket);
};

namespace {

// The time-outs of every connection, from the settings.
struct Deadlines {
    std::chrono::seconds request, idle;
};

// One client connection over a plain or TLS stream: waits for a request within the idle deadline,
// reads it whole within the request deadline, has it answered on a worker and writes the reply.
template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl& server, Stream stream, std::string peer, bool refuse)
        : server_(server), stream_(std::move(stream)), peer_(std::move(peer)), refuse_(refuse),
          deadlines_{std::chrono::seconds(server.config.request_seconds), std::chrono::seconds(server.config.keepalive_seconds)},
          buffer_(HttpServer::MAX_HEADER + HttpServer::MAX_BODY + 4096) {}

    ~Session() override {
        if (reserved_ > 0) server_.release_body(reserved_);
        server_.unenroll(this);
        if (refuse_) server_.end_refusal();
        else server_.leave(peer_);
    }

    void start() {
        server_.enroll(this, this->shared_from_this());
        if constexpr (is_tls) {
            lowest().expires_after(deadlines_.request);
            stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
                if (ec) return self->close_now();
                self->next();
            });
        } else {
            // The worker's writes must never block it on a client that does not read: past what
            // the socket takes at once, the strand writes the rest. Only synchronous calls see this.
            error_code ec;
            lowest().socket().non_blocking(true, ec);
            direct_ = !ec;
            next();
        }
    }

    void drain() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            // A worker may be finishing this connection's exchange at the same moment.
            std::lock_guard lock(self->handover_);
            self->draining_ = true;
            // Waiting between requests: nothing was received, so the connection just closes.
            if (self->waiting_ && self->served_ > 0) lowest_of(self->stream_).cancel();
        });
    }

private:
    static constexpr bool is_tls = !std::is_same_v<Stream, beast::tcp_stream>;

    static beast::tcp_stream& lowest_of(Stream& s) { return beast::get_lowest_layer(s); }
    beast::tcp_stream& lowest() { return lowest_of(stream_); }

    void next() {
        if (refuse_) {
            // Past the connection limits: a clear answer, then the door.
            Outgoing out = HttpServer::Impl::error_reply(503);
            out.close = out.unread = true;
            server_.count_refusal();
            return write(std::move(out), false);
        }
        if (draining_ && served_ > 0) return close();
        if (buffer_.size() > 0) return read_header();
        // Between requests only the idle deadline runs; a fresh connection gets no longer than a
        // request would.
        waiting_ = true;
        lowest().expires_after(served_ > 0 ? deadlines_.idle : std::min(deadlines_.idle, deadlines_.request));
        stream_.async_read_some(buffer_.prepare(2048), [self = this->shared_from_this()](error_code ec, std::size_t n) {
            self->waiting_ = false;
            if (ec || n == 0) return self->close_now();
            self->buffer_.commit(n);
            self->read_header();
        });
    }

    void read_header() {
        start_ = Steady::now();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(HttpServer::MAX_HEADER));
        parser_->body_limit(HttpServer::MAX_BODY);
        // The whole request, headers and body, must arrive within one deadline.
        lowest().expires_after(deadlines_.request);
        more_header();
    }

    // The headers are parsed once they are in whole, after a look at their raw lines: the parser
    // would quietly join a folded line to the one before, which a proxy in front may have read
    // otherwise.
    void more_header() {
        const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const auto end = seen.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            if (buffer_.size() > HttpServer::MAX_HEADER) return refuse(431);
            stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](error_code ec, std::size_t n) {
                if (ec) return self->failed(ec);
                self->buffer_.commit(n);
                self->more_header();
            });
            return;
        }
        if (folded(seen.substr(0, end + 2))) return refuse(400);
        error_code bad;
        if (parse_buffered([this] { return parser_->is_header_done(); }, bad)) return headers_read();
        if (bad) return failed(bad);
        refuse(400);
    }

    static bool folded(std::string_view header) {
        for (auto at = header.find("\r\n"); at != std::string_view::npos; at = header.find("\r\n", at + 2))
            if (at + 2 < header.size() && (header[at + 2] == ' ' || header[at + 2] == '\t')) return true;
        return false;
    }

    // Whether the request's framing is one every reader agrees on (RFC 9112): exactly one Host in
    // HTTP/1.1, at most one before, and a Transfer-Encoding only as a lone, final "chunked" of an
    // HTTP/1.1 request. Anything else could be read as two requests by one side and one by the other.
    static bool well_framed(const http::request<http::string_body>& req) {
        const std::size_t hosts = req.count(http::field::host);
        if (req.version() >= 11 ? hosts != 1 : hosts > 1) return false;
        std::vector<std::string> codings;
        for (auto [it, end] = req.equal_range(http::field::transfer_encoding); it != end; ++it)
            for (auto coding : http::token_list{it->value()}) {
                std::string c(coding);
                for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                codings.push_back(c);
            }
        if (req.count(http::field::transfer_encoding) > 0 && codings.empty()) return false;
        if (codings.empty()) return true;
        return req.version() >= 11 && codings.size() == 1 && codings[0] == "chunked" && req.count(http::field::content_length) == 0;
    }

    // A POST's body must say it is JSON: a form or text post from any web page then needs the
    // browser's permission first (a CORS preflight), and no other reading of a body is guessed at.
    static bool json_typed(const http::request<http::string_body>& req) {
        if (req.count(http::field::content_type) != 1) return false;
        std::string type(req[http::field::content_type]);
        type = type.substr(0, type.find(';'));
        auto first = type.find_first_not_of(" \t");
        auto last = type.find_last_not_of(" \t");
        if (first == std::string::npos) return false;
        type = type.substr(first, last - first + 1);
        return beast::iequals(type, "application/json");
    }

    void headers_read() {
        auto& req = parser_->get();
        if (!well_framed(req)) return refuse(400);
        // The game never compresses what it sends, and an inflated body is not bounded by the wire
        // limit: a few hundred bytes of brotli become hundreds of MiB. Such bodies are refused from
        // their headers, before a byte of them is read. Every Content-Encoding field counts.
        for (auto [it, end] = req.equal_range(http::field::content_encoding); it != end; ++it)
            if (!identity_coded(std::string(it->value()))) return refuse(415);
        // A POST without a body has nothing to misread; the routes that want one refuse it themselves.
        const bool has_body = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (req.method() == http::verb::post && has_body && !json_typed(req)) return refuse(415);
        // Bodies in flight share one budget, so that many slow bodies cannot take the memory: past
        // it a new body is refused. A body still to be read also holds a read buffer.
        std::int64_t need = 0;
        if (parser_->chunked()) need = static_cast<std::int64_t>(HttpServer::MAX_BODY + BODY_READ);
        else if (auto n = parser_->content_length(); n && *n > 0)
            need = static_cast<std::int64_t>(*n + (*n > buffer_.size() ? BODY_READ : 0));
        if (need > 0) {
            if (!server_.reserve_body(need)) return refuse(503);
            reserved_ = need;
        }
        error_code bad;
        if (parse_buffered([this] { return parser_->is_done(); }, bad)) return dispatch();
        if (bad) return failed(bad);
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(stream_, net::buffer(CONTINUE), [self = this->shared_from_this()](error_code ec, std::size_t) {
                if (ec) return self->close_now();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    // Parses what was already read until `until()` holds, and says whether it does: a request that
    // came in one read (nearly all of them) is taken whole here, with no further trip through the
    // I/O thread's queue. `ec` is set when the request is malformed or too large.
    template <class Until>
    bool parse_buffered(Until until, error_code& ec) {
        while (!until() && buffer_.size() > 0) {
            std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) ec = {};
            if (ec || used == 0) break;
        }
        return !ec && until();
    }

    // In small reads, so that a slow body holds no more buffer than it sends.
    void read_body() {
        error_code bad;
        if (parse_buffered([this] { return parser_->is_done(); }, bad)) return dispatch();
        if (bad) return failed(bad);
        std::size_t want = BODY_READ;
        if (auto left = parser_->content_length_remaining()) want = std::clamp<std::size_t>(static_cast<std::size_t>(*left), 1, BODY_READ);
        stream_.async_read_some(buffer_.prepare(want), [self = this->shared_from_this()](error_code ec, std::size_t n) {
            if (ec) return self->failed(ec);
            self->buffer_.commit(n);
            self->read_body();
        });
    }

    // A request that could not be read: answered when it was malformed or too large, else (time-out,
    // a client that went away) the connection just closes.
    void failed(error_code ec) {
        if (ec == http::error::body_limit) return refuse(413);
        if (ec == http::error::header_limit) return refuse(431);
        if (ec.category() == http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
            ec != http::error::partial_message)
            return refuse(400);
        close_now();
    }

    // An error reply to a request that is not read on; the connection closes after it.
    void refuse(int status) {
        Incoming in = incoming(false);
        Outgoing out = HttpServer::Impl::error_reply(status);
        out.close = out.unread = true;
        server_.record(in, "other", out);
        write(std::move(out), false);
    }

    Incoming incoming(bool with_body) {
        Incoming in;
        in.start = start_;
        in.client = peer_;
        if (!parser_) return in;
        auto& req = parser_->get();
        in.method = std::string(req.method_string());
        in.target = std::string(req.target());
        auto q = in.target.find('?');
        in.path = percent_decode(in.target.substr(0, q));
        if (q != std::string::npos) in.query = in.target.substr(q + 1);
        in.client = server_.client_of(peer_, req);
        in.authorization = std::string(req[http::field::authorization]);
        in.accept_encoding = std::string(req[http::field::accept_encoding]);
        in.origin = std::string(req[http::field::origin]);
        in.if_none_match = std::string(req[http::field::if_none_match]);
        in.preflight_method = std::string(req[http::field::access_control_request_method]);
        if (with_body) in.body = std::move(req.body());
        return in;
    }

    void dispatch() {
        auto& req = parser_->get();
        bool keep = req.keep_alive();
        bool head = req.method() == http::verb::head;
        // The connection waits untimed while its request is in a worker's queue. From here until
        // the worker is done, nothing on the strand touches the stream but a drain, which takes
        // `handover_`.
        lowest().expires_never();
        server_.workers->post([self = this->shared_from_this(), in = incoming(true), keep, head, held = std::exchange(reserved_, 0)]() mutable {
            Outgoing out = self->server_.handle(in);
            in.body = std::string();
            if (held > 0) self->server_.release_body(held);
            out.close = out.close || !keep;
            self->answer(std::move(out), head);
        });
    }

    // On the worker. A plain connection's reply is written from here when the socket takes it at
    // once, as it nearly always does, and the wait for the next request begins here too: one
    // hand-off per exchange instead of two, whose wake-ups cost more than the writing. The rest
    // (TLS, or a reply the socket cannot take whole) goes back to the connection's strand.
    void answer(Outgoing out, bool head) {
        if (direct_) {
            std::lock_guard lock(handover_);
            bool close = compose(out, head);
            serializer_.emplace(*res_);
            error_code ec;
            http::write(lowest().socket(), *serializer_, ec);
            if (ec != net::error::would_block) {
                serializer_.reset();
                return written(ec, close, out.unread);
            }
            // The socket is full (a client slow to read): the rest goes out from the strand, under
            // the write deadline like any other write.
            net::post(stream_.get_executor(), [self = this->shared_from_this(), close, linger = out.unread] {
                self->lowest().expires_after(self->write_deadline());
                http::async_write(self->stream_, *self->serializer_, [self, close, linger](error_code e, std::size_t) {
                    self->serializer_.reset();
                    self->written(e, close, linger);
                });
            });
            return;
        }
        // Back to the connection's strand: the stream and its timers belong to it.
        net::post(stream_.get_executor(), [self = this->shared_from_this(), out = std::move(out), head]() mutable {
            self->write(std::move(out), head);
        });
    }

    void write(Outgoing out, bool head) {
        bool close = compose(out, head);
        lowest().expires_after(write_deadline());
        http::async_write(stream_, *res_, [self = this->shared_from_this(), close, linger = out.unread](error_code ec, std::size_t) {
            self->written(ec, close, linger);
        });
    }

    // A reply gets the request deadline plus time for its size at a slow phone's pace (32 KiB/s):
    // the web client's wasm and data are megabytes, which a mobile link takes minutes over.
    std::chrono::seconds write_deadline() const {
        std::size_t size = res_ ? res_->body().bytes().size() : 0;
        return deadlines_.request + std::chrono::seconds(size / (32 * 1024));
    }

    // After a reply is written (or failed to be): the next request, or the end.
    void written(error_code ec, bool close, bool linger) {
        res_.reset();
        if (ec) return close_now();
        if (close) return finish(linger);
        buffer_.shrink_to_fit();
        next();
    }

    // The reply's message in `res_`; true when the connection closes after it.
    bool compose(Outgoing& out, bool head) {
        ++served_;
        bool close = out.close || draining_ || server_.draining() || served_ >= HttpServer::KEEP_ALIVE_REQUESTS;
        res_.emplace();
        auto& res = *res_;
        res.version(11);
        res.result(static_cast<unsigned>(out.status));
        res.set(http::field::cache_control, "no-store");
        res.set(http::field::vary, "Accept-Encoding");
        if (out.type) res.set(http::field::content_type, out.type);
        res.set("X-Content-Type-Options", "nosniff");
        if (out.gzipped) res.set(http::field::content_encoding, "gzip");
        for (const auto& [name, value] : out.headers) res.set(name, value);
        if (close) {
            res.set(http::field::connection, "close");
        } else {
            res.set(http::field::keep_alive, "timeout=" + std::to_string(deadlines_.idle.count()) +
                                                 ", max=" + std::to_string(HttpServer::KEEP_ALIVE_REQUESTS));
        }
        std::size_t length = out.shared ? out.shared->size() : out.body.size();
        if (!head) res.body() = {std::move(out.body), std::move(out.shared)};
        // 204 and 304 have no content, and a length on them would be taken for the resource's.
        if (out.status != 204 && out.status != 304) res.content_length(length);
        return close;
    }

    // Closes after a reply. Where the request was not read to its end, what the client still sends
    // is read and dropped for a moment first, so that it receives the reply rather than a reset.
    void finish(bool linger) {
        if constexpr (is_tls) {
            (void)linger;
            close();
        } else {
            error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            if (!linger) return close_now();
            lowest().expires_after(std::chrono::seconds(2));
            discard(256 * 1024);
        }
    }

    void discard(std::size_t budget) {
        buffer_.consume(buffer_.size());
        stream_.async_read_some(buffer_.prepare(16384), [self = this->shared_from_this(), budget](error_code ec, std::size_t n) {
            if (ec || n >= budget) return self->close_now();
            self->discard(budget - n);
        });
    }

    // An orderly close: TLS says goodbye first, within a second.
    void close() {
        if constexpr (is_tls) {
            lowest().expires_after(std::chrono::seconds(1));
            stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->close_now(); });
        } else {
            error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            close_now();
        }
    }

    void close_now() {
        error_code ignored;
        lowest().socket().close(ignored);
    }

    HttpServer::Impl& server_;
    Stream stream_;
    std::string peer_;
    bool refuse_;
    Deadlines deadlines_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<SharedBody>> res_;
    std::optional<http::response_serializer<SharedBody>> serializer_;
    // Held by a worker while it writes a reply and starts the next read, and by a drain.
    std::mutex handover_;
    bool direct_ = false;  // a plain socket in non-blocking mode: workers may write replies themselves
    Steady::time_point start_;
    int served_ = 0;
    bool waiting_ = false, draining_ = false;
    std::int64_t reserved_ = 0;  // bytes of the body budget this request holds
    static constexpr std::size_t BODY_READ = 16384;
};

}  // namespace

void HttpServer::Impl::serve(tcp::socket socket) {
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::string peer = canonical_address(socket.remote_endpoint(ignored).address().to_string());
    bool admitted = admit(peer);
    // Else the socket closes as it goes out of scope.
    if (!admitted && !begin_refusal()) return;
    beast::tcp_stream stream(std::move(socket));
    if (tls)
        std::make_shared<Session<ssl::stream<beast::tcp_stream>>>(*this, ssl::stream<beast::tcp_stream>(std::move(stream), *tls), peer,
                                                                  !admitted)
            ->start();
    else
        std::make_shared<Session<beast::tcp_stream>>(*this, std::move(stream), peer, !admitted)->start();
}

void HttpServer::Impl::accept() {
    acceptor->async_accept(connection_executor(), [this](error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        // A connection taken in just as a drain closed the acceptor is still served.
        if (!ec) serve(std::move(socket));
        if (!acceptor->is_open()) return;
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space) {
            // Out of descriptors: wait a moment instead of spinning on the same failure.
            auto timer = std::make_shared<net::steady_timer>(*io, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](error_code) { accept(); });
            return;
        }
        accept();
    });
}

// ---- HttpServer ----

HttpServer::HttpServer(const Config& config, Service& service, LogQueue* access_log, LogQueue& errors)
    : config_(config), service_(service), access_log_(access_log), errors_(errors) {}

HttpServer::~HttpServer() { stop(); }

int HttpServer::io_threads(const Config& config) {
    if (config.io_threads > 0) return config.io_threads;
    // One I/O thread parses and writes for tens of thousands of requests a second; each more one
    // costs hand-offs between them (measured: a fifth more CPU per request with three).
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores / 16, 1, 4);
}

std::size_t HttpServer::connections() const {
    if (!impl_) return 0;
    std::lock_guard lock(impl_->mutex);
    return static_cast<std::size_t>(impl_->open);
}

namespace {
// Why a listen failed, with what the operator can do about the usual two causes.
std::string listen_failure(const boost::system::error_code& ec) {
    std::string why = ec.message();
    if (ec == boost::system::errc::address_in_use) why += " (another process holds the port; pick another --listen)";
    else if (ec == boost::system::errc::permission_denied) why += " (ports below 1024 need CAP_NET_BIND_SERVICE)";
    else if (ec == boost::system::errc::address_not_available) why += " (no interface of this machine has that address)";
    return why;
}
}  // namespace

int HttpServer::start() {
    impl_ = std::make_unique<Impl>(*this, config_, service_);
    Impl& m = *impl_;
    if (!config_.tls_cert.empty()) {
        m.tls.emplace(ssl::context::tls_server);
        try {
            m.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                               ssl::context::single_dh_use);
            m.tls->use_certificate_chain_file(config_.tls_cert);
            m.tls->use_private_key_file(config_.tls_key, ssl::context::pem);
        } catch (const boost::system::system_error&) {
            impl_.reset();
            throw std::runtime_error("cannot load the TLS certificate " + config_.tls_cert + " and key " + config_.tls_key);
        }
        SSL_CTX_set_min_proto_version(m.tls->native_handle(), TLS1_2_VERSION);
        tls_ = true;
    }
    m.io_thread_count = io_threads(config_);
    m.io = std::make_unique<net::io_context>(m.io_thread_count);
    m.io_work.emplace(m.io->get_executor());
    try {
        error_code ec;
        auto address = net::ip::make_address(config_.host == "localhost" ? "127.0.0.1" : config_.host, ec);
        if (ec) {
            tcp::resolver resolver(*m.io);
            auto found = resolver.resolve(config_.host, "");
            if (found.empty()) throw std::runtime_error("cannot resolve " + config_.host);
            address = found.begin()->endpoint().address();
        }
        tcp::endpoint endpoint(address, static_cast<unsigned short>(config_.port));
        // On a strand of its own, so that the drain's last accepts never race the pending one.
        m.acceptor.emplace(net::make_strand(*m.io));
        m.acceptor->open(endpoint.protocol());
        m.acceptor->set_option(net::socket_base::reuse_address(true));
        m.acceptor->bind(endpoint);
        // A deep queue, so that a burst of clients is not dropped before it is accepted.
        m.acceptor->listen(4096);
        port_ = m.acceptor->local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        impl_.reset();
        throw std::runtime_error("cannot listen on " + host_port(config_.host, config_.port) + ": " + listen_failure(e.code()));
    }
    m.workers.emplace(config_.effective_threads());
    m.accept();
    for (int i = 0; i < m.io_thread_count; ++i) m.threads.emplace_back([&m] { m.io->run(); });
    return port_;
}

void HttpServer::stop() {
    if (!impl_) return;
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.mutex);
        if (m.stopped) return;
        m.draining_flag = true;
    }
    // Stops accepting, but first takes in the connections the kernel already accepted: their
    // clients sent their requests in good faith.
    std::promise<void> closed;
    net::post(m.acceptor->get_executor(), [&m, &closed] {
        error_code ec;
        m.acceptor->non_blocking(true, ec);
        for (int i = 0; i < 65536; ++i) {
            tcp::socket socket(m.connection_executor());
            m.acceptor->accept(socket, ec);
            if (ec) break;
            m.serve(std::move(socket));
        }
        m.acceptor->close(ec);
        closed.set_value();
    });
    closed.get_future().wait();
    std::vector<std::weak_ptr<SessionBase>> open;
    {
        std::lock_guard lock(m.mutex);
        for (auto& [p, w] : m.sessions) open.push_back(w);
    }
    for (auto& w : open)
        if (auto s = w.lock()) s->drain();
    {
        std::unique_lock lock(m.mutex);
        m.changed.wait_for(lock, std::chrono::seconds(config_.drain_seconds), [&m] { return m.sessions.empty(); });
    }
    m.workers->join();
    m.io_work.reset();
    m.io->stop();
    for (auto& t : m.threads) t.join();
    m.threads.clear();
    m.acceptor.reset();
    // The connections still open (past the drain time-out) close as their handlers go.
    m.io.reset();
    {
        std::lock_guard lock(m.mutex);
        m.stopped = true;
    }
    m.changed.notify_all();
}

void HttpServer::wait() {
    if (!impl_) return;
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [this] { return impl_->stopped; });
}

}  // namespace velmora::server
