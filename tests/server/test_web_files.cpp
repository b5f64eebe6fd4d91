// The web client's folder served at "/": nothing outside it is reachable, every file goes out with
// its type, caching and the pages' security headers, a browser gets the compressed copy it takes,
// and the API is the same whether the folder is there or not.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "server/web_files.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder with a site inside and a secret beside it, which no request may read.
class WebFolder {
public:
    WebFolder() : dir_(fs::temp_directory_path() / ("velmora-web-" + new_key())) {
        write_file(site() / "index.html", "<!doctype html><title>velmora</title>");
        write_file(dir_ / "outside" / "secret.txt", SECRET);
    }
    ~WebFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    WebFolder(const WebFolder&) = delete;
    WebFolder& operator=(const WebFolder&) = delete;

    fs::path site() const { return dir_ / "site"; }
    fs::path dir() const { return dir_; }
    void add(const std::string& rel, const std::string& text) const { write_file(site() / rel, text); }

    static constexpr const char* SECRET = "the-secret-beside-the-site";

private:
    fs::path dir_;
};

class WebSite : public ::testing::Test {
protected:
    WebFolder folder;
    std::unique_ptr<TestServer> server;

    void SetUp() override {
        server =
            std::make_unique<TestServer>("sqlite", [this](Config& c) { c.web_dir = folder.site().string(); });
    }

    // Exactly the target given: no encoding or normalisation on the way.
    httplib::Result fetch(const std::string& target, const httplib::Headers& headers = {}) {
        auto c = server->client();
        c.set_url_encode(false);
        c.set_decompress(false);
        return c.Get(target.c_str(), headers);
    }
};

TEST_F(WebSite, NothingOutsideTheFolderIsReachable) {
    folder.add("app.js", "console.log(1)");
    folder.add("sub/page.txt", "page");
    folder.add(".hidden", "dot-file");
    folder.add("sub/.git/config", "dot-folder");
    fs::create_directory_symlink("../outside", folder.site() / "elsewhere");
    fs::create_symlink("../outside/secret.txt", folder.site() / "escape.txt");
    fs::create_directory_symlink("..", folder.site() / "up");
    fs::create_symlink("app.js", folder.site() / "inner.js");
    fs::create_symlink(".hidden", folder.site() / "to-hidden.txt");
    ASSERT_EQ(::mkfifo((folder.site() / "pipe.txt").c_str(), 0600), 0);

    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/", 200},
        {"/index.html", 200},
        {"/app.js", 200},
        {"/app.js?v=3", 200},
        {"/sub/page.txt", 200},
        {"/inner.js", 200},  // a symlink that stays inside
        {"/../outside/secret.txt", 404},
        {"/sub/../../outside/secret.txt", 404},
        {"/%2e%2e/outside/secret.txt", 404},
        {"/%2E%2E/outside/secret.txt", 404},
        {"/.%2e/outside/secret.txt", 404},
        {"/sub/..%2f..%2foutside%2fsecret.txt", 404},
        {"/sub%2fpage.txt", 404},
        {"/sub%2Fpage.txt", 404},
        {"/sub%5cpage.txt", 404},
        {"/..%5c..%5coutside%5csecret.txt", 404},
        {"/..\\outside\\secret.txt", 404},
        {"/sub\\page.txt", 404},
        {"/app.js%00.png", 404},
        {"/app.js%00", 404},
        {"/%zz", 404},
        {"/app.js%", 404},
        {"//etc/passwd", 404},
        {"/%2fetc/passwd", 404},
        {"/etc/passwd", 404},
        {"http://127.0.0.1/app.js", 404},  // the absolute form names no file of ours
        {"/./app.js", 404},
        {"/sub/./page.txt", 404},
        {"/.hidden", 404},
        {"/%2ehidden", 404},
        {"/sub/.git/config", 404},
        {"/to-hidden.txt", 404},  // a symlink onto a dot-file
        {"/escape.txt", 404},     // a symlink out of the folder
        {"/elsewhere/secret.txt", 404},
        {"/up/outside/secret.txt", 404},
        {"/sub", 404},  // directories are never listed nor given an index
        {"/sub/", 404},
        {"/pipe.txt", 404},  // not a regular file; must not hang the worker either
    };
    for (const Case& c : cases) {
        auto r = fetch(c.target);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, c.status) << c.target;
        EXPECT_EQ(r->body.find(WebFolder::SECRET), std::string::npos) << c.target;
        EXPECT_EQ(r->body.find("dot-f"), std::string::npos) << c.target;
    }
}

