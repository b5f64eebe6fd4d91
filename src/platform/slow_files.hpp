// The disk made slow on purpose: every rename (the step that puts a save in place) waits first. For
// the tests of what a stop does to a save that is being written, in development builds only
// (VELMORA_SLOW_SAVE_MS); everything else is handed to the files it wraps.
#pragma once

#include <chrono>
#include <memory>

#include "platform/files.hpp"

namespace velmora {

class SlowFiles final : public Files {
public:
    SlowFiles(std::shared_ptr<Files> files, std::chrono::milliseconds delay) : files_(std::move(files)), delay_(delay) {}

    std::filesystem::path root() const override { return files_->root(); }
    bool exists(const std::filesystem::path& path) const override { return files_->exists(path); }
    std::optional<std::string> read(const std::filesystem::path& path) const override { return files_->read(path); }
    bool write(const std::filesystem::path& path, std::string_view data, WriteOptions options = {}) override {
        return files_->write(path, data, options);
    }
    bool copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return files_->copy(from, to);
    }
    bool link(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return files_->link(from, to);
    }
    bool rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool remove(const std::filesystem::path& path) override { return files_->remove(path); }
    bool make_dirs(const std::filesystem::path& path) override { return files_->make_dirs(path); }
    bool sync_dir(const std::filesystem::path& path) override { return files_->sync_dir(path); }
    std::vector<std::string> list(const std::filesystem::path& dir) const override { return files_->list(dir); }
    std::filesystem::path resolve(const std::filesystem::path& path) const override { return files_->resolve(path); }
    std::unique_ptr<FileLock> lock(const std::filesystem::path& path) override { return files_->lock(path); }
    std::error_code last_error() const override { return files_->last_error(); }

private:
    std::shared_ptr<Files> files_;
    std::chrono::milliseconds delay_;
};

}  // namespace velmora
