// Files in the per-user data directory: whole-file reads and writes, copy, link, rename, directories.
// The game passes DiskFiles rooted at the platform's per-user directory; tests root it in a temporary
// directory or wrap it to make single steps fail. A step that fails says why through last_error().
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace velmora {

struct WriteOptions {
    bool owner_only = false;  // created and kept readable and writable by the user alone (0600)
    bool durable = false;     // on disk (fsync) before the write reports success
};

// Held for as long as the object lives; the system lets go of it when the process ends, however it
// ends, so a crash never leaves a save locked.
struct FileLock {
    virtual ~FileLock() = default;
};

struct Files {
    virtual ~Files() = default;
    // The per-user data directory every other path of the game's own files lies in.
    virtual std::filesystem::path root() const = 0;
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // The whole file, or nothing when it cannot be opened or read to its end; last_error() then says
    // why (EACCES, EIO...). A read cut short is a failure, never a shorter file.
    virtual std::optional<std::string> read(const std::filesystem::path& path) const = 0;
    // Replaces the file's content. False when the file could not be opened or any part of the
    // writing, flushing or closing failed; the caller must then not rely on the content.
    virtual bool write(const std::filesystem::path& path, std::string_view data, WriteOptions options = {}) = 0;
    // A complete copy, on disk (fsync) before it reports success.
    virtual bool copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // A second name for the same file (a hard link); false where the file system has none, or
    // when `to` exists.
    virtual bool link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Replaces `to` when it exists.
    virtual bool rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual bool remove(const std::filesystem::path& path) = 0;
    // Creates the directory with any missing parents; true when it exists afterwards.
    virtual bool make_dirs(const std::filesystem::path& path) = 0;
    // Puts a directory's entries (a rename into it) on disk.
    virtual bool sync_dir(const std::filesystem::path& path) = 0;
    // The names of the entries of a directory, in no particular order; empty when it cannot be read.
    virtual std::vector<std::string> list(const std::filesystem::path& dir) const = 0;
    // The file a symbolic link (or a chain of them) finally names; the path itself when it is no
    // link. A write meant for the file goes there, so the link stays a link.
    virtual std::filesystem::path resolve(const std::filesystem::path& path) const = 0;
    // An exclusive lock on `path` (created when missing), or null when another process holds it
    // (last_error() is then EWOULDBLOCK) or it cannot be made.
    virtual std::unique_ptr<FileLock> lock(const std::filesystem::path& path) = 0;
    // Why the last failed step of this thread failed (ENOSPC for a full disk, EROFS or EACCES for a
    // directory that cannot be written).
    virtual std::error_code last_error() const = 0;
};

// The real file system under `root`. With `sync` false, durable writes and directory syncs skip the
// fsync: for measuring what it costs, never for the game.
class DiskFiles final : public Files {
public:
    explicit DiskFiles(std::filesystem::path root, bool sync = true);

    std::filesystem::path root() const override { return root_; }
    bool exists(const std::filesystem::path& path) const override;
    std::optional<std::string> read(const std::filesystem::path& path) const override;
    bool write(const std::filesystem::path& path, std::string_view data, WriteOptions options = {}) override;
    bool copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool link(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool remove(const std::filesystem::path& path) override;
    bool make_dirs(const std::filesystem::path& path) override;
    bool sync_dir(const std::filesystem::path& path) override;
    std::vector<std::string> list(const std::filesystem::path& dir) const override;
    std::filesystem::path resolve(const std::filesystem::path& path) const override;
    std::unique_ptr<FileLock> lock(const std::filesystem::path& path) override;
    std::error_code last_error() const override;

private:
    std::filesystem::path root_;
    bool sync_;
};

// The per-user data directory of the game (SDL_GetPrefPath), created when missing; empty when the
// platform offers none (no HOME, or one where the directory cannot be made). Never the working
// directory: the preferences hold the session token.
std::filesystem::path user_data_dir();
// A packaged file by its packaged path ("assets/stream.wav"), under packaged_root() (install_dirs.hpp).
std::filesystem::path packaged_file(const std::string& relative);

}  // namespace velmora