TEST_F(WebSite, OnlyGetAndHeadReadFiles) {
    folder.add("app.js", "console.log(1)");
    auto c = server->client();
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        auto r = c.send([&] {
            httplib::Request req;
            req.method = method;
            req.path = "/app.js";
            return req;
        }());
        ASSERT_TRUE(r) << method;
        EXPECT_EQ(r->status, 404) << method;
        EXPECT_EQ(r->body.find("console"), std::string::npos) << method;
    }
    auto head = c.Head("/app.js");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "14");
    EXPECT_EQ(head->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_TRUE(head->body.empty());
}

TEST_F(WebSite, EveryFileGoesOutWithItsTypeAndNoSniffing) {
    const std::pair<const char*, const char*> types[] = {
        {"page.html", "text/html; charset=utf-8"},
        {"velmora.js", "text/javascript; charset=utf-8"},
        {"module.mjs", "text/javascript; charset=utf-8"},
        {"velmora.wasm", "application/wasm"},
        {"velmora.data", "application/octet-stream"},
        {"strings.json", "application/json"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"icon.png", "image/png"},
        {"tank.webp", "image/webp"},
        {"icon.svg", "image/svg+xml"},
        {"favicon.ico", "image/x-icon"},
        {"page.css", "text/css; charset=utf-8"},
        {"LICENSE.txt", "text/plain; charset=utf-8"},
        {"stream.ogg", "audio/ogg"},
        {"sans.woff2", "font/woff2"},
        {"serif.ttf", "font/ttf"},
        {"UPPER.WASM", "application/wasm"},
        {"shader.glsl", "application/octet-stream"},
        {"README", "application/octet-stream"},
    };
    for (auto [name, type] : types) folder.add(name, "x");
    for (auto [name, type] : types) {
        auto r = fetch(std::string("/") + name);
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r->status, 200) << name;
        EXPECT_EQ(r->get_header_value("Content-Type"), type) << name;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << name;
    }
    // The API's replies are not sniffed either.
    auto api = fetch("/healthz");
    ASSERT_TRUE(api);
    EXPECT_EQ(api->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST_F(WebSite, TheBrowserGetsTheCompressedCopyItPrefers) {
    folder.add("all.js", "plain");
    folder.add("all.js.br", "brotli");
    folder.add("all.js.gz", "gzip");
    folder.add("gz.js", "plain");
    folder.add("gz.js.gz", "gzip");
    folder.add("none.js", "plain");
    struct Case {
        const char* file;
        const char* accept;  // null: no Accept-Encoding header
        const char* coding;  // "" for the plain file
    };
    const Case cases[] = {
        {"all.js", nullptr, ""},
        {"all.js", "", ""},
        {"all.js", "gzip, deflate, br", "br"},
        {"all.js", "gzip", "gzip"},
        {"all.js", "x-gzip", "gzip"},
        {"all.js", "BR", "br"},
        {"all.js", "br;q=0.5, gzip", "gzip"},
        {"all.js", "br;q=0.8, gzip;q=0.9", "gzip"},
        {"all.js", "br;q=0, gzip;q=0", ""},
        {"all.js", "*", "br"},
        {"all.js", "*;q=0.5, br;q=0", "gzip"},
        {"all.js", "gzip;q=0.5, identity", ""},
        {"all.js", "identity", ""},
        {"all.js", "deflate", ""},
        {"all.js", "gzip;q=nonsense", ""},
        {"all.js", "br ; q=1.0 , gzip", "br"},
        {"gz.js", "br, gzip", "gzip"},
        {"gz.js", "br", ""},
        {"none.js", "br, gzip", ""},
    };
    const std::map<std::string, std::string> bodies = {{"", "plain"}, {"br", "brotli"}, {"gzip", "gzip"}};
    for (const Case& c : cases) {
        httplib::Headers h;
        if (c.accept) h.emplace("Accept-Encoding", c.accept);
        auto r = fetch(std::string("/") + c.file, h);
        std::string label = std::string(c.file) + " / " + (c.accept ? c.accept : "(none)");
        ASSERT_TRUE(r) << label;
        EXPECT_EQ(r->status, 200) << label;
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.coding) << label;
        EXPECT_EQ(r->body, bodies.at(c.coding)) << label;
        // The type is the file's, not the copy's.
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript; charset=utf-8") << label;
        EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding") << label;
    }
    // A copy that leaves the folder is not taken.
    folder.add("link.js", "plain");
    fs::create_symlink("../outside/secret.txt", folder.site() / "link.js.br");
    auto r = fetch("/link.js", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "plain");
}

