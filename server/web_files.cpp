#include "server/web_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "server/accept_encoding.hpp"

namespace fs = std::filesystem;

namespace velmora::server {

namespace {

// Longer request paths name no file of a web build.
constexpr std::size_t MAX_PATH = 1024;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One path segment decoded; nullopt for a broken escape, which no browser sends.
std::optional<std::string> decode_segment(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        if (i + 2 >= raw.size()) return std::nullopt;
        int hi = hex_digit(raw[i + 1]), lo = hex_digit(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view last_segment(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::int64_t mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// An open regular file, closed when it goes.
class OpenFile {
public:
    OpenFile(int fd, const struct stat& st, std::string real) : fd_(fd), st_(st), real_(std::move(real)) {}
    OpenFile(OpenFile&& o) noexcept : fd_(o.fd_), st_(o.st_), real_(std::move(o.real_)) { o.fd_ = -1; }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Size and modification time: what changes whenever the build rewrites the file.
    std::string etag(const char* coding) const {
        char tag[96];
        std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(st_.st_size),
                      static_cast<unsigned long long>(mtime_ns(st_)), *coding ? "-" : "", coding);
        return tag;
    }

    int fd() const { return fd_; }
    const struct stat& status() const { return st_; }
    const std::string& real() const { return real_; }

private:
    int fd_;
    struct stat st_;
    std::string real_;
};

// The whole file; nullopt when it is shorter than its size said (a build being copied in).
std::optional<std::string> read_all(int fd, std::size_t size) {
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// The regular file at `rel` inside the folder whose real path is `root`, or nullopt when there is
// none or its real path (every symlink followed) leaves the folder or passes through a dot-name.
std::optional<OpenFile> open_inside(const fs::path& root, const std::string& rel) {
    std::error_code ec;
    fs::path real = fs::canonical(root / rel, ec);
    if (ec) return std::nullopt;
    auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end() || p == real.end()) return std::nullopt;
    for (; p != real.end(); ++p)
        if (p->native().empty() || p->native()[0] == '.') return std::nullopt;
    // The real path has no symlink left, so O_NOFOLLOW refuses one put there since; O_NONBLOCK keeps
    // a FIFO from holding the worker in open().
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return OpenFile(fd, st, real.string());
}

bool etag_matches(std::string_view if_none_match, const std::string& etag) {
    while (!if_none_match.empty()) {
        auto comma = if_none_match.find(',');
        std::string_view tag = if_none_match.substr(0, comma);
        if_none_match =
            comma == std::string_view::npos ? std::string_view{} : if_none_match.substr(comma + 1);
        while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
        if (tag == "*") return true;
        // If-None-Match compares weakly.
        if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
        if (tag == etag) return true;
    }
    return false;
}

struct Coding {
    const char* name;    // as in Content-Encoding
    const char* suffix;  // of the compressed copy's file name
    double q;
};

}  // namespace

std::optional<std::string> WebFiles::site_path(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/' || path.size() > MAX_PATH) return std::nullopt;
    if (path == "/") return "index.html";
    std::string out;
    for (std::size_t start = 1;;) {
        auto slash = path.find('/', start);
        auto segment = decode_segment(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        // Empty segments (a trailing slash, "//"), ".", ".." and every other dot-name are refused,
        // and so is a segment that decodes to a separator, a control character or NUL.
        if (!segment || segment->empty() || segment->front() == '.') return std::nullopt;
        for (unsigned char c : *segment)
            if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return std::nullopt;
        if (!out.empty()) out += '/';
        out += *segment;
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

const char* WebFiles::content_type(std::string_view name) {
    struct Type {
        const char* extension;
        const char* type;
    };
    static constexpr Type TYPES[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"data", "application/octet-stream"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"png", "image/png"},
        {"webp", "image/webp"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"css", "text/css; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"ogg", "audio/ogg"},
        {"wav", "audio/wav"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
    };
    std::string_view file = last_segment(name);
    auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string extension = lower(file.substr(dot + 1));
    for (const Type& t : TYPES)
        if (extension == t.extension) return t.type;
    return "application/octet-stream";
}

bool WebFiles::content_hashed(std::string_view name) {
    std::string_view file = last_segment(name);
    auto dot = file.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view stem = file.substr(0, dot);
    while (!stem.empty()) {
        auto cut = stem.find_first_of(".-_");
        std::string_view part = stem.substr(0, cut);
        stem = cut == std::string_view::npos ? std::string_view{} : stem.substr(cut + 1);
        // All digits is as likely a date or a size as a hash; such a name is only cached briefly.
        bool hex = part.size() >= 8 &&
                   std::all_of(part.begin(), part.end(), [](char c) { return hex_digit(c) >= 0; });
        bool letter = std::any_of(part.begin(), part.end(), [](char c) { return hex_digit(c) >= 10; });
        if (hex && letter) return true;
    }
    return false;
}

const char* WebFiles::cache_control(std::string_view name) {
    // The entry page, the manifest and the service worker name the hashed files of one build: a
    // browser must ask for them again each time, or it keeps starting an old build.
    std::string file = lower(last_segment(name));
    auto ends = [&](std::string_view tail) {
        return file.size() >= tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(".html") || ends(".webmanifest") || file == "manifest.json" || file == "sw.js")
        return REVALIDATE;
    return content_hashed(file) ? IMMUTABLE : SHORT;
}

std::optional<WebReply> WebFiles::serve(const WebRequest& request) const {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    std::optional<std::string> rel = site_path(request.target);
    if (!rel) return std::nullopt;
    std::error_code ec;
    // Resolved on every request: the folder may be installed, replaced or removed while we run.
    fs::path root = fs::canonical(root_, ec);
    if (ec) return std::nullopt;
    std::optional<OpenFile> file = open_inside(root, *rel);
    if (!file) return std::nullopt;

    // The most wanted coding the browser takes and the folder has a copy for; ties go to brotli,
    // the smaller. Plain bytes only when nothing else is taken, or when the browser prefers them.
    Coding codings[] = {{"br", ".br", coding_quality(request.accept_encoding, "br")},
                        {"gzip", ".gz", coding_quality(request.accept_encoding, "gzip")}};
    std::stable_sort(std::begin(codings), std::end(codings),
                     [](const Coding& a, const Coding& b) { return a.q > b.q; });
    const double identity = listed_quality(request.accept_encoding, "identity").value_or(0);
    const char* coding = "";
    for (const Coding& c : codings) {
        if (c.q <= 0 || c.q < identity) break;
        if (auto copy = open_inside(root, *rel + c.suffix)) {
            file.emplace(std::move(*copy));
            coding = c.name;
            break;
        }
    }

    WebReply reply;
    reply.type = content_type(*rel);
    std::string etag = file->etag(coding);
    reply.headers = {
        {"Cache-Control", cache_control(*rel)},
        {"Vary", "Accept-Encoding"},
        {"ETag", etag},
        {"Content-Security-Policy", CONTENT_SECURITY_POLICY},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
    if (*coding) reply.headers.emplace_back("Content-Encoding", coding);
    if (etag_matches(request.if_none_match, etag)) {
        reply.status = 304;
        return reply;
    }
    reply.body = bytes_of(file->fd(), file->status(), file->real());
    // Shortened while being read: not served half.
    if (!reply.body) return std::nullopt;
    return reply;
}

std::shared_ptr<const std::string> WebFiles::bytes_of(int fd, const struct stat& st,
                                                      const std::string& real_path) const {
    auto same = [&](const Cached& c) {
        return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
               c.mtime_ns == mtime_ns(st);
    };
    {
        std::lock_guard lock(mutex_);
        if (auto it = cache_.find(real_path); it != cache_.end() && same(it->second)) return it->second.bytes;
    }
    // Read outside the lock: a cold start reads megabytes, and other files need not wait for them.
    std::optional<std::string> text = read_all(fd, static_cast<std::size_t>(st.st_size));
    if (!text) return nullptr;
    auto bytes = std::make_shared<const std::string>(std::move(*text));
    if (bytes->size() > CACHE_FILE_BYTES) return bytes;
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(real_path); it != cache_.end()) {
        cached_bytes_ -= it->second.bytes->size();
        cache_.erase(it);
    }
    // Past the limit everything goes: what is still wanted comes back at its next request, and
    // the files of old builds never do.
    if (cached_bytes_ + bytes->size() > CACHE_BYTES) {
        cache_.clear();
        cached_bytes_ = 0;
    }
    cache_[real_path] = {st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size), mtime_ns(st), bytes};
    cached_bytes_ += bytes->size();
    return bytes;
}

}  // namespace velmora::server
