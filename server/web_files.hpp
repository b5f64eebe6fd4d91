// The web client's files, served from one folder at the site's root: the browser build of the game,
// its manifest, service worker, icons and data. It answers GET and HEAD for regular files inside
// the folder and nothing else: no directory listings, no dot-files, no path that leaves the folder
// by "..", by an encoded separator or through a symlink. Where the folder holds a brotli or gzip
// copy beside a file (x.js.br, x.js.gz) and the browser takes it, the copy goes out instead. It
// owns the folder's name and a cache of the files' bytes, checked against the file at every
// request, so the folder may appear, change or vanish while the server runs.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/header_list.hpp"

namespace velmora::server {

struct WebRequest {
    std::string_view method;  // only GET and HEAD are served
    std::string_view target;  // as sent, still percent-encoded, query included
    std::string_view accept_encoding;
    std::string_view if_none_match;
};

struct WebReply {
    int status = 200;                         // 200, or 304 when the browser's copy is current
    std::shared_ptr<const std::string> body;  // the file (or its compressed copy); null for 304
    const char* type = "application/octet-stream";
    HeaderList headers;  // caching, coding, validators and the pages' security headers
};

class WebFiles {
public:
    // The pages may load script, wasm, workers and pictures from their own origin only, and run no
    // inline script or style: what an emscripten page needs and no more.
    static constexpr const char* CONTENT_SECURITY_POLICY =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; "
        "img-src 'self' data: blob:; style-src 'self'; object-src 'none'; base-uri 'none'; form-action "
        "'none'; "
        "frame-ancestors 'none'";
    static constexpr const char* IMMUTABLE = "public, max-age=31536000, immutable";
    static constexpr const char* REVALIDATE = "no-cache";
    // Files whose names carry no content hash (icons, licence texts): fresh for a few minutes.
    static constexpr const char* SHORT = "public, max-age=300";

    // Files kept in memory between requests, in bytes at most; a larger file is read each time.
    static constexpr std::size_t CACHE_BYTES = 256u << 20;
    static constexpr std::size_t CACHE_FILE_BYTES = 64u << 20;

    // root: the folder; it need not exist.
    explicit WebFiles(std::filesystem::path root) : root_(std::move(root)) {}
    WebFiles(const WebFiles&) = delete;
    WebFiles& operator=(const WebFiles&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // The reply for a request of the web client, or nullopt when there is no such file to serve
    // (the folder is absent, the path is refused or names no regular file, or the method is not
    // GET or HEAD): the caller answers that as it answers any unknown path.
    std::optional<WebReply> serve(const WebRequest& request) const;

    // The file a request target names, relative to the folder ("/" is "index.html"), or nullopt
    // when the target is refused before the folder is looked at.
    static std::optional<std::string> site_path(std::string_view target);
    static const char* content_type(std::string_view name);
    // A name with a content hash (8 or more hex digits, at least one a letter, between dots or
    // dashes before the extension) never changes its bytes.
    static bool content_hashed(std::string_view name);
    static const char* cache_control(std::string_view name);

private:
    // A file's bytes as read, with what tells whether the file is still the same one.
    struct Cached {
        dev_t device = 0;
        ino_t inode = 0;
        std::int64_t size = 0, mtime_ns = 0;
        std::shared_ptr<const std::string> bytes;
    };
    // The bytes of the open file `fd` (status `st`, at `real_path`), from the cache while it holds
    // this very file; null when the file turns out shorter than its status said.
    std::shared_ptr<const std::string> bytes_of(int fd, const struct stat& st,
                                                const std::string& real_path) const;

    std::filesystem::path root_;
    mutable std::mutex mutex_;  // guards the cache
    mutable std::unordered_map<std::string, Cached> cache_;
    mutable std::size_t cached_bytes_ = 0;
};

}  // namespace velmora::server