TEST_F(WebSite, HashedNamesAreKeptForAYearAndTheEntryPointsAreAlwaysRevalidated) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "no-cache"},
        {"/index.html", "no-cache"},
        {"/manifest.webmanifest", "no-cache"},
        {"/manifest.json", "no-cache"},
        {"/sw.js", "no-cache"},
        {"/velmora.3f9a1c2e.wasm", "public, max-age=31536000, immutable"},
        {"/velmora.3f9a1c2e.data", "public, max-age=31536000, immutable"},
        {"/assets/velmora-0123ABCDEF.js", "public, max-age=31536000, immutable"},
        {"/icons/icon-512.png", "public, max-age=300"},
        {"/velmora.3f9a1c2.js", "public, max-age=300"},  // seven digits: too short for a hash
        {"/notes-20270105.txt", "public, max-age=300"},  // all digits: a date, not a hash
        {"/3f9a1c2e.txt", "public, max-age=31536000, immutable"},
        {"/velmora.js", "public, max-age=300"},
    };
    for (auto [target, cache] : cases)
        if (std::string(target) != "/") folder.add(std::string(target).substr(1), "x");
    for (auto [target, cache] : cases) {
        auto r = fetch(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 200) << target;
        EXPECT_EQ(r->get_header_value("Cache-Control"), cache) << target;
    }
    // Errors are never cached.
    auto missing = fetch("/velmora.3f9a1c2e.missing.wasm");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->get_header_value("Cache-Control"), "no-store");
}

TEST_F(WebSite, ThePagesCarryAStrictContentSecurityPolicy) {
    auto r = fetch("/");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "<!doctype html><title>velmora</title>");
    std::string csp = r->get_header_value("Content-Security-Policy");
    for (const char* directive : {"default-src 'self'", "script-src 'self' 'wasm-unsafe-eval';",
                                  "worker-src 'self'", "connect-src 'self';", "object-src 'none'",
                                  "base-uri 'none'", "frame-ancestors 'none'", "style-src 'self';"})
        EXPECT_NE(csp.find(directive), std::string::npos) << directive << " in " << csp;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(csp.find("'unsafe-eval'"), std::string::npos);
    EXPECT_EQ(r->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer");
}

