#include "platform/files.hpp"
#include "platform/install_dirs.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <SDL.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace fs = std::filesystem;

namespace {

// SDL hands out UTF-8; a path made from char8_t text is read as UTF-8 on every platform.
fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace

DiskFiles::DiskFiles(fs::path root, bool sync) : root_(std::move(root)), sync_(sync) {}

bool DiskFiles::exists(const fs::path& path) const {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> DiskFiles::read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

#if !defined(_WIN32)

bool DiskFiles::write(const fs::path& path, std::string_view data, WriteOptions options) {
    const mode_t mode = options.owner_only ? 0600 : 0666;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = true;
    // The mode given to open() only applies to a file it creates; an older file that others could
    // read is narrowed here, before any secret is written into it.
    if (options.owner_only && ::fchmod(fd, 0600) != 0) ok = false;
    const char* p = data.data();
    std::size_t left = data.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync before the caller renames the file into place: without it a power cut can leave a
    // renamed but empty file where the last good one was.
    if (ok && options.durable && sync_ && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool DiskFiles::sync_dir(const fs::path& path) {
    if (!sync_) return true;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

#else

// Windows keeps no POSIX modes: the per-user directory is already private to the account there.
bool DiskFiles::write(const fs::path& path, std::string_view data, WriteOptions) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    bool ok = static_cast<bool>(out);
    out.close();
    return ok && !out.fail();
}

bool DiskFiles::sync_dir(const fs::path&) { return true; }

#endif

bool DiskFiles::copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool DiskFiles::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool DiskFiles::remove(const fs::path& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

bool DiskFiles::make_dirs(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

fs::path user_data_dir() {
    char* raw = SDL_GetPrefPath("Velmora", "TurtleVelmora");
    if (!raw) return {};
    fs::path dir = utf8_path(raw);
    SDL_free(raw);
    return dir;
}

fs::path packaged_file(const std::string& relative) { return packaged_root() / utf8_path(relative); }

}  // namespace velmora
