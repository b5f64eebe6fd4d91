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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {

namespace fs = std::filesystem;

namespace {

// SDL hands out UTF-8; a path made from char8_t text is read as UTF-8 on every platform.
fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Per thread, so a save written on its own thread and the preferences written on the frame thread
// each read their own reason.
thread_local std::error_code last_failure;

bool failed(std::error_code ec) {
    last_failure = ec;
    return false;
}

bool failed_errno() { return failed(std::error_code(errno, std::generic_category())); }

}  // namespace

std::error_code DiskFiles::last_error() const { return last_failure; }

DiskFiles::DiskFiles(fs::path root, bool sync) : root_(std::move(root)), sync_(sync) {}

bool DiskFiles::exists(const fs::path& path) const {
    std::error_code ec;
    return fs::exists(path, ec);
}

#if !defined(_WIN32)

std::optional<std::string> DiskFiles::read(const fs::path& path) const {
    // read(2) itself, not a stream: a stream takes an error in the middle of the file (EIO on a
    // failing disk) for its end, and a save cut short that way would look damaged.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failed_errno();
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed_errno();
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

namespace {

class FlockLock final : public FileLock {
public:
    explicit FlockLock(int fd) : fd_(fd) {}
    ~FlockLock() override { ::close(fd_); }  // closing the last descriptor releases the lock

private:
    int fd_;
};

}  // namespace

std::unique_ptr<FileLock> DiskFiles::lock(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failed_errno();
        return nullptr;
    }
    // flock, not fcntl: an fcntl lock is dropped when any descriptor of the file in this process is
    // closed, and it is shared by every part of the process rather than tied to this one opening.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        failed_errno();
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FlockLock>(fd);
}

bool DiskFiles::write(const fs::path& path, std::string_view data, WriteOptions options) {
    const mode_t mode = options.owner_only ? 0600 : 0666;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return failed_errno();
    int error = 0;
    // The mode given to open() only applies to a file it creates; an older file that others could
    // read is narrowed here, before any secret is written into it.
    if (options.owner_only && ::fchmod(fd, 0600) != 0) error = errno;
    const char* p = data.data();
    std::size_t left = data.size();
    while (!error && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync before the caller renames the file into place: without it a power cut can leave a
    // renamed but empty file where the last good one was.
    if (!error && options.durable && sync_ && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (error) return failed(std::error_code(error, std::generic_category()));
    return true;
}

bool DiskFiles::link(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return failed_errno();
    return true;
}

bool DiskFiles::sync_dir(const fs::path& path) {
    if (!sync_) return true;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed_errno();
    bool ok = ::fsync(fd) == 0;
    if (!ok) failed_errno();
    ::close(fd);
    return ok;
}

#else

std::optional<std::string> DiskFiles::read(const fs::path& path) const {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failed_errno();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        failed(std::make_error_code(std::errc::io_error));
        return std::nullopt;
    }
    return std::move(text).str();
}

// No lock yet on this platform (LockFileEx belongs here): every copy of the game plays as the only one.
std::unique_ptr<FileLock> DiskFiles::lock(const fs::path&) { return std::make_unique<FileLock>(); }

// Windows keeps no POSIX modes: the per-user directory is already private to the account there.
bool DiskFiles::write(const fs::path& path, std::string_view data, WriteOptions) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    bool ok = static_cast<bool>(out);
    out.close();
    if (!ok || out.fail()) return failed(std::make_error_code(std::errc::io_error));
    return true;
}

bool DiskFiles::link(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    return ec ? failed(ec) : true;
}

bool DiskFiles::sync_dir(const fs::path&) { return true; }

#endif

bool DiskFiles::copy(const fs::path& from, const fs::path& to) {
    // Read whole and written durably: a copy that is to stand in for a save must be complete on
    // disk before anything is renamed over it.
    std::optional<std::string> data = read(from);
    if (!data) return false;
    return write(to, *data, {.owner_only = false, .durable = true});
}

bool DiskFiles::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec ? failed(ec) : true;
}

bool DiskFiles::remove(const fs::path& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) return failed(ec);
    return removed;
}

bool DiskFiles::make_dirs(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    std::error_code probe;
    if (fs::is_directory(path, probe)) return true;
    return failed(ec ? ec : std::make_error_code(std::errc::not_a_directory));
}

std::vector<std::string> DiskFiles::list(const fs::path& dir) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

fs::path DiskFiles::resolve(const fs::path& path) const {
    fs::path at = path;
    // As many steps as the system itself follows before it calls a chain a loop (ELOOP).
    for (int step = 0; step < 40; ++step) {
        std::error_code ec;
        if (!fs::is_symlink(at, ec)) return at;
        fs::path next = fs::read_symlink(at, ec);
        if (ec) return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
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