TEST_F(WebSite, ABrowserWithTheCurrentCopyGetsNotModified) {
    folder.add("velmora.js", "one");
    folder.add("velmora.js.br", "br-one");
    auto first = fetch("/velmora.js");
    ASSERT_TRUE(first);
    std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    auto compressed = fetch("/velmora.js", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(compressed);
    std::string br_etag = compressed->get_header_value("ETag");
    EXPECT_NE(br_etag, etag) << "the two copies are different bytes";

    for (const std::string& condition : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        auto r = fetch("/velmora.js", {{"If-None-Match", condition}});
        ASSERT_TRUE(r) << condition;
        EXPECT_EQ(r->status, 304) << condition;
        EXPECT_TRUE(r->body.empty()) << condition;
        EXPECT_EQ(r->get_header_value("ETag"), etag) << condition;
        EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=300") << condition;
        EXPECT_FALSE(r->has_header("Content-Length")) << condition;
    }
    auto br = fetch("/velmora.js", {{"If-None-Match", br_etag}, {"Accept-Encoding", "br"}});
    ASSERT_TRUE(br);
    EXPECT_EQ(br->status, 304);
    // The plain copy's tag does not stand for the compressed one.
    auto other = fetch("/velmora.js", {{"If-None-Match", etag}, {"Accept-Encoding", "br"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_EQ(other->body, "br-one");

    // A new build of the file is sent whole.
    folder.add("velmora.js", "two, longer");
    auto changed = fetch("/velmora.js", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "two, longer");
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

TEST_F(WebSite, ApiRoutesComeBeforeFiles) {
    folder.add("healthz", "a file named like a route");
    folder.add("me", "another");
    auto health = fetch("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body, nullptr, false).value("ok", false), true);
    auto me = fetch("/me");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401);
    EXPECT_EQ(me->get_header_value("Cache-Control"), "no-store");
}

TEST(WebFilesSlowPhone, ALargeFileIsNotCutOffByTheRequestDeadline) {
    WebFolder folder;
    const std::string wasm(4 << 20, 'w');
    folder.add("velmora.3f9a1c2e.wasm", wasm);
    TestServer s("sqlite", [&](Config& c) {
        c.web_dir = folder.site().string();
        c.request_seconds = 1;
    });
    // A small receive buffer, read only after twice the request deadline: the server's write
    // stalls far longer than a request may take to arrive.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int buffer = 64 << 10;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(s.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string request =
        "GET /velmora.3f9a1c2e.wasm HTTP/1.1\r\nHost: velmora\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    std::string reply;
    char chunk[65536];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        reply.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    auto end = reply.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.size() - end - 4, wasm.size());
}

TEST(WebFilesMissing, WithoutTheFolderTheRootIsNotFoundAndTheApiAnswers) {
    WebFolder folder;
    fs::path absent = folder.dir() / "not-installed";
    TestServer s("sqlite", [&](Config& c) { c.web_dir = absent.string(); });
    Answer root = s.get("/");
    EXPECT_EQ(root.status, 404);
    EXPECT_EQ(root.body.value("ok", true), false);
    EXPECT_EQ(s.get("/index.html").status, 404);
    EXPECT_EQ(s.get("/healthz").status, 200);
    EXPECT_FALSE(s.join("webless").empty());

    // Installed while the server runs: served from the next request on.
    fs::create_directories(absent);
    write_file(absent / "index.html", "late");
    auto c = s.client();
    auto r = c.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "late");
}

TEST(WebFilesPaths, TargetsMapToFilesInsideTheFolder) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/", "index.html"},
        {"/a/b.js", "a/b.js"},
        {"/%E8%8B%94.txt", "\xE8\x8B\x94.txt"},
        {"/a%20b.txt?x", "a b.txt"},
        {"", std::nullopt},
        {"a.js", std::nullopt},
        {"/a//b.js", std::nullopt},
        {"/a/%2e/b.js", std::nullopt},
        {"/a%2Fb.js", std::nullopt},
        {"/a%0Ab.js", std::nullopt},
    };
    for (const auto& [target, rel] : cases) EXPECT_EQ(WebFiles::site_path(target), rel) << target;
}

}  // namespace
}  // namespace velmora::server::testing
