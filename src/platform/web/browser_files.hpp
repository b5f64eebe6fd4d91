// The per-user folder in the browser: the files live in memory over an IndexedDB mount, and each
// save's last step (the directory sync that puts a rename on disk on the desktop) commits the
// folder to IndexedDB. A commit is one IndexedDB transaction, so the stored folder moves from one
// complete save to the next as the desktop's renames do. Commits finish later; one that failed
// (a full quota, a store that refuses) is reported by the next sync, which commits again, and the
// page retries on its own until one succeeds (see BrowserPage).
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/commit_queue.hpp"
#include "platform/files.hpp"

namespace velmora {

class BrowserFiles final : public Files {
public:
    // `root`: the per-user folder, inside the IndexedDB mount the page made before the game started.
    explicit BrowserFiles(std::filesystem::path root);

    std::filesystem::path root() const override { return disk_.root(); }
    bool exists(const std::filesystem::path& path) const override { return disk_.exists(path); }
    std::optional<std::string> read(const std::filesystem::path& path) const override {
        return disk_.read(path);
    }
    bool write(const std::filesystem::path& path, std::string_view data, WriteOptions options = {}) override {
        return disk_.write(path, data, options);
    }
    bool copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return disk_.copy(from, to);
    }
    bool link(const std::filesystem::path&, const std::filesystem::path&) override { return false; }
    bool rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return disk_.rename(from, to);
    }
    bool remove(const std::filesystem::path& path) override { return disk_.remove(path); }
    bool make_dirs(const std::filesystem::path& path) override { return disk_.make_dirs(path); }
    // Commits the folder to IndexedDB; false (with the reason) when the last commit failed.
    bool sync_dir(const std::filesystem::path& path) override;
    std::vector<std::string> list(const std::filesystem::path& dir) const override { return disk_.list(dir); }
    std::filesystem::path resolve(const std::filesystem::path& path) const override { return disk_.resolve(path); }
    // One tab of the origin holds the save: the page asked the browser's Web Locks for it before
    // the game started, and the browser lets go of it when that tab closes or dies. Null (with
    // EWOULDBLOCK) in every other tab.
    std::unique_ptr<FileLock> lock(const std::filesystem::path& path) override;
    std::error_code last_error() const override { return failure_ ? failure_ : disk_.last_error(); }

    CommitQueue& commits() { return commits_; }

private:
    DiskFiles disk_;
    CommitQueue commits_;
    mutable std::error_code failure_;
};

}  // namespace velmora
